/*
 * Builds each error page from one shared HTML skeleton, filled with a title, a heading and one
 * paragraph. The functions only return the body text and take no arguments, so a page cannot carry
 * details of the request or the failure; setting the status is up to the caller.
 */
#include "tools/marketservice/ErrorPages.h"

namespace market {

namespace {

// The three texts go into the markup unchanged, without escaping, so they must already be valid
// HTML. The callers here pass literals. The std::string around the first literal is needed for the
// + chain, as two char pointers cannot be added.
std::string ErrorPage(const char* title, const char* heading, const char* text) {
  return std::string(
             "<!doctype html public \"-//W3C//DTD HTML 4.01//EN\" "
             "\"http://www.w3.org/TR/html4/strict.dtd\">\n<html><head>\n<title>") +
         title + "</title>\n</head>\n<body>\n<h1>" + heading + "</h1>\n<p>" + text +
         "</p>\n</body></html>\n";
}

}  // namespace

std::string NotFoundPage() {
  return ErrorPage("Yahoo! - 404 Not Found", "Sorry, the page you requested was not found.",
                   "Please check the URL for proper spelling and capitalization. If you're having "
                   "trouble locating a destination on Yahoo!, try visiting the Yahoo! home page.");
}

std::string ServerErrorPage() {
  return ErrorPage("500 Internal Server Error", "Internal Server Error",
                   "The server encountered an internal error and was unable to complete your "
                   "request. Please try again later.");
}

std::string BadRequestPage() {
  return ErrorPage("400 Bad Request", "Bad Request",
                   "Your browser sent a request that this server could not understand.");
}

std::string NotImplementedPage() {
  return ErrorPage("501 Not Implemented", "Not Implemented",
                   "This server answers GET and HEAD requests only.");
}

std::string TooManyRequestsPage() {
  return ErrorPage("429 Too Many Requests", "Too Many Requests",
                   "Too many requests in a short time. Please try again later.");
}

std::string ForbiddenPage() {
  // Here the heading states the reason for the refusal, while the status words stand only in the
  // title.
  return ErrorPage("403 Forbidden", "Your Request Originates from an Undeclared Automated Tool",
                   "To allow for equitable access to all users, automated tools must declare "
                   "their traffic by updating their user agent string with a contact: a name and "
                   "an e-mail address.");
}

std::string ServiceUnavailablePage() {
  return ErrorPage("503 Service Unavailable", "Service Unavailable",
                   "The market data cannot be fetched just now. Please try again later.");
}

}  // namespace market
