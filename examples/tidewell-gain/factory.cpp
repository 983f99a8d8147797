#include "factory.hpp"

#include <cstring>
#include <iterator>
#include <string_view>

#include "controller.hpp"
#include "ids.hpp"
#include "processor.hpp"
#include "text.hpp"

namespace tidewell_gain {

using namespace vst3;

namespace {

// One class the factory offers: its id and the texts every class-info form reports.
// Constant data of the module.
struct ClassEntry {
  Uid cid;
  const char* category;
  const char* name;
};

constexpr ClassEntry kClasses[] = {
    {kProcessorCid, kAudioModuleClass, kEffectName},
    {kControllerCid, kComponentControllerClass, kControllerName},
};
constexpr int32 kClassCount = 2;

// Processor and controller talk only through messages and state streams, so they could live apart.
constexpr uint32 kDistributable = 1;

const ClassEntry* entry(int32 index) noexcept {
  return index >= 0 && index < kClassCount ? &kClasses[index] : nullptr;
}

// Fills one of the three class-info forms for entry `index`. They share their leading fields; the
// second and the wide form add flags, sub-categories, vendor and versions.
template <class Info>
tresult class_info(int32 index, Info* info) noexcept {
  const ClassEntry* e = entry(index);
  if (info == nullptr || e == nullptr) return kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->cid, e->cid.data(), 16);
  info->cardinality = kManyInstances;
  copy_text(e->category, info->category, sizeof info->category);
  copy_text(e->name, info->name, std::size(info->name));
  if constexpr (requires(const Info& i) { i.classFlags; }) {
    info->classFlags = kDistributable;
    copy_text(e->cid == kProcessorCid ? kSubCategories : "", info->subCategories, sizeof info->subCategories);
    copy_text(kVendor, info->vendor, std::size(info->vendor));
    copy_text(kVersion, info->version, std::size(info->version));
    copy_text(kInterfaceVersion, info->sdkVersion, std::size(info->sdkVersion));
  }
  return kResultOk;
}

// Hands out the interface iid of a new object, then drops the creation reference.
template <class T>
tresult hand_out(const char* iid, void** obj) noexcept {
  const auto object = make<T>();
  if (!object) return kOutOfMemory;
  return object->queryInterface(iid, obj);
}

}  // namespace

tresult Factory::getFactoryInfo(PFactoryInfo* info) noexcept {
  if (info == nullptr) return kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  copy_text(kVendor, info->vendor, sizeof info->vendor);
  info->flags = kUnicode;
  return kResultOk;
}

int32 Factory::countClasses() noexcept { return kClassCount; }

tresult Factory::getClassInfo(int32 index, PClassInfo* info) noexcept { return class_info(index, info); }

tresult Factory::getClassInfo2(int32 index, PClassInfo2* info) noexcept { return class_info(index, info); }

tresult Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept { return class_info(index, info); }

tresult Factory::createInstance(FIDString cid, FIDString interface_id, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || interface_id == nullptr) return kInvalidArgument;
  if (matches(cid, kProcessorCid)) return hand_out<Processor>(interface_id, obj);
  if (matches(cid, kControllerCid)) return hand_out<Controller>(interface_id, obj);
  return kNoInterface;
}

tresult Factory::setHostContext(FUnknown* context) noexcept {
  context_ = retain(context);
  return kResultOk;
}

}  // namespace tidewell_gain
