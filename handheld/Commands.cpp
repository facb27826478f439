/*
 * Turns the operands and options of each command into checked, converted values, then hands them
 * to the function that does the work. A bad value ends in UsageError before OnHandheld is called,
 * so a typing mistake never opens the handheld. The work itself runs in a lambda that OnHandheld
 * calls with the folder; the lambda captures the checked values by reference, which holds because
 * OnHandheld runs it before the command returns. Operands that a command requires are read by
 * position, so their count must be checked before the call.
 */
#include "handheld/Commands.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "handheld/ChartCommand.h"
#include "handheld/EditCommands.h"
#include "handheld/HandheldDate.h"
#include "handheld/ShowCommand.h"
#include "handheld/StockRecords.h"
#include "palm/pdb/PdbFile.h"
#include "platform/HandheldText.h"
#include "platform/WholeNumber.h"
#include "stockdata/StockNote.h"
#include "stockdata/WatchListBlock.h"

namespace handheld {

namespace {

// --list and --date of add-stock and edit-stock; false with the usage error's message.
bool ReadStockChange(const Invocation& invocation, StockChange& change, std::string& error) {
  // An option that was not given leaves its field of change empty, which is how AddStock picks a
  // default and EditStock keeps the old value. The list is checked first, so its message wins when
  // both are bad.
  if (const std::string* text = invocation.line.Value("list")) {
    int list = 0;
    if (!ParseList(*text, list)) {
      error = BadList(*text);
      return false;
    }
    change.list = list;
  }
  if (const std::string* text = invocation.line.Value("date")) {
    uint16_t date = 0;
    if (!ParseDate(*text, date)) {
      error = BadDate(*text);
      return false;
    }
    change.date = date;
  }
  return true;
}

// The text as typed on the command line: "\n" is a line feed and "\\" one backslash.
std::string UnescapeNoteText(std::string_view typed) {
  std::string text;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // A backslash followed by anything else, or standing last, is kept as typed: a\tb stays four
    // characters, while a\nb becomes three with a line feed in the middle.
    if (typed[i] == '\\' && i + 1 < typed.size() && (typed[i + 1] == 'n' || typed[i + 1] == '\\')) {
      text += typed[i + 1] == 'n' ? '\n' : '\\';
      // Steps over the second character of the pair. Without this, a typed \\n would give a
      // backslash and then have its second backslash read again as the start of a line feed; as it
      // is, the result is one backslash and the letter n.
      ++i;
      continue;
    }
    text += typed[i];
  }
  return text;
}

}  // namespace

int AddStockCommand(const Invocation& invocation) {
  StockChange change;
  std::string symbol;
  std::string error;
  if (!ReadStockChange(invocation, change, error) ||
      !HandheldSymbol(invocation.operands[0], symbol, error)) {
    return UsageError(error);
  }
  return OnHandheld(invocation, [&](const std::string& folder, std::string& failure) {
    return AddStock(folder, symbol, change, std::cout, failure);
  });
}

int EditStockCommand(const Invocation& invocation) {
  StockChange change;
  std::string symbol;
  std::string error;
  if (!ReadStockChange(invocation, change, error) ||
      !HandheldSymbol(invocation.operands[0], symbol, error)) {
    return UsageError(error);
  }
  // Checked only after both values have parsed, so a mistyped date is reported as such. Without
  // either option there would be nothing to change, yet the record would still be marked dirty.
  if (!change.list && !change.date) {
    return UsageError("edit-stock needs --list N or --date YYYY-MM-DD");
  }
  return OnHandheld(invocation, [&](const std::string& folder, std::string& failure) {
    return EditStock(folder, symbol, change, std::cout, failure);
  });
}

int RemoveStockCommand(const Invocation& invocation) {
  std::string symbol;
  std::string error;
  if (!HandheldSymbol(invocation.operands[0], symbol, error)) return UsageError(error);
  return OnHandheld(invocation, [&](const std::string& folder, std::string& failure) {
    return RemoveStock(folder, symbol, std::cout, failure);
  });
}

