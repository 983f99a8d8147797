#pragma once
// What `render --param` and `--automation` ask of the effect's parameters, read through the effect
// itself: which parameter each names and which normalized value each of its texts means.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tidewell/client/helper.hpp"
#include "tools/render/automation_file.hpp"
#include "tools/render/block_changes.hpp"

namespace tidewell_vsthost::tools {

// TimedPoint: a lane's point with its time still in seconds (each file has its own rate). A plain value.
struct TimedPoint {
  double seconds = 0;
  double value = 0;
};

// TimedLane: one parameter's points from the automation file, in time order. A plain value.
struct TimedLane {
  std::uint32_t id = 0;
  std::vector<TimedPoint> points;
};

// ParameterPlan: the values to set at the start and the lanes to follow, for any rate. A plain value.
struct ParameterPlan {
  std::vector<client::Point> start;  // --param, in the order given; offsets 0
  std::vector<TimedLane> lanes;      // --automation, in the order parameters first appear

  bool empty() const noexcept { return start.empty() && lanes.empty(); }
};

// The effect's reading of a text as a normalized value of parameter `id`; the effect's reason otherwise.
using ValueReader = std::function<std::expected<double, std::string>(std::uint32_t id, std::string_view text)>;

// The parameter `name` means: "#ID" by its id, else by its title in any letter case. The reason when
// there is none, two share the title, or it is read-only (nothing sets an effect's outputs).
std::expected<const client::Parameter*, std::string> parameter_named(const client::Parameters& parameters,
                                                                     std::string_view name);

// ParamArg: one --param argument taken apart, before the effect has been asked what it means.
// A plain value.
struct ParamArg {
  std::string given;  // the whole argument, for messages
  std::string name;   // a title or #ID
  WrittenValue value;
};

// "TITLE=VALUE" or "#ID=VALUE" (split at the first '='); the reason, quoting it, when it is neither or
// its value is a malformed normalized one.
std::expected<ParamArg, std::string> param_arg(std::string_view given);

// The values --param sets; a later value for the same parameter replaces an earlier one. The reason,
// quoting the argument, for the first that cannot be set.
std::expected<std::vector<client::Point>, std::string> start_values(const std::vector<ParamArg>& params,
                                                                   const client::Parameters& parameters,
                                                                   const ValueReader& read);

// The automation file's points as lanes. The reason as "NAME:LINE: ..." for the first point that
// names no parameter, has a value the effect cannot read, or comes before its parameter's previous one.
std::expected<std::vector<TimedLane>, std::string> automation_lanes(const std::vector<AutomationLine>& lines,
                                                                   const std::string& name,
                                                                   const client::Parameters& parameters,
                                                                   const ValueReader& read);

// Both, through the running effect (its parameter list and its own text conversions); `name` is the
// automation file's.
std::expected<ParameterPlan, std::string> plan_parameters(client::Helper& helper, const std::vector<ParamArg>& params,
                                                          const std::vector<AutomationLine>& lines,
                                                          const std::string& name);

// The automation file at `path` read and taken apart: its points, or the reason (naming file and line).
std::expected<std::vector<AutomationLine>, std::string> read_automation(const std::string& path);

// The plan at `rate`: each time at sample round(seconds × rate).
BlockChanges changes_at(const ParameterPlan& plan, int rate);

}  // namespace tidewell_vsthost::tools
