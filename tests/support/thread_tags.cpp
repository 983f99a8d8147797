// Reading the thread tags of src/vst3 line by line, and holding recorded calls to them.

#include "support/thread_tags.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

namespace test_support {
namespace {

// The interface that the exported entry points of a module (namespace-level function pointer types) belong to.
constexpr std::string_view ENTRY_POINTS = "module";

// Linux keeps the first 15 bytes of a thread's name.
constexpr std::size_t THREAD_NAME_BYTES = 15;

const std::map<std::string, std::set<Thread>, std::less<>>& known_tags() {
  static const std::map<std::string, std::set<Thread>, std::less<>> tags{
      {"main thread", {Thread::main}},
      {"serving thread", {Thread::serving}},
      {"any thread", {Thread::main, Thread::serving, Thread::other}},
      {"not called", {}},
  };
  return tags;
}

// "these three" or "all eight": how many slots a tag says it covers.
std::optional<std::size_t> count_said(const std::string& text) {
  static const std::array<std::string_view, 11> words{"two",   "three", "four",   "five", "six",   "seven",
                                                       "eight", "nine",  "ten", "eleven", "twelve"};
  static const std::regex group(R"(\b(?:these|all) (\w+)\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), group); it != std::sregex_iterator(); ++it) {
    const auto word = std::find(words.begin(), words.end(), (*it)[1].str());
    if (word != words.end()) return static_cast<std::size_t>(word - words.begin()) + 2;
  }
  return std::nullopt;
}

// Reading: what one comment block above a slot says: its tag, the count it names, its faults.
// A plain value, made for each block and consumed by Reader.
struct Reading {
  bool tagged = false;
  std::set<Thread> ours;
  std::string words;
  std::optional<std::size_t> count;
  std::vector<std::string> faults;
};

// The bracketed tags in `text`, each checked to be a known one.
std::vector<std::string> tags_in(std::string_view text, std::vector<std::string>& faults) {
  static const std::regex bracket(R"(\[([^\]]*)\])");
  std::vector<std::string> found;
  const std::string copy(text);
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), bracket); it != std::sregex_iterator(); ++it) {
    const std::string word = (*it)[1].str();
    if (!known_tags().contains(word)) faults.push_back("unknown tag [" + word + "]");
    found.push_back(word);
  }
  return found;
}

// "We:" opens what tidewell-vst does, "Plug-ins:" what plug-ins may; a block naming neither speaks of us.
Reading read_block(const std::string& text) {
  Reading reading;
  const std::size_t we = text.find("We:");
  const std::size_t plugins = text.find("Plug-ins:");
  const std::size_t first_side = std::min(we, plugins);
  std::string_view ours_text;
  if (we != std::string::npos) {
    ours_text = std::string_view(text).substr(we, plugins > we ? plugins - we : std::string::npos);
    if (!tags_in(std::string_view(text).substr(0, first_side), reading.faults).empty()) {
      reading.faults.push_back("a tag before \"We:\" or \"Plug-ins:\"");
    }
  } else {
    ours_text = std::string_view(text).substr(0, plugins);
  }
  const std::vector<std::string> ours = tags_in(ours_text, reading.faults);
  const std::vector<std::string> theirs =
      plugins == std::string::npos
          ? std::vector<std::string>{}
          : tags_in(std::string_view(text).substr(plugins, we > plugins ? we - plugins : std::string::npos),
                    reading.faults);
  reading.tagged = !ours.empty() || !theirs.empty();
  if (reading.tagged && ours.empty()) reading.faults.push_back("no tag for tidewell-vst's own calls (\"We:\")");
  for (const std::string& word : ours) {
    if (const auto known = known_tags().find(word); known != known_tags().end()) {
      reading.ours.insert(known->second.begin(), known->second.end());
    }
    reading.words += (reading.words.empty() ? "[" : " [") + word + "]";
  }
  reading.count = count_said(text);
  return reading;
}

// Reader: reads the headers one line at a time into the ThreadTags it was given (borrowed), keeping the
// comment block above the current line and the open tag group. Lives for one read_thread_tags call.
class Reader {
 public:
  explicit Reader(ThreadTags& tags) : tags_(tags) {}

