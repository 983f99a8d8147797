/*
 * Turns --param arguments and automation lines into a ParameterPlan, and a plan into the
 * BlockChanges of one render. Names and value texts are resolved against a running helper in
 * plan_parameters, while times stay in seconds. changes_at converts them to samples once a file's
 * rate is known, so a batch can resolve its parameters once and reuse the plan for files at
 * different rates.
 */
#include "tools/render/parameter_plan.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/common/whole_file.hpp"

namespace tidewell_vsthost::tools {
namespace {

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

// The normalized value `written` means for `parameter`: as written, or as the effect reads its text.
std::expected<double, std::string> value_for(const client::Parameter& parameter, const WrittenValue& written,
                                             const ValueReader& read) {
  // A normalized value is used without asking the effect; only text costs a call to `read`.
  if (written.normalized) return *written.normalized;
  auto value = read(parameter.id, written.text);
  if (!value) return std::unexpected(parameter.title + " can't be set to \"" + written.text + "\": " + value.error());
  return *value;
}

}  // namespace

std::expected<const client::Parameter*, std::string> parameter_named(const client::Parameters& parameters,
                                                                     std::string_view name) {
  client::Result<const client::Parameter*> found;
  // A name opening with '#' is always taken as an id and never tried as a title.
  if (name.starts_with('#')) {
    const std::string_view digits = name.substr(1);
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // All three tests are needed: "#" has no digits, "#4294967296" overflows 32 bits, and "#12x"
    // parses as 12 but leaves the x unread.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
      return std::unexpected("\"" + std::string(name) + "\" is not a parameter id (# and its digits, e.g. #0)");
    }
    found = parameters.by_id(id);
  } else {
    found = parameters.by_title(name);
  }
  if (!found) return std::unexpected(found.error().message + " (tidewell params lists them)");
  // Checked here so that --param and automation lines both refuse such a parameter.
  if ((*found)->read_only) return std::unexpected((*found)->title + " is read-only: the effect reports it, nothing sets it");
  return *found;
}

std::expected<ParamArg, std::string> param_arg(std::string_view given) {
  const auto fail = [given](const std::string& why) { return std::unexpected("--param \"" + std::string(given) + "\": " + why); };
  // Splits at the first '=', so a value may contain more of them. Without one, the name is the
  // whole argument and the test below refuses it before `equals + 1` is used.
  const auto equals = given.find('=');
  const std::string_view name = trimmed(given.substr(0, equals));
  if (equals == std::string_view::npos || name.empty()) {
    return fail("write TITLE=VALUE or #ID=VALUE (e.g. \"Gain=-6 dB\" or \"#0=0.25n\")");
  }
  auto value = written_value(given.substr(equals + 1));
  if (!value) return fail(value.error());
  return ParamArg{std::string(given), std::string(name), std::move(*value)};
}

std::expected<std::vector<client::Point>, std::string> start_values(const std::vector<ParamArg>& params,
                                                                   const client::Parameters& parameters,
                                                                   const ValueReader& read) {
  std::vector<client::Point> start;
  for (const ParamArg& param : params) {
    const auto fail = [&param](const std::string& why) { return std::unexpected("--param \"" + param.given + "\": " + why); };
    const auto parameter = parameter_named(parameters, param.name);
    if (!parameter) return fail(parameter.error());
    const auto value = value_for(**parameter, param.value, read);
    if (!value) return fail(value.error());
    // Matched by id, so a title and a #ID for the same parameter count as one. The last value
    // given wins but keeps the first one's place: Gain=0.1n then Gain=0.5n leaves a single point
    // at 0.5.
    const auto same = std::find_if(start.begin(), start.end(), [&](const client::Point& p) { return p.id == (*parameter)->id; });
    if (same != start.end()) {
      same->value = *value;
    } else {
      start.push_back(client::Point{(*parameter)->id, 0, *value});
    }
  }
  return start;
}

