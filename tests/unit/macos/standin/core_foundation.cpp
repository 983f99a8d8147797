// The stand-in's CoreFoundation: URLs and bundles as counted objects. A bundle is made only for an
// existing directory (and not when a test refuses it). Each call is also written to the fixtures' call
// log, when a test has one, so that it shows in order among the plug-in's own calls.

#include <sys/stat.h>

#include <string>

#include "apple/core_foundation.hpp"
#include "fixtures/common/call_log.hpp"
#include "unit/macos/standin/state.hpp"

namespace apple = tidewell_vsthost::apple;

namespace standin {
namespace {

// Lock held by the caller.
void both_logs(State& s, const std::string& line) {
  s.calls.push_back(line);
  fixture::log_call(line);
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace
}  // namespace standin

namespace tidewell_vsthost::apple {

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex length,
                                                 Boolean is_directory) {
  standin::State& s = standin::state();
  std::lock_guard lock(s.mutex);
  if (allocator != kCFAllocatorDefault) s.faults.push_back("a URL made with an allocator other than the default");
  const std::string path(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
  const std::string line = "CFURLCreateFromFileSystemRepresentation \"" + path + "\" " + std::to_string(length) +
                           (is_directory != 0 ? " directory" : " file");
  if (s.settings.refuse_url) {
    standin::both_logs(s, line + " -> null");
    return nullptr;
  }
  standin::Object* url = standin::make_object(s, "url");
  url->text = path;
  standin::both_logs(s, line + " -> " + url->name);
  return reinterpret_cast<CFURLRef>(url);
}

CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundle_url) {
  standin::State& s = standin::state();
  std::lock_guard lock(s.mutex);
  if (allocator != kCFAllocatorDefault) s.faults.push_back("a bundle made with an allocator other than the default");
  standin::Object* url = standin::find_object(s, bundle_url);
  if (url == nullptr || url->kind != "url" || url->freed) {
    s.faults.push_back("CFBundleCreate without a live URL");
    return nullptr;
  }
  const std::string line = std::string("CFBundleCreate ") + url->name;
  if (s.settings.refuse_bundle || !standin::is_directory(url->text)) {
    standin::both_logs(s, line + " -> null");
    return nullptr;
  }
  standin::Object* bundle = standin::make_object(s, "bundle");
  standin::both_logs(s, line + " -> " + bundle->name);
  return reinterpret_cast<CFBundleRef>(bundle);
}

void CFRelease(CFTypeRef object) {
  standin::State& s = standin::state();
  std::lock_guard lock(s.mutex);
  if (object == nullptr) {
    s.faults.push_back("CFRelease(NULL), which crashes");
    return;
  }
  standin::Object* o = standin::find_object(s, object);
  if (o == nullptr || (o->kind != "url" && o->kind != "bundle")) {
    s.faults.push_back("CFRelease of something that is no CoreFoundation object");
    return;
  }
  standin::both_logs(s, std::string("CFRelease ") + o->name);
  if (o->freed || o->count <= 0) {
    s.faults.push_back(std::string("CFRelease of ") + o->name + " after its last reference");
    return;
  }
  if (--o->count == 0) o->freed = true;
}

}  // extern "C"

}  // namespace tidewell_vsthost::apple