  void read(const HeaderText& header) {
    static const std::regex class_line(R"(^class (\w+)\s*(?::([^{]*))?\{\s*$)");
    static const std::regex base(R"((?:public|protected|private)\s+([\w:]+))");
    static const std::regex slot_line(R"(^\s+virtual\b[^(]*?(\w+)\s*\()");
    static const std::regex entry_line(R"(^using (\w+) = [^;]*\(\*\))");
    static const std::regex comment_line(R"(^\s*//\s?(.*)$)");
    static const std::regex serving_name(R"re(\[serving thread\]\s+"([^"]+)")re");
    file_ = header.name;
    block_.clear();  // nothing carries over from the end of the last header
    std::istringstream in(header.text);
    std::string line;
    for (number_ = 1; std::getline(in, line); ++number_) {
      std::smatch m;
      if (std::regex_search(line, m, serving_name)) tags_.serving_thread = m[1].str().substr(0, THREAD_NAME_BYTES);
      if (std::regex_match(line, m, comment_line)) {
        if (block_.empty()) block_start_ = number_;
        block_ += (block_.empty() ? "" : " ") + m[1].str();
        continue;
      }
      if (std::regex_search(line, m, class_line)) {
        end_group();
        interface_ = m[1].str();
        Interface& opened = tags_.interfaces[interface_];
        const std::string bases = m[2].str();
        for (auto it = std::sregex_iterator(bases.begin(), bases.end(), base); it != std::sregex_iterator(); ++it) {
          std::string name = (*it)[1].str();
          opened.bases.push_back(name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1));
        }
      } else if (line.starts_with("};")) {
        end_group();
        interface_.clear();
      } else if (!interface_.empty() && std::regex_search(line, m, slot_line)) {
        slot(interface_, m[1].str());
      } else if (interface_.empty() && std::regex_search(line, m, entry_line)) {
        slot(std::string(ENTRY_POINTS), m[1].str());
      }
      block_.clear();  // a comment block speaks of the line right below it only
    }
    end_group();
    interface_.clear();
  }

 private:
  // Group: a tag and how many slots it covers so far, within one interface.
  // A plain value, owned by the Reader while the group is open.
  struct Group {
    SlotTag tag;
    std::string interface;
    std::optional<std::size_t> count;
    std::size_t covered = 0;
  };

  void slot(const std::string& interface, const std::string& name) {
    const std::string who = interface + "::" + name;
    if (!block_.empty()) {
      Reading reading = read_block(block_);
      for (const std::string& fault : reading.faults) fault_at(block_start_, fault + " (" + who + ")");
      if (reading.tagged) {
        end_group();
        group_ = Group{SlotTag{std::move(reading.ours), std::move(reading.words), where(block_start_)}, interface,
                       reading.count};
      }
    }
    if (!group_ || group_->interface != interface) {
      fault_at(number_, who + " has no thread tag");
      return;
    }
    ++group_->covered;
    if (!group_->count && group_->covered > 1) {
      fault_at(number_, who + " has no tag of its own: the tag at " + group_->tag.where +
                            " covers one slot unless it says \"these N\" or \"all N\"");
    }
    tags_.interfaces[interface].slots[name] = group_->tag;
  }

  void end_group() {
    if (group_ && group_->count && group_->covered != *group_->count) {
      tags_.faults.push_back("the tag at " + group_->tag.where + " says " + std::to_string(*group_->count) +
                             " slots but covers " + std::to_string(group_->covered));
    }
    group_.reset();
  }

  std::string where(int line) const { return file_ + ":" + std::to_string(line); }
  void fault_at(int line, const std::string& text) { tags_.faults.push_back(where(line) + ": " + text); }

  ThreadTags& tags_;
  std::string file_;
  int number_ = 0;
  std::string interface_;  // the class being read; empty at namespace level
  std::string block_;      // the comment lines right above, joined
  int block_start_ = 0;
  std::optional<Group> group_;
};

std::string thread_text(Thread thread, const std::string& name) {
  switch (thread) {
    case Thread::main:
      return "the main thread";
    case Thread::serving:
      return "the serving thread (\"" + name + "\")";
    case Thread::other:
      break;
  }
  return "a thread of its own (\"" + name + "\")";
}

}  // namespace

const SlotTag* ThreadTags::find(std::string_view interface, std::string_view slot) const {
  std::vector<std::string_view> todo{interface};
  std::set<std::string_view> seen;
  while (!todo.empty()) {
    const std::string_view name = todo.back();
    todo.pop_back();
    if (!seen.insert(name).second) continue;
    const auto found = interfaces.find(name);
    if (found == interfaces.end()) continue;
    if (const auto tag = found->second.slots.find(slot); tag != found->second.slots.end()) return &tag->second;
    todo.insert(todo.end(), found->second.bases.begin(), found->second.bases.end());
  }
  return nullptr;
}

std::vector<HeaderText> headers_in(const std::filesystem::path& folder) {
  std::vector<HeaderText> headers;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".hpp") continue;
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    headers.push_back({entry.path().filename().string(), text.str()});
  }
  std::sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return headers;
}

ThreadTags read_thread_tags(const std::vector<HeaderText>& headers) {
  ThreadTags tags;
  Reader reader(tags);
  for (const HeaderText& header : headers) reader.read(header);
  if (tags.serving_thread.empty()) {
    tags.faults.push_back("no header names the serving thread ([serving thread] \"name\")");
  }
  return tags;
}

CallCheck check_calls(const ThreadTags& tags, const std::vector<fixture::RecordedCall>& calls,
                      std::string_view program) {
  CallCheck check;
  std::set<std::string> contradictions;
  for (const fixture::RecordedCall& call : calls) {
    if (call.program != program) {
      ++check.ignored;
      continue;
    }
    ++check.checked;
    const std::string who = call.interface + "::" + call.slot;
    const SlotTag* tag = tags.find(call.interface, call.slot);
    if (tag == nullptr) {
      contradictions.insert(who + " was called, but src/vst3 declares no such slot");
      continue;
    }
    const Thread thread = call.thread == fixture::RecordedCall::MAIN_THREAD ? Thread::main
                          : call.thread == tags.serving_thread             ? Thread::serving
                                                                           : Thread::other;
    if (!tag->ours.contains(thread)) {
      contradictions.insert(who + " was called on " + thread_text(thread, call.thread) + ", but " + tag->where +
                            " tags it " + tag->words);
    }
  }
  check.contradictions.assign(contradictions.begin(), contradictions.end());
  return check;
}

}  // namespace test_support
