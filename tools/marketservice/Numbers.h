// Whole decimal numbers as the query values, the data file and the rules file write them.
#pragma once

#include <string_view>

namespace market {

// A whole decimal number within [low, high].
bool ParseNumber(std::string_view text, long low, long high, long* value);

}  // namespace market
