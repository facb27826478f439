// Percent-encoding, the one way every part writes a byte it may not leave as it is: "%" and two
// upper-case hex digits. Each use keeps its own set of bytes that stand as they are (a file name,
// a URL query, a request line, a line of stocks.txt, a relative URL each keep different ones).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether a byte stands as it is.
using KeptByte = bool (*)(unsigned char byte);

// The text with every byte that `kept` does not keep written as %XX.
std::string PercentEncoded(std::string_view text, KeptByte kept);

// "%XX" for one byte, onto out.
void AppendPercentEncoded(std::string& out, unsigned char byte);

// The value of a hex digit of either case, or -1.
int HexDigitValue(char digit);

}  // namespace platform
