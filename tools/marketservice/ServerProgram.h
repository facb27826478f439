// What marketsim and marketbridge share as programs: the values of their options, read with the
// checks they need, and the stop on SIGTERM or SIGINT that ends their serving.
#pragma once

#include <string>
#include <string_view>

#include "platform/CommandLine.h"

namespace market {

// The usage error of an option whose value is not one it takes: "bad or missing value for
// --NAME".
std::string BadValue(std::string_view name);
// The usage error of a word that is no option (neither program takes operands).
std::string UnknownOption(std::string_view word);

enum class EmptyValue { kRefused, kAllowed };

// The value of --NAME into target when it was given; false with BadValue when it is empty and
// that is refused.
bool TextOption(const platform::CommandLine& line, std::string_view name, EmptyValue empty,
                std::string& target, std::string& error);
// The same for a whole decimal number from low to high.
bool NumberOption(const platform::CommandLine& line, std::string_view name, long low, long high,
                  long& target, std::string& error);

// A descriptor that turns readable when SIGTERM or SIGINT comes (what HttpServer::Run waits
// for); SIGPIPE is ignored from then on. -1 with the reason when no pipe can be had.
int StopDescriptorOnSignals(std::string& error);

}  // namespace market
