#pragma once
// Test helpers of the module tests: temporary folders, bundles assembled around the factory fixture
// libraries, and the fixture's call log.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_paths.hpp"

namespace module_test {

namespace fs = std::filesystem;

// TempDir: a fresh folder under the system's temporary folder.
// Owns the folder and everything in it; removed when the TempDir goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tidewell-module-XXXXXX").string();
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
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The built factory fixture library of one variant (full, plain, noisy, ...).
inline std::string fixture_library(const std::string& variant) {
  return std::string(test_paths::fixtures) + "/factory/" + variant + ".so";
}

// Makes <bundle>/Contents/x86_64-linux and returns its path.
inline fs::path library_folder_of(const fs::path& bundle) {
  const fs::path folder = bundle / "Contents" / "x86_64-linux";
  fs::create_directories(folder);
  return folder;
}

// Assembles dir/<name> as a bundle whose library <stem>.so links to the fixture of `variant`.
inline std::string make_bundle(const TempDir& dir, const std::string& name, const std::string& variant) {
  const fs::path bundle = dir.path() / name;
  const fs::path stem = fs::path(name).stem();
  fs::create_symlink(fixture_library(variant), library_folder_of(bundle) / (stem.string() + ".so"));
  return bundle.string();
}

// CallLog: points the fixture's call log at a fresh file for the life of the test.
// Owns the file (in its own TempDir) and the environment variable; both go with it.
class CallLog {
 public:
  CallLog() : file_(dir_ / "calls.log") { ::setenv("TIDEWELL_FIXTURE_LOG", file_.c_str(), 1); }
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;
  ~CallLog() { ::unsetenv("TIDEWELL_FIXTURE_LOG"); }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  void clear() const { std::ofstream(file_, std::ios::trunc); }

 private:
  TempDir dir_;
  std::string file_;
};

}  // namespace module_test
