// Module::effects: the factory's audio effect classes as EffectInfo records, in class order.

#include <string_view>

#include "helper/module/field_text.hpp"
#include "proto/class_id.hpp"
#include "helper/module/module.hpp"

namespace tidewell_vsthost::helper::module {

namespace {

// Taking the field by array reference lets the compiler supply its length, so the size handed to
// field_text can't disagree with the declaration.
template <std::size_t N>
std::string text_of(const char (&field)[N]) {
  return field_text(field, N);
}

bool is_instrument(std::string_view piece) { return proto::equal_ignoring_ascii_case(piece, "instrument"); }

// Whether any "|"-separated piece of the sub-categories names an instrument.
bool lists_instrument(std::string_view kinds) {
  // For "Fx|Instrument" the first bar is at 2, so "Fx" is tested and removed together with its
  // bar; then no bar is left, substr takes the whole rest and "Instrument" matches. An empty text
  // is tested once as an empty piece and gives false.
  while (true) {
    const std::size_t bar = kinds.find('|');
    if (is_instrument(kinds.substr(0, bar))) return true;
    if (bar == std::string_view::npos) return false;
    kinds.remove_prefix(bar + 1);
  }
}

// ClassInfo: what one class index told us, before filtering.
// A plain value, local to one enumeration.
struct ClassInfo {
  vst3::Uid cid;
  std::string category;
  std::string name;
  std::string kinds;
  std::string vendor;
};

std::optional<ClassInfo> class_info(vst3::IPluginFactory& factory, vst3::IPluginFactory2* factory2, vst3::int32 index) {
  if (factory2 != nullptr) {
    vst3::PClassInfo2 info{};
    if (factory2->getClassInfo2(index, &info) != vst3::kResultOk) return std::nullopt;
    return ClassInfo{vst3::Uid::from(info.cid), text_of(info.category), text_of(info.name),
                     text_of(info.subCategories), text_of(info.vendor)};
  }
  vst3::PClassInfo info{};
  if (factory.getClassInfo(index, &info) != vst3::kResultOk) return std::nullopt;
  // PClassInfo carries neither sub-categories nor a vendor, so both stay empty: such a class can't
  // be recognised as an instrument here, and effects gives it the factory's vendor.
  return ClassInfo{vst3::Uid::from(info.cid), text_of(info.category), text_of(info.name), {}, {}};
}

}  // namespace

std::vector<EffectInfo> Module::effects(std::string_view bundle_path) const {
  std::string factory_vendor;
  vst3::PFactoryInfo factory_info{};
  // When the factory gives no information the fallback vendor stays empty, and the listing goes
  // on.
  if (factory_->getFactoryInfo(&factory_info) == vst3::kResultOk) factory_vendor = text_of(factory_info.vendor);

  const auto factory2 = factory_.query<vst3::IPluginFactory2>();  // released when the list is made

  std::vector<EffectInfo> found;
  const vst3::int32 count = factory_->countClasses();
  for (vst3::int32 index = 0; index < count; ++index) {
    auto info = class_info(*factory_.get(), factory2.get(), index);
    // A class that can't be read is skipped like an unwanted one, so one bad index doesn't hide
    // the classes after it.
    if (!info || info->category != vst3::kAudioModuleClass || lists_instrument(info->kinds)) continue;
    found.push_back(EffectInfo{
        .path = std::string(bundle_path),
        .cid = proto::cid_text(info->cid),
        .name = std::move(info->name),
        .vendor = info->vendor.empty() ? factory_vendor : std::move(info->vendor),
        .kinds = std::move(info->kinds),
    });
  }
  return found;
}

}  // namespace tidewell_vsthost::helper::module
