/*
 * Cuts a list at its separators by shrinking a local view from the front, so "a::b:" gives a and
 * b.
 */
#include "proto/sandbox.hpp"

namespace tidewell_vsthost::proto {

std::vector<std::string_view> path_list(std::string_view list) {
  std::vector<std::string_view> entries;
  while (!list.empty()) {
    const std::size_t separator = list.find(LIST_SEPARATOR);
    if (const auto entry = list.substr(0, separator); !entry.empty()) entries.push_back(entry);
    if (separator == std::string_view::npos) break;
    list.remove_prefix(separator + 1);
  }
  return entries;
}

}  // namespace tidewell_vsthost::proto
