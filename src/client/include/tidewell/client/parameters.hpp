#pragma once
// An effect's parameters as a helper listed them, found by id or by title.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tidewell/proto/parameter.hpp"
#include "tidewell/proto/point.hpp"
#include "tidewell/client/failure.hpp"

namespace tidewell_vsthost::client {

using Parameter = tidewell_vsthost::Parameter;
// A parameter change sent with a block, and an output parameter's value that comes back with it.
using Point = proto::Point;
using OutputValue = proto::OutputValue;

// Parameters: the list in the controller's order. A plain value owned by the caller.
class Parameters {
 public:
  Parameters() = default;
  explicit Parameters(std::vector<Parameter> list) : list_(std::move(list)) {}

  const std::vector<Parameter>& all() const noexcept { return list_; }
  bool empty() const noexcept { return list_.empty(); }
  std::size_t size() const noexcept { return list_.size(); }

  // The parameter with that id; a bad_request failure naming the id when there is none.
  Result<const Parameter*> by_id(std::uint32_t id) const;
  // The one parameter with that title, in any letter case (ASCII letters); a bad_request failure when
  // none has it, or when two do (naming both ids: use the id then).
  Result<const Parameter*> by_title(std::string_view title) const;

 private:
  std::vector<Parameter> list_;
};

}  // namespace tidewell_vsthost::client
