#include "factory.hpp"

#include <cstring>
#include <iterator>
#include <string_view>

#include "controller.hpp"
#include "ids.hpp"
#include "processor.hpp"
#include "text.hpp"
#include "variant.hpp"

namespace tidewell_gain {

using namespace vst3;

namespace {

// One class the factory offers: its id and the texts every class-info form reports.
// Constant data of the module.
struct ClassEntry {
  Uid cid;
  const char* category;
  const char* name;
  const char* sub_categories;  // empty for a controller
};

constexpr ClassEntry kClasses[] = {
    {kStereoEffect.processor_cid, kAudioModuleClass, kStereoEffect.name, kStereoEffect.sub_categories},
    {kStereoEffect.controller_cid, kComponentControllerClass, kStereoEffect.controller_name, ""},
    {kMonoEffect.processor_cid, kAudioModuleClass, kMonoEffect.name, kMonoEffect.sub_categories},
    {kMonoEffect.controller_cid, kComponentControllerClass, kMonoEffect.controller_name, ""},
};
constexpr int32 kClassCount = static_cast<int32>(std::size(kClasses));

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
    copy_text(e->sub_categories, info->subCategories, sizeof info->subCategories);
    copy_text(kVendor, info->vendor, std::size(info->vendor));
    copy_text(kVersion, info->version, std::size(info->version));
    copy_text(kInterfaceVersion, info->sdkVersion, std::size(info->sdkVersion));
  }
  return kResultOk;
}

// Hands out the interface iid of a new object made as the given variant, then drops the creation reference.
template <class T>
tresult hand_out(const char* iid, void** obj, const Variant& variant) noexcept {
  const auto object = make<T>(variant);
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
  for (const Variant* variant : kVariants) {
    if (matches(cid, variant->processor_cid)) return hand_out<Processor>(interface_id, obj, *variant);
    if (matches(cid, variant->controller_cid)) return hand_out<Controller>(interface_id, obj, *variant);
  }
  return kNoInterface;
}

tresult Factory::setHostContext(FUnknown* context) noexcept {
  context_ = retain(context);
  return kResultOk;
}

}  // namespace tidewell_gain
