#include "tidewell/client/parameters.hpp"

#include <string>

#include "proto/class_id.hpp"

namespace tidewell_vsthost::client {
namespace {

Failure bad_request(std::string text) { return Failure{Failure::Kind::bad_request, std::move(text), std::nullopt}; }

}  // namespace

Result<const Parameter*> Parameters::by_id(std::uint32_t id) const {
  for (const Parameter& p : list_) {
    if (p.id == id) return &p;
  }
  return std::unexpected(bad_request("it has no parameter with id " + std::to_string(id)));
}

Result<const Parameter*> Parameters::by_title(std::string_view title) const {
  const Parameter* found = nullptr;
  for (const Parameter& p : list_) {
    if (!proto::equal_ignoring_ascii_case(p.title, title)) continue;
    if (found != nullptr) {
      return std::unexpected(bad_request("two of its parameters are titled \"" + std::string(title) + "\" (ids " +
                                         std::to_string(found->id) + " and " + std::to_string(p.id) +
                                         "): name it by its id"));
    }
    found = &p;
  }
  if (found == nullptr) return std::unexpected(bad_request("it has no parameter titled \"" + std::string(title) + "\""));
  return found;
}

}  // namespace tidewell_vsthost::client
