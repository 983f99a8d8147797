#pragma once
// FUnknown and IPluginBase: the root of every VST 3 interface. Slot order is binary layout:
// no virtual destructor and no extra virtual may ever be added to these classes. Thread tags: see vst3.hpp.

#include "vst3/types.hpp"

namespace vst3 {

class FUnknown {
 public:
  // We: [main thread], asking plug-in objects only during scan and run start-up. Plug-ins: [any thread] on
  // every host-side object (its count is atomic).
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  // We: [any thread]; a run-loop registration takes its handler's reference on the registering thread.
  // Plug-ins: [any thread].
  virtual uint32 addRef() = 0;
  // We: [any thread]; plug-in objects on the main thread, run-loop handlers on the unregistering one.
  // Plug-ins: [any thread].
  virtual uint32 release() = 0;
  static constexpr Uid iid = make_uid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

 protected:
  ~FUnknown() = default;
};

class IPluginBase : public FUnknown {
 public:
  // [main thread] instance creation, with our host application: the component, then a separate controller.
  virtual tresult initialize(FUnknown* context) = 0;
  // [main thread] teardown: a separate controller, then the component.
  virtual tresult terminate() = 0;
  static constexpr Uid iid = make_uid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

 protected:
  ~IPluginBase() = default;
};

}  // namespace vst3
