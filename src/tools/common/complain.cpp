#include "tools/common/complain.hpp"

#include <cstdio>

namespace tidewell_vsthost::tools {

void complain(const std::string& message) { std::fprintf(stderr, "tidewell: %s\n", message.c_str()); }

}  // namespace tidewell_vsthost::tools
