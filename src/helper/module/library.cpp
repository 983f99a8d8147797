// Library: dlopen, the symbol lookup protocol and dlclose.

#include "helper/module/library.hpp"

#include <dlfcn.h>

#include <utility>

#include "utf8/utf8.hpp"

namespace tidewell_vsthost::helper::module {

std::expected<Library, std::string> Library::open(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle != nullptr) return Library(handle);
  const char* why = ::dlerror();
  if (why == nullptr) return std::unexpected("dlopen failed, but system did not report the error");
  return std::unexpected(utf8::repaired(why));
}

Library::Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void* Library::symbol(const char* name) const noexcept {
  // A stale error from an earlier call must not be mistaken for this lookup's; only null counts.
  ::dlerror();
  return ::dlsym(handle_, name);
}

void Library::close() noexcept {
  if (void* handle = std::exchange(handle_, nullptr)) ::dlclose(handle);
}

}  // namespace tidewell_vsthost::helper::module
