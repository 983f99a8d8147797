/*
 * Turns the text of an automation file into AutomationLine points, stopping at the first line that
 * is not one. parse_automation cuts off a line, strips its comment and blanks, and passes what
 * remains to point_of, which splits it at its first two commas and checks each field. The
 * parameter is kept as text here: plan_parameters later looks it up with a running effect. No
 * state outlives a call.
 */
#include "tools/render/automation_file.hpp"

#include <cmath>

#include "tools/render/decimal.hpp"

namespace tidewell_vsthost::tools {
namespace {

// Later than any render; keeps seconds × rate far inside what a sample position holds.
constexpr double LATEST_SECONDS = 1e9;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The line without its comment: from a '#' on, unless that '#' and a digit open the parameter field (#ID).
std::string_view without_comment(std::string_view line) {
  // In "1, #1, 0.25n # soft" the first '#' follows one comma with only a blank between and has a
  // digit behind it, so it stays; the second comes after two commas and cuts the line.
  std::size_t commas = 0;
  bool field_started = false;  // a character other than a blank has come since the last comma
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const bool names_id = commas == 1 && !field_started && i + 1 < line.size() && is_digit(line[i + 1]);
    if (c == ',') {
      ++commas;
      field_started = false;
    } else if (c == '#' && !names_id) {
      return line.substr(0, i);
    } else if (c != ' ' && c != '\t') {
      field_started = true;
    }
  }
  return line;
}

std::expected<double, std::string> seconds_of(std::string_view field) {
  const std::optional<double> read = decimal_number(field);
  const double seconds = read.value_or(0.0);
  // Zero stands in when nothing was read, so the test of `read` has to come first.
  if (!read || !std::isfinite(seconds)) {
    return std::unexpected("\"" + std::string(field) + "\" is not a time in seconds");
  }
  if (seconds < 0.0) return std::unexpected(std::string(field) + " is before the start (times count from 0 seconds)");
  if (seconds > LATEST_SECONDS) return std::unexpected(std::string(field) + " seconds is too late for any render");
  return seconds;
}

// One line that is not blank: its point, or why it is not one.
std::expected<AutomationLine, std::string> point_of(std::string_view line) {
  const auto first = line.find(',');
  // With no first comma the search must not go on: npos + 1 wraps to 0 and would search the line
  // from its beginning.
  const auto second = first == std::string_view::npos ? first : line.find(',', first + 1);
  if (second == std::string_view::npos) return std::unexpected("expected three fields: seconds, parameter, value");
  const std::string_view time = trimmed(line.substr(0, first));
  const std::string_view parameter = trimmed(line.substr(first + 1, second - first - 1));
  // Only the first two commas separate fields, so a value may hold commas itself.
  const std::string_view value = trimmed(line.substr(second + 1));
  if (time.empty()) return std::unexpected("the time is missing");
  if (parameter.empty()) return std::unexpected("the parameter is missing");
  if (value.empty()) return std::unexpected("the value is missing");

  const auto seconds = seconds_of(time);
  if (!seconds) return std::unexpected(seconds.error());
  auto written = written_value(value);
  if (!written) return std::unexpected(written.error());
  // The 0 is a placeholder: parse_automation, which counts the lines, fills in the number.
  return AutomationLine{0, *seconds, std::string(parameter), std::move(*written)};
}

}  // namespace

std::expected<std::vector<AutomationLine>, std::string> parse_automation(std::string_view text, const std::string& name) {
  std::vector<AutomationLine> points;
  std::size_t number = 0;
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so messages give the line number an
    // editor shows.
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trimmed(without_comment(line));
    if (line.empty()) continue;
    auto point = point_of(line);
    if (!point) return std::unexpected(name + ":" + std::to_string(number) + ": " + point.error());
    point->line = number;
    points.push_back(std::move(*point));
  }
  return points;
}

}  // namespace tidewell_vsthost::tools
