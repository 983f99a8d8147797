#pragma once
// How a person writes a parameter's value on the command line and in automation files: the plug-in's
// own text ("-6 dB", "Hall", "On") or a normalized number with a trailing n ("0.25n").

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell_vsthost::tools {

// WrittenValue: a value as written, before the plug-in has read it. A plain value.
struct WrittenValue {
  std::optional<double> normalized;  // written as "0.25n": used as it is
  std::string text;                  // as written, without surrounding blanks

  friend bool operator==(const WrittenValue&, const WrittenValue&) = default;
};

// Text ending in n that starts as a number does (a digit, a sign or a point) is a normalized value
// and must be a number from 0 to 1 followed by n; anything else is left for the plug-in to read ("On").
// The reason when it is empty, or a normalized value is malformed or outside 0..1.
std::expected<WrittenValue, std::string> written_value(std::string_view text);

// The text without the blanks (spaces, tabs) around it.
std::string_view trimmed(std::string_view text) noexcept;

}  // namespace tidewell_vsthost::tools
