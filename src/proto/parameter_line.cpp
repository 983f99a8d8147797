// The parameter line, written and read with the JSON library (texts arrive here as valid UTF-8).

#include "proto/parameter_line.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

namespace tidewell_vsthost::proto {
namespace {

using Flag = std::pair<std::string_view, bool Parameter::*>;
// Both directions share this table: parameter_line emits the set flags in this order, and
// parameter_of matches names against it, so an entry added here is written and read alike.
constexpr std::array<Flag, 7> FLAGS{{{"automate", &Parameter::can_automate},
                                     {"read_only", &Parameter::read_only},
                                     {"wraps", &Parameter::wraps},
                                     {"list", &Parameter::is_list},
                                     {"hidden", &Parameter::hidden},
                                     {"program_change", &Parameter::program_change},
                                     {"bypass", &Parameter::bypass}}};

// The take overloads share one contract: a missing key or a wrong type returns false and leaves
// `into` as it was, without throwing.
bool take(const nlohmann::json& object, const char* key, std::string& into) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return false;
  into = found->get<std::string>();
  return true;
}

// Whole numbers pass too, so a default written as 1 is read as 1.0.
bool take(const nlohmann::json& object, const char* key, double& into) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return false;
  into = found->get<double>();
  return true;
}

// Whole numbers in T's range only: a wrapped id would name another parameter.
template <std::integral T>
bool take(const nlohmann::json& object, const char* key, T& into) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return false;
  // The parser stores non-negative whole numbers as unsigned and negative ones as signed, so each
  // branch checks the range in the type that holds the value exactly. For a 32-bit unsigned id,
  // 4294967296 fails in the first branch and -1 in the second, while 1.0 is a float and was
  // refused above.
  if (found->is_number_unsigned()) {
    const auto whole = found->get<std::uint64_t>();
    if (!std::in_range<T>(whole)) return false;
    into = static_cast<T>(whole);
  } else {
    const auto whole = found->get<std::int64_t>();
    if (!std::in_range<T>(whole)) return false;
    into = static_cast<T>(whole);
  }
  return true;
}

}  // namespace

std::string parameter_line(const Parameter& p) {
  // The ordered variant keeps the keys as inserted, where plain json would sort them by name.
  nlohmann::ordered_json object{{"id", p.id},          {"title", p.title}, {"short_title", p.short_title},
                                {"units", p.units},    {"steps", p.steps}, {"default", p.default_value},
                                {"value", p.value},    {"text", p.text},   {"unit", p.unit}};
  auto flags = nlohmann::ordered_json::array();
  for (const auto& [name, field] : FLAGS) {
    if (p.*field) flags.push_back(name);
  }
  object["flags"] = std::move(flags);
  // Texts are valid UTF-8 by now; a byte that is not would become U+FFFD rather than end the list.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<Parameter> parameter_of(std::string_view line) {
  // With exceptions off, malformed text comes back as a discarded value, which the next line turns
  // into nothing.
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return std::nullopt;
  Parameter p;
  // The chain stops at the first key that fails; p may then be partly filled, but it is never
  // returned.
  const bool whole = take(object, "id", p.id) && take(object, "title", p.title) &&
                     take(object, "short_title", p.short_title) && take(object, "units", p.units) &&
                     take(object, "steps", p.steps) && take(object, "default", p.default_value) &&
                     take(object, "value", p.value) && take(object, "text", p.text) && take(object, "unit", p.unit);
  const auto flags = object.find("flags");
  if (!whole || flags == object.end() || !flags->is_array()) return std::nullopt;
  for (const auto& flag : *flags) {
    if (!flag.is_string()) return std::nullopt;
    // A name that matches no entry sets nothing, and a repeated one sets the same field again.
    for (const auto& [name, field] : FLAGS) {
      if (flag.get<std::string>() == name) p.*field = true;
    }
  }
  return p;
}

// Empty input gives an empty list, not nothing. Blank lines are skipped, and the last line may
// lack its line feed.
std::optional<std::vector<Parameter>> parameters_of(std::string_view lines) {
  std::vector<Parameter> list;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    if (!line.empty()) {
      auto parameter = parameter_of(line);
      if (!parameter) return std::nullopt;
      list.push_back(std::move(*parameter));
    }
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  return list;
}

}  // namespace tidewell_vsthost::proto
