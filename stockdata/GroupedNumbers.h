// Numbers written with thousands separators in the table cells of the fundamentals pages
// ("1,234,567", "1,234.5"): the text up to the next "<" is read piece by piece between commas.
#pragma once

#include <cstdint>

namespace stockdata {

// The grouped number at text as a 32-bit integer, held to the 32-bit range; 0 when the text
// starts with "<" or holds no digits. A leading minus sign belongs to the whole number.
std::int32_t ParseGroupedInt(const char* text);

// The same in 64 bits, for the figures that are scaled down after they are read (a position
// change of billions of shares, kept in thousands); held to the 64-bit range.
std::int64_t ParseGroupedInt64(const char* text);

// The same as a real: "1,234.5" is 1234.5.
double ParseGroupedReal(const char* text);

}  // namespace stockdata
