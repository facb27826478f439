// Whole decimal numbers as the query values, the data file and the rules file write them.
#pragma once

#include <string_view>

namespace market {

// A whole decimal number within [low, high], low at least 0: digits only, as platform's
// whole-number parser reads them.
bool ParseNumber(std::string_view text, long low, long high, long* value);

}  // namespace market
