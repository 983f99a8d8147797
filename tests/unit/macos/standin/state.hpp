#pragma once
// The stand-in's shared state, for its own sources: the objects it made, the log of calls and faults,
// the settings. One per process; every access under its mutex.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "unit/macos/standin/standin.hpp"

namespace standin {

// Object: one object of the stand-in's Apple: a class, an instance, or a CoreFoundation reference. The
// name comes first, as a C string, so that a fixture given a CFBundleRef can say which one it got.
// Made and kept by the State (never freed before reset, so late messages are still recognised).
struct Object {
  char name[24] = {};
  std::string kind;        // "class", "window", "string", "view", "app", "url", "bundle"
  std::string class_name;  // for classes: the class's name
  long count = 1;
  bool freed = false;
  // Windows: the content rectangle, the content view. Strings: their text. URLs: the path.
  double x = 0, y = 0, width = 0, height = 0;
  Object* content_view = nullptr;
  std::string text;
};

// State: all of the above. Owned by the process (never destroyed: work may touch it while it exits).
struct State {
  std::mutex mutex;
  Settings settings;
  std::vector<std::string> calls;
  std::vector<std::string> faults;
  std::vector<std::unique_ptr<Object>> objects;
  int next_number[8] = {};
};

State& state();

// With the lock held: a new object named "<kind>#<n>" (or `name` when given), count 1.
Object* make_object(State& s, const std::string& kind, const std::string& name = {});
// With the lock held: the object at `pointer` when it is one of ours, else null.
Object* find_object(State& s, const void* pointer);

// Any thread, lock not held.
void record(const std::string& line);
void fault(const std::string& line);

// Any thread: the process's main thread (Linux: the thread whose id is the process id).
bool on_main_thread();

}  // namespace standin