int NoteCommand(const Invocation& invocation) {
  const std::vector<std::string>& operands = invocation.operands;
  std::string symbol;
  std::string error;
  if (!HandheldSymbol(operands[0], symbol, error)) return UsageError(error);
  uint16_t date = 0;
  if (!ParseDate(operands[1], date)) return UsageError(BadDate(operands[1]));
  std::string text;
  // Escapes are resolved before the conversion, so the length check below counts what will be
  // stored: \n counts as one character, and so does a letter that takes two bytes in UTF-8.
  if (!platform::HandheldFromUtf8(UnescapeNoteText(operands[2]), text, error)) {
    return UsageError("note: " + error);
  }
  if (text.size() > stockdata::kMaxNoteText) {
    return UsageError("a note holds at most 249 characters; this one has " +
                      std::to_string(text.size()));
  }
  stockdata::StockNote note;
  note.SetDate(date);
  note.SetText(text);
  // Replaces the whole flag set: the valid bit is on for both kinds of note, and --weekly adds its
  // own bit to it.
  note.SetFlags(stockdata::kNoteValid |
                (invocation.line.Has("weekly") ? stockdata::kNoteWeekly : 0));
  return OnHandheld(invocation, [&](const std::string& folder, std::string& failure) {
    return AddNote(folder, symbol, note, std::cout, failure);
  });
}

int RenameListCommand(const Invocation& invocation) {
  const std::vector<std::string>& operands = invocation.operands;
  int list = 0;
  if (!ParseList(operands[0], list)) return UsageError(BadList(operands[0]));
  std::string name;
  std::string error;
  if (!platform::HandheldFromUtf8(operands[1], name, error)) {
    return UsageError("watch list name: " + error);
  }
  // Measured after the conversion, in bytes of the handheld's character set, while the message
  // quotes the name as it was typed.
  if (name.size() > stockdata::kMaxWatchListName) {
    return UsageError("the watch list name \"" + operands[1] + "\" is longer than 15 characters");
  }
  // As on the handheld's own keyboard; a line feed would also split the PC's list of names.
  for (const unsigned char c : name) {
    // The loop variable is unsigned so that accented letters, whose bytes are 0x80 and above, do
    // not turn negative on platforms with a signed char and fall below 0x20.
    if (c < 0x20 || c == 0x7F)
      return UsageError("a watch list name cannot hold control characters");
  }
  return OnHandheld(invocation, [&](const std::string& folder, std::string& failure) {
    return RenameList(folder, list, name, std::cout, failure);
  });
}

int ShowCommand(const Invocation& invocation) {
  ShowOptions options;
  options.json = invocation.line.Has("json");
  if (const std::string* text = invocation.line.Value("last")) {
    // The lower bound of 1 refuses "0", and the upper bound of SIZE_MAX makes the cast to
    // std::size_t below lossless.
    const std::optional<std::uint64_t> bars = platform::ParseWholeNumber(*text, 1, SIZE_MAX);
    if (!bars) return UsageError("bad number of bars \"" + *text + "\": give a count of 1 or more");
    if (options.json) return UsageError("--last is for the text form; JSON has every bar");
    options.lastBars = static_cast<std::size_t>(*bars);
  }
  if (!invocation.operands.empty()) {
    const std::string& name = invocation.operands[0];
    // The name must stand for one file directly in the handheld's folder, so a slash is refused. A
    // leading dot is refused too, matching ListDatabases, which skips such files.
    if (name.empty() || name.size() >= palm::kDatabaseNameSize || name[0] == '.' ||
        name.find('/') != std::string::npos) {
      return UsageError("\"" + name + "\" is not a database name");
    }
    options.database = name;
  }
  return OnHandheld(invocation, [&](const std::string& folder, std::string& failure) {
    return Show(invocation.user, folder, options, std::cout, failure);
  });
}

int ChartCommand(const Invocation& invocation) {
  ChartOptions options;
  std::string error;
  if (!invocation.operands.empty() &&
      !HandheldSymbol(invocation.operands[0], options.symbol, error)) {
    return UsageError(error);
  }
  options.all = invocation.line.Has("all");
  // The two sides are equal in just the two wrong cases: --all together with a symbol (true and
  // true), and neither of them (false and false). The value of options.all then tells which
  // message fits.
  if (options.all == !invocation.operands.empty()) {
    return UsageError(options.all ? "chart takes a SYMBOL or --all, not both"
                                  : "chart needs a SYMBOL or --all");
  }
  options.weekly = invocation.line.Has("weekly");
  if (const std::string* out = invocation.line.Value("out")) {
    if (out->empty()) return UsageError("--out needs a name");
    options.out = *out;
  }
  // A null size means that --size was not given, and the width and height keep the defaults of
  // ChartOptions.
  if (const std::string* size = invocation.line.Value("size");
      size != nullptr && !ParseChartSize(*size, options.width, options.height)) {
    return UsageError("bad size \"" + *size + "\": give WIDTHxHEIGHT, from 240x180 to 4096x4096");
  }
  return OnHandheld(invocation, [&](const std::string& folder, std::string& failure) {
    return Chart(invocation.user, folder, options, std::cout, std::cerr, failure);
  });
}

}  // namespace handheld
