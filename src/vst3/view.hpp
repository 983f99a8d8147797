#pragma once
// The editor view of a plug-in and the frame the host gives it. Thread tags: see vst3.hpp.

#include "vst3/funknown.hpp"
#include "vst3/structs.hpp"

namespace vst3 {

class IPlugFrame;

class IPlugView : public FUnknown {
 public:
  // [main thread] editor open, right after the view is made.
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  // On Linux the parent is an X11 window id carried in the pointer value itself.
  // [main thread] editor open, last, once the window and the frame exist.
  virtual tresult attached(void* parent, FIDString type) = 0;
  // [main thread] when serving ends and the editor is dropped; hiding leaves the view attached.
  virtual tresult removed() = 0;
  // [not called], these three.
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  // [main thread] editor open: the window's first size, and again once attached (many views learn it then).
  virtual tresult getSize(ViewRect* size) = 0;
  // [any thread] after a user resize, on the main thread; also inside our resizeView, on whichever thread
  // the plug-in called it from.
  virtual tresult onSize(ViewRect* newSize) = 0;
  // [not called]
  virtual tresult onFocus(TBool state) = 0;
  // [main thread] our frame at editor open, before attached; null when the editor is dropped, after removed.
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  // [main thread] editor open: whether the user may resize the window.
  virtual tresult canResize() = 0;
  // [main thread] after a user resize, before onSize.
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
  static constexpr Uid iid = make_uid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

 protected:
  ~IPlugView() = default;
};

class IPlugFrame : public FUnknown {
 public:
  // We: [not called]. Plug-ins: [any thread], meant for the main thread: off it the window resize is posted
  // there, and onSize is still called back in place.
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
  static constexpr Uid iid = make_uid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

 protected:
  ~IPlugFrame() = default;
};

class IPlugViewContentScaleSupport : public FUnknown {
 public:
  // [not called]
  virtual tresult setContentScaleFactor(float factor) = 0;
  static constexpr Uid iid = make_uid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

 protected:
  ~IPlugViewContentScaleSupport() = default;
};

}  // namespace vst3
