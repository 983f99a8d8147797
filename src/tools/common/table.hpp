#pragma once
// Tables for people: columns lined up for a terminal, whatever a plug-in put in its texts.

#include <string>
#include <vector>

namespace tidewell_vsthost::tools {

// Control characters from a plug-in's texts would break a table's lines; they become spaces.
std::string printable(std::string text);

// The rows as lines, each cell padded to its column's widest (counted as a terminal counts UTF-8:
// continuation bytes take no column), two spaces between columns, no trailing blanks.
std::string table_text(const std::vector<std::vector<std::string>>& rows);

}  // namespace tidewell_vsthost::tools
