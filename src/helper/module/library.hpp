#pragma once
// Library: one dynamic-loader handle of a plug-in library, closed once when the Library goes.
// Owned by Module::load while loading, then by the Module.

#include <expected>
#include <string>

namespace tidewell_vsthost::helper::module {

class Library {
 public:
  // Main thread. dlopen with lazy binding and local symbols; on failure the loader's own text, made valid
  // UTF-8 (a fixed text when the loader gives none).
  static std::expected<Library, std::string> open(const std::string& path);

  Library() noexcept = default;
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() { close(); }

  // The address of an exported symbol, or null when there is none (whatever the loader then says).
  void* symbol(const char* name) const noexcept;

  void* handle() const noexcept { return handle_; }

  // dlclose, once; its result means nothing to us.
  void close() noexcept;

 private:
  explicit Library(void* handle) noexcept : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace tidewell_vsthost::helper::module
