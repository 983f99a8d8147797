#pragma once
// The effect fixture plug-in as the tests see it: bundles assembled around its library in temporary
// folders, its class ids as text, and its call log. Header-only: unit and end-to-end tests share it.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/effect/classes.hpp"
#include "test_paths.hpp"

namespace test_support {

namespace fs = std::filesystem;

// TempDir: a fresh folder under the system's temporary folder.
// Owns the folder and everything in it; removed when the TempDir goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tidewell-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string effect_library() { return std::string(test_paths::fixtures) + "/effect/effect_fixture.so"; }

// Assembles dir/<name>.vst3 around the effect fixture library and returns the bundle's path.
inline std::string make_effect_bundle(const TempDir& dir, const std::string& name = "Fixture") {
  const fs::path bundle = dir.path() / (name + ".vst3");
  const fs::path folder = bundle / "Contents" / "x86_64-linux";
  fs::create_directories(folder);
  fs::create_symlink(effect_library(), folder / (name + ".so"));
  return bundle.string();
}

// 32 upper-case hex digits of a class id.
inline std::string cid_text(const vst3::Uid& cid) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const auto byte : cid.bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

// The class id text of the fixture class with this name.
inline std::string cid_of_class(std::string_view name) {
  for (const auto& behaviour : fixture::effect::CLASSES) {
    if (behaviour.name == name) return cid_text(behaviour.cid);
  }
  throw std::invalid_argument("no fixture class " + std::string(name));
}

// CallLogFile: a fresh file for the fixture's call log. Owns the file (in its own TempDir).
class CallLogFile {
 public:
  CallLogFile() : file_((dir_.path() / "calls.log").string()) {}
  CallLogFile(const CallLogFile&) = delete;
  CallLogFile& operator=(const CallLogFile&) = delete;

  const std::string& path() const { return file_; }
  // For a child's environment.
  std::string env_entry() const { return "TIDEWELL_FIXTURE_LOG=" + file_; }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // The lines that start with `prefix`, in order.
  std::vector<std::string> lines_starting(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto& line : lines()) {
      if (line.starts_with(prefix)) out.push_back(line);
    }
    return out;
  }

  void clear() const { std::ofstream(file_, std::ios::trunc); }

 private:
  TempDir dir_;
  std::string file_;
};

}  // namespace test_support
