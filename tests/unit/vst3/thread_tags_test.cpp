// The thread tags as the tests read them from src/vst3: every slot's tag, the faults a header can
// have (the ones a careless edit makes), the verdict on recorded calls, and the binding's own headers
// read without a fault.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/thread_tags.hpp"
#include "test_paths.hpp"

namespace {

using fixture::RecordedCall;
using test_support::check_calls;
using test_support::HeaderText;
using test_support::read_thread_tags;
using test_support::ThreadTags;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A legend naming the serving thread, as vst3.hpp has it.
const HeaderText LEGEND{"legend.hpp", "//   [serving thread]  \"tidewell-vst-serve\": blocks through process.\n"};

// One header with every form a tag takes.
const HeaderText SAMPLE{"sample.hpp", R"(#pragma once
// [main thread] prose above the namespace is no tag of anything.

namespace vst3 {

class IBase {
 public:
  // We: [any thread], counted. Plug-ins: [not called].
  virtual uint32 addRef() = 0;
};

class IThing : public IBase {
 public:
  // [main thread] set-up.
  virtual tresult setUp(int32 a,
                        int32 b) = 0;
  // [serving thread] once per block.
  virtual tresult process(ProcessData* data) = 0;
  // Plug-ins: [serving thread]. We: [not called], these three: notes below belong to the group.
  virtual int32 first() = 0;
  // Only a note.
  virtual int32 second() = 0;  // a trailing note
  virtual int32 third() = 0;
  // [any thread] from wherever.
  virtual void anywhere() = 0;
  static constexpr Uid iid = make_uid(1, 2, 3, 4);

 protected:
  ~IThing() = default;
};

}  // namespace vst3
)"};

// Folds a lookup into one string, so the tables can hold found and missing tags in one column. A
// null result becomes "none"; a found one reads like "[main thread] at sample.hpp:14", the
// position being the line of the tag's comment and not of the slot.
std::string tag_of(const ThreadTags& tags, const std::string& interface, const std::string& slot) {
  const auto* tag = tags.find(interface, slot);
  return tag == nullptr ? "none" : tag->words + " at " + tag->where;
}

TEST(ThreadTags, EverySlotGetsTheTagAboveItOrItsGroups) {
  const ThreadTags tags = read_thread_tags({LEGEND, SAMPLE});
  EXPECT_THAT(tags.faults, IsEmpty());
  EXPECT_EQ(tags.serving_thread, "tidewell-vst-se");  // as Linux keeps the name: 15 bytes
  const struct {
    std::string interface, slot, tag;
  } cases[] = {
      {"IBase", "addRef", "[any thread] at sample.hpp:8"},  // ours only: "Plug-ins:" says what plug-ins may
      {"IThing", "addRef", "[any thread] at sample.hpp:8"},  // through the base
      {"IThing", "setUp", "[main thread] at sample.hpp:14"},
      {"IThing", "process", "[serving thread] at sample.hpp:17"},
      {"IThing", "first", "[not called] at sample.hpp:19"},
      {"IThing", "second", "[not called] at sample.hpp:19"},
      {"IThing", "third", "[not called] at sample.hpp:19"},
      {"IThing", "anywhere", "[any thread] at sample.hpp:24"},
      {"IBase", "process", "none"},     // bases do not see their derived interfaces' slots
      {"IMissing", "addRef", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(tag_of(tags, c.interface, c.slot), c.tag) << c.interface << "::" << c.slot;
}

// Function-pointer aliases outside a class are filed under the interface name "module". Plain is
// an alias of int, so it gets no tag and does not count towards "these two"; if it did, the tag
// would cover three and faults would not be empty.
TEST(ThreadTags, ExportedEntryPointsAreSlotsOfTheModule) {
  const HeaderText entries{"entries.hpp",
                           "// [main thread] these two: loading.\nusing EntryProc = bool (*)(void* handle);\n"
                           "using ExitProc = bool (*)();\nusing Plain = int;\n"};
  const ThreadTags tags = read_thread_tags({LEGEND, entries});
  EXPECT_THAT(tags.faults, IsEmpty());
  EXPECT_EQ(tag_of(tags, "module", "EntryProc"), "[main thread] at entries.hpp:1");
  EXPECT_EQ(tag_of(tags, "module", "ExitProc"), "[main thread] at entries.hpp:1");
  EXPECT_EQ(tag_of(tags, "module", "Plain"), "none");
}

// A header whose class I holds `body`, with the legend beside it.
std::vector<std::string> faults_of(const std::string& body) {
  return read_thread_tags({LEGEND, {"f.hpp", "class I : public FUnknown {\n public:\n" + body + "};\n"}}).faults;
}

TEST(ThreadTags, CarelessTagsAreFaults) {
  const struct {
    const char* what;
    std::string body;
    std::string fault;
  } cases[] = {
      {"a slot without a tag", "  virtual void a() = 0;\n", "f.hpp:3: I::a has no thread tag"},
      {"a tag for one slot above two",
       "  // [main thread]\n  virtual void a() = 0;\n  virtual void b() = 0;\n",
       "f.hpp:5: I::b has no tag of its own: the tag at f.hpp:3 covers one slot unless it says"},
      {"a group that covers one slot more than it says",
       "  // [not called], these two.\n  virtual void a() = 0;\n  virtual void b() = 0;\n  virtual void c() = 0;\n",
       "the tag at f.hpp:3 says 2 slots but covers 3"},
      {"a group that covers one slot less than it says",
       "  // [not called], all three.\n  virtual void a() = 0;\n  virtual void b() = 0;\n",
       "the tag at f.hpp:3 says 3 slots but covers 2"},
      {"a tag cut off from its slot by a blank line", "  // [main thread]\n\n  virtual void a() = 0;\n",
       "f.hpp:5: I::a has no thread tag"},
      {"a misspelt tag", "  // [main-thread]\n  virtual void a() = 0;\n", "unknown tag [main-thread] (I::a)"},
      {"only what plug-ins may", "  // Plug-ins: [any thread].\n  virtual void a() = 0;\n",
       "no tag for tidewell-vst's own calls"},
      {"a tag before the sides", "  // [main thread] We: [any thread].\n  virtual void a() = 0;\n",
       "a tag before \"We:\" or \"Plug-ins:\""},
  };
  for (const auto& c : cases) {
    // ElementsAre with one matcher asks for exactly one fault, so a mistake that sets off a second
    // message fails too. HasSubstr leaves the rest of the wording free.
    EXPECT_THAT(faults_of(c.body), ElementsAre(HasSubstr(c.fault))) << c.what;
  }
  // The tags in SAMPLE are sound, as the first test shows, so leaving out LEGEND yields this fault
  // alone.
  EXPECT_THAT(read_thread_tags({SAMPLE}).faults, ElementsAre(HasSubstr("no header names the serving thread")));
}

// A thread that is neither the main one nor the serving one by its cut name counts as a thread of
// its own, which suits [any thread] but not [main thread]. Slot names are case-sensitive: setup is
// not setUp.
TEST(ThreadTags, RecordedCallsAreHeldToTheirSlotsTags) {
  const ThreadTags tags = read_thread_tags({LEGEND, SAMPLE});
  const std::string SERVING = "tidewell-vst-se";
  const std::string MAIN(RecordedCall::MAIN_THREAD);
  const struct {
    RecordedCall call;
    std::string contradiction;  // empty: none
  } cases[] = {
      {{"helper", "IThing", "setUp", MAIN}, ""},
      {{"helper", "IThing", "process", SERVING}, ""},
      {{"helper", "IThing", "anywhere", "plugin-worker"}, ""},
      {{"helper", "IThing", "addRef", SERVING}, ""},  // a base's slot, through the derived interface
      {{"helper", "IThing", "process", MAIN},
       "IThing::process was called on the main thread, but sample.hpp:17 tags it [serving thread]"},
      {{"helper", "IThing", "setUp", SERVING},
       "IThing::setUp was called on the serving thread (\"tidewell-vst-se\"), but sample.hpp:14 tags it [main thread]"},
      {{"helper", "IThing", "setUp", "tidewell-vst-serve"},  // a name the system would have cut is not that thread
       "IThing::setUp was called on a thread of its own (\"tidewell-vst-serve\"), but sample.hpp:14 tags it "
       "[main thread]"},
      {{"helper", "IThing", "second", MAIN},
       "IThing::second was called on the main thread, but sample.hpp:19 tags it [not called]"},
      {{"helper", "IThing", "setup", MAIN}, "IThing::setup was called, but src/vst3 declares no such slot"},
      {{"unit_window", "IThing", "process", MAIN}, ""},  // another program: its threads are not ours
  };
  for (const auto& c : cases) {
    // The last argument names the program whose calls are judged. The unit_window row would
    // contradict the tag of process if it were not left out for that reason.
    const auto check = check_calls(tags, {c.call}, "helper");
    SCOPED_TRACE(c.call.line());
    if (c.contradiction.empty()) {
      EXPECT_THAT(check.contradictions, IsEmpty());
    } else {
      // Compared whole, unlike the faults above: thread, position and tag are all part of the
      // expected text.
      EXPECT_THAT(check.contradictions, ElementsAre(c.contradiction));
    }
  }
  // Each contradiction once, however often it was recorded; other programs counted apart.
  const RecordedCall wrong{"helper", "IThing", "process", MAIN};
  const auto check = check_calls(tags, {wrong, wrong, {"other", "IThing", "setUp", MAIN}}, "helper");
  EXPECT_EQ(check.contradictions.size(), 1u);
  // Counts calls, not distinct ones: both copies of the wrong call are checked though they give
  // one contradiction.
  EXPECT_EQ(check.checked, 2u);
  EXPECT_EQ(check.ignored, 1u);
}

// parse() is given the line without the newline that line() adds. A record has four fields parted
// by tabs: program, interface, slot and thread. The refused strings include one with three fields
// and one with five.
TEST(ThreadTags, RecordLinesRoundTripAndOddLinesAreRefused) {
  const RecordedCall call{"tidewell-vst", "IComponent", "setActive", std::string(RecordedCall::MAIN_THREAD)};
  std::string line = call.line();
  ASSERT_TRUE(line.ends_with('\n'));
  line.pop_back();
  const auto parsed = RecordedCall::parse(line);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->line(), call.line());
  for (const char* odd : {"", "a\tb\tc", "a\tb\tc\td\te", "no tabs at all"}) {
    EXPECT_FALSE(RecordedCall::parse(odd)) << odd;
  }
}

TEST(ThreadTags, TheBindingsHeadersHaveATagOnEverySlot) {
  const ThreadTags tags = read_thread_tags(test_support::headers_in(test_paths::vst3_headers));
  EXPECT_THAT(tags.faults, IsEmpty());
  EXPECT_FALSE(tags.serving_thread.empty());
  // Guards against an empty pass: had the reader recognised no slots, there would be no untagged
  // ones to report, and the check on faults could succeed without having looked at anything.
  std::size_t slots = 0;
  for (const auto& [name, interface] : tags.interfaces) slots += interface.slots.size();
  EXPECT_GT(slots, 0u);
}

}  // namespace
