#pragma once
// Parameter: one parameter of an effect's controller as a parent sees it: what a parameter line
// carries. A value type; lists of them keep the controller's order. Texts are valid UTF-8.
// Self-contained, because the client library installs it for parents.

#include <cstdint>
#include <string>

namespace tidewell_vsthost {

struct Parameter {
  std::uint32_t id = 0;
  std::string title;
  std::string short_title;
  std::string units;
  std::int32_t steps = 0;      // 0: continuous; n: n + 1 values, normalized evenly over 0..1
  double default_value = 0;    // normalized
  double value = 0;            // normalized, when the list was made
  std::string text;            // the plug-in's own text of `value`
  std::int32_t unit = 0;       // the unit (group) it belongs to; 0 is the root
  bool can_automate = false;
  bool read_only = false;      // an output: meters and readouts the plug-in reports
  bool wraps = false;
  bool is_list = false;
  bool hidden = false;
  bool program_change = false;
  bool bypass = false;

  friend bool operator==(const Parameter&, const Parameter&) = default;
};

}  // namespace tidewell_vsthost
