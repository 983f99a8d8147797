// The stand-in's shared state and the test-facing functions that read it.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "unit/macos/standin/state.hpp"
#include "unit/macos/standin/thread_calls.hpp"

namespace standin {

State& state() {
  static auto* s = new State;
  return *s;
}

namespace {

int kind_slot(const std::string& kind) {
  static const char* const kinds[] = {"window", "string", "view", "url", "bundle", "other"};
  for (int i = 0; i < 5; ++i) {
    if (kind == kinds[i]) return i;
  }
  return 5;
}

}  // namespace

Object* make_object(State& s, const std::string& kind, const std::string& name) {
  auto object = std::make_unique<Object>();
  const std::string made = name.empty() ? kind + "#" + std::to_string(++s.next_number[kind_slot(kind)]) : name;
  std::snprintf(object->name, sizeof object->name, "%s", made.c_str());
  object->kind = kind;
  s.objects.push_back(std::move(object));
  return s.objects.back().get();
}

Object* find_object(State& s, const void* pointer) {
  for (const auto& object : s.objects) {
    if (object.get() == pointer) return object.get();
  }
  return nullptr;
}

void record(const std::string& line) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.push_back(line);
}

void fault(const std::string& line) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.faults.push_back(line);
}

bool on_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

int main_thread_answer() { return on_main_thread() ? 1 : 0; }

int thread_named(const char* name) {
  if (name == nullptr) {
    fault("pthread_setname_np without a name");
    return 22;  // EINVAL
  }
  record(std::string("pthread_setname_np \"") + name + "\"" + (on_main_thread() ? " on the main thread" : ""));
  return settings().thread_name_result;
}

void reset() {
  if (pending() != 0 || deferred() != 0) throw std::logic_error("reset with work still queued on the main queue");
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.settings = Settings{};
  s.calls.clear();
  s.faults.clear();
  // Class objects and the application stay (the runtime keeps them for the process); the rest go.
  std::erase_if(s.objects, [](const std::unique_ptr<Object>& o) { return o->kind != "class" && o->kind != "app"; });
  for (auto& object : s.objects) object->count = 1;
  std::fill(std::begin(s.next_number), std::end(s.next_number), 0);
}

Settings& settings() { return state().settings; }

std::vector<std::string> calls() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.calls;
}

std::vector<std::string> faults() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.faults;
}

void note(const std::string& line) { record(line); }

void* object(const std::string& name) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& o : s.objects) {
    if (name == o->name) return o.get();
  }
  return nullptr;
}

std::string name_of(const void* pointer) {
  if (pointer == nullptr) return "nil";
  State& s = state();
  std::lock_guard lock(s.mutex);
  const Object* o = find_object(s, pointer);
  return o != nullptr ? std::string(o->name) : std::string("(not a stand-in object)");
}

long count_of(const std::string& name) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& o : s.objects) {
    if (name == o->name) return o->freed ? 0 : o->count;
  }
  return -1;
}

}  // namespace standin
