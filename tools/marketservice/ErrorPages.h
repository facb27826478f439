// The pages sent with an error status.
#pragma once

#include <string>

namespace market {

// The not-found page of the quote service: no price table in it.
std::string NotFoundPage();
std::string ServerErrorPage();
std::string BadRequestPage();
std::string NotImplementedPage();
std::string TooManyRequestsPage();
// The SEC's refusal of a client that does not name a contact in its User-Agent.
std::string ForbiddenPage();
// The market data cannot be had from where they come from just now.
std::string ServiceUnavailablePage();

}  // namespace market
