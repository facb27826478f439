/*
 * Turns typed text into checked values and gives work on a handheld's folder one way to end: a
 * message on standard error with a failure status, or flushed output with kExitDone. OnHandheld
 * opens the handheld first, hands its folder to the callback, and passes the callback's error text
 * to Failure.
 */
#include "handheld/CommandLine.h"

#include <iostream>

#include "handheld/HandheldUser.h"
#include "handheld/StockRecords.h"
#include "platform/HandheldText.h"
#include "platform/WholeNumber.h"

namespace handheld {

int UsageError(const std::string& message) { return platform::UsageError("handheld", message); }

int Failure(const std::string& message) {
  std::cerr << "handheld: " << message << "\n";
  return kExitFailed;
}

// Leaves list untouched when the text is refused, so the caller's earlier value survives.
bool ParseList(const std::string& text, int& list) {
  const std::optional<std::uint64_t> number =
      platform::ParseWholeNumber(text, 0, kWatchListCount - 1);
  if (number) list = static_cast<int>(*number);
  return number.has_value();
}

std::string BadList(const std::string& text) {
  return "bad watch list number \"" + text + "\": a list is 0 to 15";
}

std::string BadDate(const std::string& text) {
  return "bad date \"" + text + "\": give a day as YYYY-MM-DD, from 1905 to 2031";
}

bool HandheldSymbol(const std::string& typed, std::string& symbol, std::string& error) {
  // What a person types is UTF-8; the handheld holds its own character set, a byte a character.
  if (!platform::HandheldFromUtf8(typed, symbol, error)) {
    error = "symbol: " + error;
    return false;
  }
  return IsValidSymbol(symbol, error);
}

int OnHandheld(const Invocation& invocation,
               const std::function<bool(const std::string& folder, std::string& error)>& run) {
  HandheldUser handheld;
  std::string error;
  if (!handheld.Open(invocation.dir ? invocation.dir->c_str() : nullptr, invocation.user, error))
    return Failure(error);
  if (!run(handheld.HandheldFolder(), error)) return Failure(error);
  // Output is buffered, so a write error may show only at the flush; testing the stream afterwards
  // keeps a full disk from passing as success.
  std::cout.flush();
  return std::cout.good() ? kExitDone : Failure("cannot write the output");
}

}  // namespace handheld
