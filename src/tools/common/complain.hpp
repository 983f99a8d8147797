#pragma once
// How every tidewell command reports what went wrong to the person running it.

#include <string>

namespace tidewell_vsthost::tools {

// Prints "tidewell: <message>" on standard error.
void complain(const std::string& message);

}  // namespace tidewell_vsthost::tools
