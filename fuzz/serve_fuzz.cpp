// The serve loop driven by arbitrary input, hosting an instance of the effect fixture made afresh
// for each input: whatever arrives, serving ends, and every frame written is whole and of a kind the
// helper writes. The serving thread is a second thread, as in the helper; this (main) thread turns
// the main loop meanwhile, so editor requests are answered.

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <thread>

#include "e2e/support/fixture_bundle.hpp"
#include "helper/instance/shared.hpp"
#include "helper/io.hpp"
#include "helper/module/module.hpp"
#include "helper/serve.hpp"
#include "platform/linux/main_loop.hpp"
#include "platform/platform.hpp"
#include "proto/frame.hpp"

namespace {

namespace helper = tidewell_vsthost::helper;
namespace proto = tidewell_vsthost::proto;
namespace loop = tidewell_vsthost::platform::linux_loop;

// MemoryFile: an anonymous in-memory file. Owns its descriptor.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("serve-fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }
  int fd() const { return fd_; }

  void fill(const std::uint8_t* data, std::size_t size) const {
    for (std::size_t at = 0; at < size;) {
      const ssize_t put = ::pwrite(fd_, data + at, size - at, static_cast<off_t>(at));
      if (put <= 0) std::abort();
      at += static_cast<std::size_t>(put);
    }
  }
  std::vector<std::uint8_t> contents() const {
    std::vector<std::uint8_t> all(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)));
    if (!all.empty() && ::pread(fd_, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size())) std::abort();
    return all;
  }

 private:
  int fd_;
};

// Every frame whole, each a reply the helper may write.
void check_frames(const std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < out.size()) {
    if (out.size() - at < proto::HEADER_SIZE) std::abort();
    const auto header = proto::header_of(std::span<const std::uint8_t, proto::HEADER_SIZE>(out.data() + at, proto::HEADER_SIZE));
    at += proto::HEADER_SIZE;
    if (out.size() - at < header.length) std::abort();
    switch (header.tag) {
      case proto::reply::BLOCK:
      case proto::reply::STATE:
      case proto::reply::ERROR:
      case proto::reply::DONE:
      case proto::reply::CHANGE_NOTICE:
        break;
      default:
        std::abort();
    }
    at += header.length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("DISPLAY");  // editor requests answer at once: there is no screen
  // The fixture is unloaded after every input; its coverage counters must stay where the fuzzer
  // registered them, so one extra hold keeps it mapped for good.
  if (::dlopen(test_support::effect_library().c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const test_support::TempDir dir;
  static const std::string bundle = test_support::make_effect_bundle(dir);
  static const std::string cid = test_support::cid_of_class("Single");

  auto module = helper::module::Module::load(bundle);
  if (!module) std::abort();
  auto instance = helper::instance::Instance::create(std::move(*module), cid, "Fuzz", 48000, 64);
  if (!instance) std::abort();
  helper::instance::SharedRef shared(std::move(*instance));

  MemoryFile in_file, out_file;
  in_file.fill(data, size);
  std::atomic<bool> served{false};
  std::thread serving([&] {
    helper::Input in(in_file.fd());
    helper::Output out(out_file.fd());
    helper::serve_requests(shared, in, out);
    served = true;
    tidewell_vsthost::platform::dispatch_async([] {});  // wakes the loop below
  });
  while (!served) loop::run_once(std::chrono::milliseconds(100));
  serving.join();
  check_frames(out_file.contents());
  return 0;  // the instance is torn down here, on the main thread
}
