#pragma once
// The platform's module conventions: where a bundle keeps its library, the entry and exit function
// names, and the bundle object handed to the entry function.

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tidewell_vsthost::platform {

// The folder inside a bundle that holds the library, e.g. "Contents/x86_64-linux".
std::string_view library_folder() noexcept;

// What follows the bundle's stem in its library's file name: ".so" on Linux, nothing on macOS.
std::string_view library_suffix() noexcept;

// Entry function names, tried in order; the first one found is called.
std::span<const char* const> entry_names() noexcept;

// The exit function name.
const char* exit_name() noexcept;

// Bundle: the platform's handle on a bundle directory, given to the module's entry function.
// Owned by the Module; released at teardown.
class Bundle {
 public:
  enum class Failure { no_url, no_bundle };

  // Main thread. no_url when no location can be made of the path; no_bundle when it names no bundle.
  static std::expected<Bundle, Failure> open(const std::string& path);

  Bundle() noexcept;
  Bundle(Bundle&& other) noexcept;
  Bundle& operator=(Bundle&& other) noexcept;
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  ~Bundle();

  // Calls the module's entry function with what the platform passes it (Linux: the library handle).
  bool enter(void* entry_function, void* library) const;

 private:
  struct State;
  explicit Bundle(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

}  // namespace tidewell_vsthost::platform
