// The stand-in's Objective-C runtime: classes by name, selectors that carry their implementation, and
// the methods of NSApplication, NSWindow and NSString the macOS layer sends, each with the exact C
// signature of the real method, so that a send with the wrong types reads the wrong registers.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "apple/objc_runtime.hpp"
#include "unit/macos/standin/narrow.hpp"
#include "unit/macos/standin/objc_selector.hpp"
#include "unit/macos/standin/state.hpp"
#include "utf8/utf8.hpp"

namespace apple = tidewell_vsthost::apple;
using apple::CGRect;
using apple::CGSize;
using apple::id;
using apple::NSInteger;
using apple::NSUInteger;
using apple::SEL;

namespace standin {
namespace {

// BOOL as Apple's objc.h has it on x86-64 macOS, with its two values: the stand-in's own reading,
// not the helper's declarations, which it tests.
using BOOL = signed char;
constexpr BOOL YES = 1;
constexpr BOOL NO = 0;

Object* as_object(id self) { return reinterpret_cast<Object*>(self); }
id as_id(Object* object) { return reinterpret_cast<id>(object); }
const char* selector_name(SEL op) { return reinterpret_cast<const Selector*>(op)->name; }

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string flag(BOOL value) {
  if (value == YES) return "YES";
  if (value == NO) return "NO";
  return "BOOL(" + std::to_string(static_cast<int>(value)) + ")";
}

// The receiver's name for the log, after the checks every message gets: a receiver that is one of
// ours, of the expected kind, and (for AppKit) a call on the main thread. Empty when it fails them.
std::string receiver(id self, SEL op, const char* kind, bool main_thread_only = true) {
  const std::string selector = selector_name(op);
  if (self == nullptr) {
    fault(selector + " sent to nil");
    return {};
  }
  State& s = state();
  std::string name;
  {
    std::lock_guard lock(s.mutex);
    Object* object = find_object(s, self);
    if (object == nullptr || (kind != nullptr && object->kind != kind)) {
      s.faults.push_back(selector + " sent to " + (object != nullptr ? object->name : "a foreign pointer"));
      return {};
    }
    if (object->freed) {
      s.faults.push_back(selector + " sent to " + object->name + " after it was freed");
      return {};
    }
    name = object->name;
  }
  if (main_thread_only && !on_main_thread()) fault(selector + " sent to " + name + " off the main thread");
  return name;
}

// --- any object ---

id retain(id self, SEL op) {
  const std::string name = receiver(self, op, nullptr, false);  // retain is safe on any thread
  if (name.empty()) return self;
  State& s = state();
  std::lock_guard lock(s.mutex);
  ++as_object(self)->count;
  s.calls.push_back(name + " retain");
  return self;
}

void release(id self, SEL op) {
  const std::string name = receiver(self, op, nullptr, false);
  if (name.empty()) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  Object* object = as_object(self);
  s.calls.push_back(name + " release");
  if (object->kind == "class") return;
  if (--object->count > 0) return;
  object->freed = true;
  s.calls.push_back(name + " freed");
  // AppKit objects are freed on the main thread only.
  if ((object->kind == "window" || object->kind == "view") && !on_main_thread()) {
    s.faults.push_back(name + " freed off the main thread");
  }
}

BOOL responds_to_selector(id self, SEL op, SEL asked) {
  const std::string name = receiver(self, op, nullptr);
  if (name.empty()) return NO;
  const std::string which = selector_name(asked);
  record(name + " respondsToSelector: " + which);
  if (which == "activate") return settings().has_activate ? YES : NO;
  return implementation_of(which) != nullptr ? YES : NO;
}

// --- classes ---

id alloc(id self, SEL op) {
  const std::string name = receiver(self, op, "class");
  if (name.empty()) return nullptr;
  State& s = state();
  std::lock_guard lock(s.mutex);
  const std::string& class_name = as_object(self)->class_name;
  s.calls.push_back(class_name + " alloc");
  if (class_name == "NSWindow") return as_id(make_object(s, "window"));
  if (class_name == "NSString") return as_id(make_object(s, "string"));
  s.faults.push_back("alloc of " + class_name + ", which the helper never makes");
  return nullptr;
}

id shared_application(id self, SEL op) {
  const std::string name = receiver(self, op, "class");
  if (name.empty()) return nullptr;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.push_back(as_object(self)->class_name + " sharedApplication");
  if (as_object(self)->class_name != "NSApplication") s.faults.push_back("sharedApplication sent to " + name);
  if (s.settings.no_application) return nullptr;
  for (const auto& object : s.objects) {
    if (object->kind == "app") return as_id(object.get());
  }
  return as_id(make_object(s, "app", "app"));
}

// --- the application ---

BOOL set_activation_policy(id self, SEL op, NSInteger policy) {
  const std::string name = receiver(self, op, "app");
  if (name.empty()) return NO;
  record(name + " setActivationPolicy: " + std::to_string(policy));
  return YES;
}

// The real loop never returns; this one serves the main queue until it is empty, then returns.
void run(id self, SEL op) {
  const std::string name = receiver(self, op, "app");
  if (name.empty()) return;
  record(name + " run");
  run_main_queue();
}

void activate(id self, SEL op) {
  const std::string name = receiver(self, op, "app");
  if (name.empty()) return;
  if (!settings().has_activate) fault("activate sent to an application that does not have it");
  record(name + " activate");
}

void activate_ignoring_other_apps(id self, SEL op, BOOL flag_value) {
  const std::string name = receiver(self, op, "app");
  if (!name.empty()) record(name + " activateIgnoringOtherApps: " + flag(flag_value));
}

// --- windows ---

id init_window(id self, SEL op, CGRect rect, NSUInteger style, NSUInteger backing, BOOL defer) {
  const std::string name = receiver(self, op, "window");
  if (name.empty()) return nullptr;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.push_back(name + " initWithContentRect:styleMask:backing:defer: {" + number(rect.origin.x) + " " +
                    number(rect.origin.y) + " " + number(rect.size.width) + " " + number(rect.size.height) + "} " +
                    std::to_string(style) + " " + std::to_string(backing) + " " + flag(defer));
  Object* window = as_object(self);
  if (s.settings.refuse_window) {
    // A failed init frees what alloc made.
    window->count = 0;
    window->freed = true;
    return nullptr;
  }
  window->x = rect.origin.x;
  window->y = rect.origin.y;
  window->width = rect.size.width;
  window->height = rect.size.height;
  window->content_view = make_object(s, "view");
  return self;
}

void set_released_when_closed(id self, SEL op, BOOL value) {
  const std::string name = receiver(self, op, "window");
  if (!name.empty()) record(name + " setReleasedWhenClosed: " + flag(value));
}

void set_title(id self, SEL op, id title) {
  const std::string name = receiver(self, op, "window");
  if (name.empty()) return;
  if (title == nullptr) {
    fault("setTitle: with nil, which AppKit refuses");
    return;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  const Object* text = find_object(s, title);
  if (text == nullptr || text->kind != "string" || text->freed) {
    s.faults.push_back("setTitle: with something that is not a live string");
    return;
  }
  s.calls.push_back(name + " setTitle: \"" + text->text + "\"");
}

void center(id self, SEL op) {
  const std::string name = receiver(self, op, "window");
  if (!name.empty()) record(name + " center");
}

id content_view(id self, SEL op) {
  const std::string name = receiver(self, op, "window");
  if (name.empty()) return nullptr;
  record(name + " contentView");
  if (settings().no_content_view) return nullptr;
  return as_id(as_object(self)->content_view);
}

void make_key_and_order_front(id self, SEL op, id sender) {
  const std::string name = receiver(self, op, "window");
  if (!name.empty()) record(name + " makeKeyAndOrderFront: " + name_of(sender));
}

void order_out(id self, SEL op, id sender) {
  const std::string name = receiver(self, op, "window");
  if (!name.empty()) record(name + " orderOut: " + name_of(sender));
}

void set_content_size(id self, SEL op, CGSize size) {
  const std::string name = receiver(self, op, "window");
  if (name.empty()) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  as_object(self)->width = size.width;
  as_object(self)->height = size.height;
  s.calls.push_back(name + " setContentSize: {" + number(size.width) + " " + number(size.height) + "}");
}

// Read back by the tests of send() itself: an NSRect result (in memory) and an NSSize one (registers).
CGRect frame(id self, SEL op) {
  const std::string name = receiver(self, op, "window");
  if (name.empty()) return {};
  record(name + " frame");
  const Object* w = as_object(self);
  return CGRect{{w->x, w->y}, {w->width, w->height}};
}

// The stand-in's window keeps its content size as its frame: the content of a frame is that frame.
CGRect content_rect_for_frame_rect(id self, SEL op, CGRect frame_rect) {
  const std::string name = receiver(self, op, "window");
  if (name.empty()) return {};
  record(name + " contentRectForFrameRect:");
  return frame_rect;
}

CGSize content_min_size(id self, SEL op) {
  const std::string name = receiver(self, op, "window");
  if (name.empty()) return {};
  record(name + " contentMinSize");
  return CGSize{as_object(self)->width / 4, as_object(self)->height / 4};
}

// --- strings ---

id init_with_bytes(id self, SEL op, const void* bytes, NSUInteger length, NSUInteger encoding) {
  const std::string name = receiver(self, op, "string", false);
  if (name.empty()) return nullptr;
  const std::string text(static_cast<const char*>(bytes), length);
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.push_back(name + " initWithBytes:length:encoding: \"" + text + "\" " + std::to_string(length) + " " +
                    std::to_string(encoding));
  Object* string = as_object(self);
  if (encoding != 4 || !tidewell_vsthost::utf8::well_formed(text)) {
    // Bytes that are not text in that encoding: no string, and what alloc made is freed.
    string->count = 0;
    string->freed = true;
    s.calls.push_back(name + " freed");
    return nullptr;
  }
  string->text = text;
  return self;
}

// An unknown selector: real objects raise; the stand-in notes it and answers nil.
id unrecognized(id self, SEL op) {
  fault(std::string("unrecognized selector ") + selector_name(op) + " sent to " + name_of(self));
  return nullptr;
}

template <class Method>
void* imp(Method method) {
  return reinterpret_cast<void*>(method);
}

// The implementation the message table holds for a method: the method itself, or, for a narrow
// result (BOOL), the method with garbage above its result.
template <class R, class... A>
R result_of(R (*)(A...));  // for decltype only

template <auto Method>
void* method_imp() {
  using Result = decltype(result_of(Method));
  if constexpr (NarrowInteger<Result>) {
    return imp(&GarbageAbove<Method>::call);
  } else {
    return imp(Method);
  }
}

const std::map<std::string, void*>& methods() {
  static const std::map<std::string, void*> table{
      {"retain", method_imp<&retain>()},
      {"release", method_imp<&release>()},
      {"respondsToSelector:", method_imp<&responds_to_selector>()},
      {"alloc", method_imp<&alloc>()},
      {"sharedApplication", method_imp<&shared_application>()},
      {"setActivationPolicy:", method_imp<&set_activation_policy>()},
      {"run", method_imp<&run>()},
      {"activate", method_imp<&activate>()},
      {"activateIgnoringOtherApps:", method_imp<&activate_ignoring_other_apps>()},
      {"initWithContentRect:styleMask:backing:defer:", method_imp<&init_window>()},
      {"setReleasedWhenClosed:", method_imp<&set_released_when_closed>()},
      {"setTitle:", method_imp<&set_title>()},
      {"center", method_imp<&center>()},
      {"contentView", method_imp<&content_view>()},
      {"makeKeyAndOrderFront:", method_imp<&make_key_and_order_front>()},
      {"orderOut:", method_imp<&order_out>()},
      {"setContentSize:", method_imp<&set_content_size>()},
      {"frame", method_imp<&frame>()},
      {"contentRectForFrameRect:", method_imp<&content_rect_for_frame_rect>()},
      {"contentMinSize", method_imp<&content_min_size>()},
      {"initWithBytes:length:encoding:", method_imp<&init_with_bytes>()},
  };
  return table;
}

}  // namespace

void* implementation_of(const std::string& selector) {
  const auto found = methods().find(selector);
  return found != methods().end() ? found->second : nullptr;
}

}  // namespace standin

namespace tidewell_vsthost::apple {

extern "C" Class objc_getClass(const char* name) {
  static const char* const known[] = {"NSApplication", "NSWindow", "NSString"};
  standin::State& s = standin::state();
  std::lock_guard lock(s.mutex);
  for (const auto& object : s.objects) {
    if (object->kind == "class" && object->class_name == name) return reinterpret_cast<Class>(object.get());
  }
  for (const char* k : known) {
    if (std::strcmp(k, name) == 0) {
      standin::Object* made = standin::make_object(s, "class", name);
      made->class_name = name;
      return reinterpret_cast<Class>(made);
    }
  }
  return nullptr;
}

extern "C" SEL sel_registerName(const char* name) {
  static std::mutex mutex;
  static auto* registered = new std::map<std::string, standin::Selector*>;
  std::lock_guard lock(mutex);
  auto& slot = (*registered)[name];
  if (slot == nullptr) {
    void* method = standin::implementation_of(name);
    slot = new standin::Selector{standin::SELECTOR_MAGIC,
                                 method != nullptr ? method : standin::imp(&standin::unrecognized), nullptr};
    slot->name = registered->find(name)->first.c_str();
  }
  return reinterpret_cast<SEL>(slot);
}

}  // namespace tidewell_vsthost::apple
