/*
 * Answers parameter requests on the serving thread by running controller calls on the main thread
 * and waiting for each no longer than CONTROLLER_DEADLINE. Ids are fetched once, when first
 * needed, into the sorted ids_, and list() replaces them; text_of, value_of and points_of check
 * ids against them. The work captures copies and not this object, because it may still run after
 * the wait has ended.
 */
#include "helper/controller/requests.hpp"

#include <algorithm>

#include "helper/controller/controller_calls.hpp"
#include "platform/platform.hpp"
#include "proto/parameter_line.hpp"

namespace tidewell_vsthost::helper::controller {
namespace {

std::unexpected<std::string> fail(const char* text) { return std::unexpected<std::string>(text); }

constexpr const char* STUCK = "its controller didn't answer in time";

// Serving thread: `work` on the main thread, waited for until the deadline.
template <class Work>
auto on_main_thread(Work work) {
  // Measured on the uptime clock, as the editor's deadline.
  return platform::call_on_main_thread(std::move(work), platform::UptimeClock::now() + CONTROLLER_DEADLINE);
}

// Sorted order is what known()'s binary search relies on: 9, 4, 9 becomes 4, 9.
void sort_unique(std::vector<vst3::ParamID>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

ParameterRequests::ParameterRequests(const instance::SharedRef& shared) : shared_(shared) {}

// False for every id until the ids are fetched, so callers run know_ids first.
bool ParameterRequests::known(vst3::ParamID id) const noexcept {
  return ids_ && std::binary_search(ids_->begin(), ids_->end(), id);
}

std::expected<void, std::string> ParameterRequests::know_ids() {
  if (ids_) return {};
  auto ids = on_main_thread([shared = shared_] { return parameter_ids(shared->controller()); });
  // ids_ stays unset after a timeout, so the next request tries again.
  if (!ids) return fail(STUCK);
  sort_unique(*ids);
  ids_ = std::move(*ids);
  return {};
}

std::expected<std::string, std::string> ParameterRequests::list() {
  auto listed = on_main_thread([shared = shared_] {
    if (const auto& parents = shared->parent_values()) parents->deliver();
    return list_parameters(shared->controller());
  });
  if (!listed) return fail(STUCK);
  std::string lines;
  std::vector<vst3::ParamID> ids;
  for (const Parameter& p : *listed) {
    lines += proto::parameter_line(p);
    ids.push_back(p.id);
  }
  sort_unique(ids);
  ids_ = std::move(ids);  // the list may have changed since the ids were last fetched
  return lines;
}

std::expected<std::string, std::string> ParameterRequests::text_of(const proto::TextRequest& request) {
  if (auto ready = know_ids(); !ready) return std::unexpected(std::move(ready.error()));
  // A null controller yields no ids, so this check also keeps the call below from dereferencing
  // one.
  if (!known(request.id)) return fail("no parameter has that id");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(request.value >= 0.0 && request.value <= 1.0)) return fail("the value is outside 0 to 1");
  auto text = on_main_thread([shared = shared_, request] {
    return text_of_value(*shared->controller(), request.id, request.value);
  });
  // Two results are nested: the outer one is empty when the wait ran out, the inner one holds the
  // controller's text or its refusal.
  if (!text) return fail(STUCK);
  return std::move(*text);
}

std::expected<double, std::string> ParameterRequests::value_of(const proto::ValueRequest& request) {
  if (auto ready = know_ids(); !ready) return std::unexpected(std::move(ready.error()));
  if (!known(request.id)) return fail("no parameter has that id");
  // The text is copied: the request's payload is reused once the deadline has passed.
  auto value = on_main_thread([shared = shared_, id = request.id, text = std::string(request.text)] {
    return value_of_text(*shared->controller(), id, text);
  });
  if (!value) return fail(STUCK);
  return *value;
}

// Checks a block's points and returns them grouped by parameter id. The span looks into grouped_,
// so it holds only until the next call that refills it.
std::expected<std::span<const proto::Point>, std::string> ParameterRequests::points_of(
    const proto::ChangedBlock& block) {
  const std::size_t count = block.point_count();
  if (count == 0) return std::span<const proto::Point>();
  if (auto ready = know_ids(); !ready) return std::unexpected(std::move(ready.error()));
  points_.resize(count);
  order_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const proto::Point point = block.point(i);
    if (!known(point.id)) return fail("a change names no parameter of this effect");
    if (point.offset >= block.left.size()) return fail("a change falls outside the block");
    if (!(point.value >= 0.0 && point.value <= 1.0)) return fail("a change's value is outside 0 to 1");
    points_[i] = point;
    // The index as second key keeps equal ids in the order given. Points 7 at offset 5, 3 at 0 and
    // 7 at 10 sort to 3 at 0, 7 at 5, 7 at 10.
    order_[i] = {point.id, static_cast<std::uint32_t>(i)};
  }
  // Each parameter's points in the order given must not go back in time. (std::sort: no allocation.)
  std::sort(order_.begin(), order_.end());
  grouped_.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    grouped_[k] = points_[order_[k].second];
    // Only neighbours of the same id are compared, and equal offsets pass.
    if (k > 0 && order_[k].first == order_[k - 1].first && grouped_[k].offset < grouped_[k - 1].offset) {
      return fail("a parameter's changes are out of order");
    }
  }
  return std::span<const proto::Point>(grouped_);
}

void ParameterRequests::settle_parent_values() {
  const auto& parents = shared_->parent_values();
  // With nothing pending, the trip to the main thread and its possible wait are skipped.
  if (!parents || !parents->pending()) return;
  // Past the deadline the state is fetched or set all the same: the processor has the values.
  (void)on_main_thread([parents] {
    parents->deliver();
    return true;
  });
}

}  // namespace tidewell_vsthost::helper::controller
