#pragma once
// SharedRef: the hosted Instance, held by counted reference by the main thread, the serving thread and
// every editor job in flight. No lock: the instance's fields are fixed after creation. The last
// reference tears the instance down (only when start-up fails after the instance is shared).

#include <memory>

#include "helper/instance/instance.hpp"

namespace tidewell_vsthost::helper::instance {

// std::shared_ptr's counts are atomic: references may be taken and dropped on any thread.
using SharedRef = std::shared_ptr<Instance>;

}  // namespace tidewell_vsthost::helper::instance
