// send(): messages reach the method with the x86-64 convention of their types: a struct argument on
// the stack (NSRect) or in vector registers (NSSize), integers and BOOL at their own widths, a selector
// as an argument, an NSRect result through objc_msgSend_stret and an NSSize one in registers.

#include "apple/pthread.hpp"
#include "apple/send.hpp"
#include "standin_fixture.hpp"

namespace macos_test {
namespace {

namespace apple = tidewell_vsthost::apple;
using apple::CGRect;
using apple::CGSize;
using apple::id;
using apple::send;

static_assert(apple::returned_in_memory<CGRect>);
static_assert(!apple::returned_in_memory<CGSize> && !apple::returned_in_memory<apple::CGPoint>);
static_assert(!apple::returned_in_memory<id> && !apple::returned_in_memory<void> &&
              !apple::returned_in_memory<apple::BOOL>);
// Only the exact C types of the methods may be sent: an int or a bool is refused at compile time.
static_assert(apple::MessageArgument<apple::NSUInteger> && !apple::MessageArgument<int> &&
              !apple::MessageArgument<bool> && !apple::MessageArgument<float>);

using SendTest = StandinTest;

TEST_F(SendTest, StructsAndScalarsCrossInBothDirections) {
  const id window = send<id>(send<id>(apple::class_named("NSWindow"), "alloc"),
                             "initWithContentRect:styleMask:backing:defer:", CGRect{{1.5, -2}, {640.25, 480}},
                             apple::NSUInteger{0xFFFF'FFFF'0000'000Full}, apple::NSUInteger{2}, apple::BOOL_YES);
  ASSERT_NE(window, nullptr);
  // The whole width of the style reached the method: nothing was cut to 32 bits.
  EXPECT_EQ(calls_since_mark(),
            (Lines{"NSWindow alloc", "window#1 initWithContentRect:styleMask:backing:defer: {1.5 -2 640.25 480} " +
                                         std::to_string(0xFFFF'FFFF'0000'000Full) + " 2 YES"}));

  const CGRect frame = send<CGRect>(window, "frame");
  EXPECT_EQ(frame.origin.x, 1.5);
  EXPECT_EQ(frame.origin.y, -2);
  EXPECT_EQ(frame.size.width, 640.25);
  EXPECT_EQ(frame.size.height, 480);

  send<void>(window, "setContentSize:", CGSize{800, 600});
  const CGSize smallest = send<CGSize>(window, "contentMinSize");
  EXPECT_EQ(smallest.width, 200);
  EXPECT_EQ(smallest.height, 150);
  EXPECT_EQ(send<CGRect>(window, "frame").size.width, 800);

  // A selector as an argument, a BOOL as the result.
  const id app = send<id>(apple::class_named("NSApplication"), "sharedApplication");
  EXPECT_EQ(send<apple::BOOL>(app, "respondsToSelector:", apple::sel_registerName("center")), apple::BOOL_YES);
  EXPECT_EQ(send<apple::BOOL>(app, "respondsToSelector:", apple::sel_registerName("noSuchThing")), apple::BOOL_NO);
  send<void>(window, "release");
}

TEST_F(SendTest, NarrowResultsComeBackWithGarbageAboveThemAsFromARealCallee) {
  // What the stand-in is trusted for in every test: a caller that reads more of the register than a
  // BOOL or an int sees nonsense, not the value.
  const id app = send<id>(apple::class_named("NSApplication"), "sharedApplication");
  const auto read_whole = reinterpret_cast<apple::NSInteger (*)(id, apple::SEL, apple::SEL)>(&apple::objc_msgSend);
  const apple::NSInteger no =
      read_whole(app, apple::sel_registerName("respondsToSelector:"), apple::sel_registerName("noSuchThing"));
  const apple::NSInteger yes =
      read_whole(app, apple::sel_registerName("respondsToSelector:"), apple::sel_registerName("center"));
  EXPECT_EQ(no & 0xFF, 0);
  EXPECT_NE(no, 0);
  EXPECT_EQ(yes & 0xFF, 1);
  EXPECT_NE(yes, 1);

  const auto main_thread_as_long =
      reinterpret_cast<long (*)()>(reinterpret_cast<void (*)()>(&apple::pthread_main_np));
  const long on_main = main_thread_as_long();
  EXPECT_EQ(on_main & 0xFFFF'FFFF, 1);
  EXPECT_NE(on_main, 1);
  // Read at their own widths, the same calls give the values.
  EXPECT_EQ(send<apple::BOOL>(app, "respondsToSelector:", apple::sel_registerName("noSuchThing")), apple::BOOL_NO);
  EXPECT_EQ(apple::pthread_main_np(), 1);
}

TEST_F(SendTest, TheStandInNoticesAWrongSenderAndUnknownSelectors) {
  // What the stand-in is trusted for above: it tells a misrouted struct result and an unknown selector.
  const id window = send<id>(send<id>(apple::class_named("NSWindow"), "alloc"),
                             "initWithContentRect:styleMask:backing:defer:", CGRect{{0, 0}, {10, 10}},
                             apple::NSUInteger{7}, apple::NSUInteger{2}, apple::BOOL_NO);
  CGRect result{};
  reinterpret_cast<void (*)(CGRect*, id, apple::SEL)>(&apple::objc_msgSend)(&result, window,
                                                                            apple::sel_registerName("frame"));
  send<void>(window, "noSuchThing:", apple::NIL);
  EXPECT_EQ(standin::faults(), (Lines{"a message went through the wrong sender for its result type",
                                      "unrecognized selector noSuchThing: sent to window#1"}));
  standin::reset();
}

}  // namespace
}  // namespace macos_test
