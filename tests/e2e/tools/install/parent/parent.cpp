// A parent of tidewell-vst built against the installed client library: scans a bundle, hosts its
// first effect, sends one block and prints what came back.
//   parent <helper> <bundle>

#include <chrono>
#include <cstdio>
#include <tidewell/client.hpp>
#include <vector>

int main(int argc, char** argv) {
  namespace client = tidewell_vsthost::client;
  if (argc < 3) return 2;
  const auto effects = client::scan(argv[2], std::chrono::seconds(10), argv[1]);
  if (!effects || effects->empty()) {
    std::fprintf(stderr, "scan: %s\n", effects ? "no effects" : effects.error().message.c_str());
    return 1;
  }
  client::Options options;
  options.helper = argv[1];
  auto helper = client::Helper::start(argv[2], effects->front().cid, options);
  if (!helper) {
    std::fprintf(stderr, "start: %s\n", helper.error().message.c_str());
    return 1;
  }
  std::vector<float> left(256, 0.5f), right(256, -0.25f);
  if (auto done = helper->process(left, right); !done) {
    std::fprintf(stderr, "process: %s\n", done.error().message.c_str());
    return 1;
  }
  std::printf("%s (tidewell %s): %g %g\n", helper->ready().name.c_str(), std::string(client::VERSION).c_str(),
              static_cast<double>(left[255]), static_cast<double>(right[0]));
  return 0;
}
