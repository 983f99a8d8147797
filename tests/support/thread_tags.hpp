#pragma once
// The thread tags of src/vst3 as its headers write them (grammar: vst3.hpp), and the check of the
// calls the fixture plug-ins recorded (fixtures/common/received.hpp) against them.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/common/received.hpp"

namespace test_support {

// Thread: the threads the tags tell apart ("other": any thread but those two, a plug-in's own).
enum class Thread { main, serving, other };

// SlotTag: one slot's tag: the threads tidewell-vst may call the slot on ("We:", or a tag without
// a side), the tag as written and where. A plain value, owned by its Interface.
struct SlotTag {
  std::set<Thread> ours;
  std::string words;  // e.g. "[main thread]"
  std::string where;  // e.g. "component.hpp:21"
};

// Interface: one interface of the binding: its direct bases and its own slots' tags.
// A plain value, owned by ThreadTags.
struct Interface {
  std::vector<std::string> bases;
  std::map<std::string, SlotTag, std::less<>> slots;
};

// ThreadTags: every interface of the binding (and "module" for the exported entry points), the
// serving thread's name as the system keeps it, and every fault found while reading. A plain value,
// owned by the test that read it.
struct ThreadTags {
  std::map<std::string, Interface, std::less<>> interfaces;
  std::string serving_thread;
  std::vector<std::string> faults;

  // The tag of `slot` as `interface` has it, declared there or in a base; null when it has no such slot.
  const SlotTag* find(std::string_view interface, std::string_view slot) const;
};

// HeaderText: one header of the binding: its file name and its whole text.
// A plain value, owned by whoever reads the tags.
struct HeaderText {
  std::string name;
  std::string text;
};

// Every *.hpp in `folder`, by name.
std::vector<HeaderText> headers_in(const std::filesystem::path& folder);

// Reads the tags of every slot in `headers`. A slot without a tag, a tag that covers more slots than it
// says (or more than one without saying), an unknown tag and a group that says one count but covers
// another are faults.
ThreadTags read_thread_tags(const std::vector<HeaderText>& headers);

// CallCheck: what the check found among the recorded calls of one program.
// A plain value, owned by the test that made the check.
struct CallCheck {
  std::vector<std::string> contradictions;  // one line per distinct (slot, thread), sorted
  std::size_t checked = 0;                  // recorded calls of the program (distinct within each process)
  std::size_t ignored = 0;                  // recorded calls of other programs
};

// Holds every call `program` made (by its recorded (interface, slot, thread)) to the tag of its slot.
// A call to a slot the binding lacks is a contradiction too: the record cannot be trusted then.
CallCheck check_calls(const ThreadTags& tags, const std::vector<fixture::RecordedCall>& calls,
                      std::string_view program);

}  // namespace test_support
