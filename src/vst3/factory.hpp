#pragma once
// The plug-in factory interfaces and the module's exported entry points. Thread tags: see vst3.hpp.

#include "vst3/funknown.hpp"
#include "vst3/structs.hpp"

namespace vst3 {

class IPluginFactory : public FUnknown {
 public:
  // [main thread] scan, and the class's name at run start-up: the vendor of classes that name none.
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  // [main thread] scan, and the class's name at run start-up.
  virtual int32 countClasses() = 0;
  // [main thread] scan, and the class's name at run start-up; only for a factory without IPluginFactory2.
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  // cid and iid point at 16 raw bytes, never at strings.
  // [main thread] instance creation: the component, then a separate controller.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
  static constexpr Uid iid = make_uid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

 protected:
  ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
 public:
  // [main thread] scan, and the class's name at run start-up.
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr Uid iid = make_uid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

 protected:
  ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  // [not called]
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  // [main thread] instance creation, before any class is made, so that Linux plug-ins find our run loop.
  virtual tresult setHostContext(FUnknown* context) = 0;
  static constexpr Uid iid = make_uid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

 protected:
  ~IPluginFactory3() = default;
};

// Exported C entry points of a module (looked up by name, never linked).
// [main thread] all three: entry, then the factory, at loading; exit at teardown, once the factory is released.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* handle);  // Linux: the dlopen handle; macOS: a CFBundleRef
using ModuleExitProc = bool (*)();

}  // namespace vst3
