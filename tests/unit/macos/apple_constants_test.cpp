// Our declarations of Apple's constants against the values Apple documents, written here by hand
// rather than taken from the declarations: the stand-in and the other tests compare with literals
// too, but a swap of two style bits that are always set together would pass them.

#include <gtest/gtest.h>

#include "apple/appkit.hpp"
#include "apple/time.hpp"
#include "apple/types.hpp"

namespace macos_test {
namespace {

namespace apple = tidewell_vsthost::apple;

TEST(AppleConstants, HaveTheDocumentedValues) {
  const struct {
    const char* name;
    long long ours;
    long long documented;
  } cases[] = {
      {"CLOCK_UPTIME_RAW", apple::UPTIME_RAW_CLOCK, 8},
      {"NSApplicationActivationPolicyAccessory", apple::ACTIVATION_POLICY_ACCESSORY, 1},
      {"NSUTF8StringEncoding", apple::UTF8_STRING_ENCODING, 4},
      {"NSWindowStyleMaskTitled", apple::WINDOW_STYLE_TITLED, 1},
      {"NSWindowStyleMaskClosable", apple::WINDOW_STYLE_CLOSABLE, 2},
      {"NSWindowStyleMaskMiniaturizable", apple::WINDOW_STYLE_MINIATURIZABLE, 4},
      {"NSWindowStyleMaskResizable", apple::WINDOW_STYLE_RESIZABLE, 8},
      {"NSBackingStoreBuffered", apple::BACKING_STORE_BUFFERED, 2},
      {"YES", apple::BOOL_YES, 1},
      {"NO", apple::BOOL_NO, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ours, c.documented) << c.name;
  }
}

}  // namespace
}  // namespace macos_test
