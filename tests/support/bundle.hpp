#pragma once
// What tests need around a fixture plug-in: temporary folders, bundles assembled around a built
// library, and the fixtures' call log. Header-only: unit and end-to-end tests share it.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

// TempDir: a fresh folder under the system's temporary folder.
// Owns the folder and everything in it; removed when the TempDir goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tidewell-test-XXXXXX").string();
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

// Makes <bundle>/Contents/x86_64-linux and returns its path.
inline fs::path library_folder_of(const fs::path& bundle) {
  const fs::path folder = bundle / "Contents" / "x86_64-linux";
  fs::create_directories(folder);
  return folder;
}

// Assembles dir/<name> as a bundle whose library <stem of name>.so links to `library`; returns the
// bundle's path.
inline std::string bundle_around(const TempDir& dir, const std::string& name, const std::string& library) {
  const fs::path bundle = dir.path() / name;
  const fs::path stem = fs::path(name).stem();
  fs::create_symlink(library, library_folder_of(bundle) / (stem.string() + ".so"));
  return bundle.string();
}

// CallLogFile: a fresh file for the fixtures' call log, handed to a child through its environment.
// Owns the file (in its own TempDir).
class CallLogFile {
 public:
  CallLogFile() : file_(dir_ / "calls.log") {}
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

// CallLog: a CallLogFile that this process's environment points the fixtures at, for plug-ins loaded
// in the test itself. Owns the file and the environment variable; both go with it.
class CallLog : public CallLogFile {
 public:
  CallLog() { ::setenv("TIDEWELL_FIXTURE_LOG", path().c_str(), 1); }
  ~CallLog() { ::unsetenv("TIDEWELL_FIXTURE_LOG"); }
};

}  // namespace test_support
