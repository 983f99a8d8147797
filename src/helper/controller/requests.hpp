#pragma once
// The parameters extension on the serving thread: the list, the two conversions and the check of a
// block's points. Controller calls go to the main thread and are waited for with the editor's
// deadline; the answer when it passes is "its controller didn't answer in time".

#include <chrono>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "helper/instance/shared.hpp"
#include "proto/changed_block.hpp"
#include "proto/conversion.hpp"
#include "proto/deadlines.hpp"

namespace tidewell_vsthost::helper::controller {

inline constexpr std::chrono::seconds CONTROLLER_DEADLINE = proto::MAIN_THREAD_ANSWER;

// ParameterRequests: what the serving thread knows of the parameters (their ids, fetched at the first
// need and again with every list) and the storage a block's points are decoded into. Borrows the
// instance reference; lives on the serving thread for one serve_requests call.
class ParameterRequests {
 public:
  explicit ParameterRequests(const instance::SharedRef& shared);

  // Serving thread: every parameter as a JSON line (proto/parameter_line.hpp), after the parent's
  // values have reached the controller.
  std::expected<std::string, std::string> list();
  // Serving thread: the controller's conversions.
  std::expected<std::string, std::string> text_of(const proto::TextRequest& request);
  std::expected<double, std::string> value_of(const proto::ValueRequest& request);
  // Serving thread: the block's points when every one names a parameter, falls within the block and
  // is within 0..1, and each parameter's points come in offset order; else the error text. The points
  // come grouped by id (ids ascending), each id's in the order given; decoded into storage this
  // object keeps: allocates only when a block has more points than any before it.
  std::expected<std::span<const proto::Point>, std::string> points_of(const proto::ChangedBlock& block);
  // Serving thread, before a state is fetched or set: the parent's values reach the controller first
  // (or the deadline passes).
  void settle_parent_values();

 private:
  // Serving thread: fetches the ids unless known.
  std::expected<void, std::string> know_ids();
  bool known(vst3::ParamID id) const noexcept;

  const instance::SharedRef& shared_;
  std::optional<std::vector<vst3::ParamID>> ids_;  // sorted
  std::vector<proto::Point> points_;   // as given, then grouped
  std::vector<proto::Point> grouped_;
  std::vector<std::pair<vst3::ParamID, std::uint32_t>> order_;  // scratch: (id, index) of the points
};

}  // namespace tidewell_vsthost::helper::controller