std::expected<std::vector<TimedLane>, std::string> automation_lanes(const std::vector<AutomationLine>& lines,
                                                                   const std::string& name,
                                                                   const client::Parameters& parameters,
                                                                   const ValueReader& read) {
  std::vector<TimedLane> lanes;
  // Kept only for the message about going back in time, since TimedPoint doesn't carry its line.
  std::map<std::uint32_t, std::size_t> previous_line;  // by parameter id: the line of its latest point
  for (const AutomationLine& line : lines) {
    const auto fail = [&](const std::string& why) {
      return std::unexpected(name + ":" + std::to_string(line.line) + ": " + why);
    };
    const auto parameter = parameter_named(parameters, line.parameter);
    if (!parameter) return fail(parameter.error());
    const auto value = value_for(**parameter, line.value, read);
    if (!value) return fail(value.error());

    const std::uint32_t id = (*parameter)->id;
    // Lanes stand in the order their parameters first appear. Lines of different parameters may
    // interleave freely, as time order is checked within each lane alone.
    auto lane = std::find_if(lanes.begin(), lanes.end(), [id](const TimedLane& l) { return l.id == id; });
    if (lane == lanes.end()) lane = lanes.insert(lanes.end(), TimedLane{id, {}});
    // Equal times pass: two points at 2 s make the value jump there. Refusing earlier ones gives
    // lane_value and points_for the sorted points their binary searches need.
    if (!lane->points.empty() && line.seconds < lane->points.back().seconds) {
      return fail((*parameter)->title + " goes back in time: " + seconds_text(line.seconds) + " comes after " +
                  seconds_text(lane->points.back().seconds) + " on line " + std::to_string(previous_line[id]));
    }
    lane->points.push_back(TimedPoint{line.seconds, *value});
    previous_line[id] = line.line;
  }
  return lanes;
}

std::expected<ParameterPlan, std::string> plan_parameters(client::Helper& helper, const std::vector<ParamArg>& params,
                                                          const std::vector<AutomationLine>& lines,
                                                          const std::string& name) {
  const auto parameters = helper.parameters();
  if (!parameters) return std::unexpected("couldn't list the effect's parameters: " + parameters.error().message);
  // Holds the helper by reference, which is enough because the reader is used only during this
  // call. It also reduces the client's error to its message.
  const ValueReader read = [&helper](std::uint32_t id, std::string_view text) -> std::expected<double, std::string> {
    auto value = helper.value_of(id, text);
    if (!value) return std::unexpected(value.error().message);
    return *value;
  };
  // Start values are resolved first, so when both sources have a mistake the one in --param is
  // reported.
  auto start = start_values(params, *parameters, read);
  if (!start) return std::unexpected(start.error());
  auto lanes = automation_lanes(lines, name, *parameters, read);
  if (!lanes) return std::unexpected(lanes.error());
  return ParameterPlan{std::move(*start), std::move(*lanes)};
}

std::expected<std::vector<AutomationLine>, std::string> read_automation(const std::string& path) {
  const auto text = read_whole_file(path);
  if (!text) return std::unexpected("can't read the automation file " + path);
  // The path doubles as the name in parse errors, as in "PATH:3: the time is missing".
  return parse_automation(*text, path);
}

BlockChanges changes_at(const ParameterPlan& plan, int rate) {
  std::vector<Lane> lanes;
  for (const TimedLane& timed : plan.lanes) {
    Lane lane{timed.id, {}};
    for (const TimedPoint& point : timed.points) {
      // At 44100 Hz a point at 2.5 s lands on sample 110250, at 48000 Hz on 120000. Rounding never
      // reverses the order of points, but close ones can share a sample, which a Lane allows. The
      // limit on seconds in seconds_of keeps the product within range: 1e9 s at 48000 Hz is
      // 4.8e13.
      lane.points.push_back({static_cast<std::uint64_t>(std::llround(point.seconds * rate)), point.value});
    }
    lanes.push_back(std::move(lane));
  }
  // The start values go in whole; the constructor drops those whose parameter also has a lane.
  return BlockChanges(plan.start, std::move(lanes));
}

}  // namespace tidewell_vsthost::tools
