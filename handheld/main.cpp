// handheld: the handheld user's side of a HotSync installation. It changes the handheld's
// databases the way the handheld application does (dirty and deleted records, notes, watch
// list names) and shows them, so that HotSyncs can be tried without a device.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handheld/ChartCommand.h"
#include "handheld/EditCommands.h"
#include "handheld/HandheldDate.h"
#include "handheld/HandheldUser.h"
#include "handheld/ShowCommand.h"
#include "handheld/StockRecords.h"
#include "palm/pdb/PdbFile.h"
#include "platform/HandheldText.h"
#include "stockdata/StockNote.h"
#include "stockdata/WatchListBlock.h"

namespace {

using namespace handheld;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: handheld [--dir DIR] --user NAME COMMAND ...\n"
    "Changes and shows the handheld of a HotSync user as the handheld application would; the\n"
    "conduit picks the changes up at the next HotSync.\n"
    "\n"
    "Commands:\n"
    "  add-stock SYMBOL [--list N] [--date YYYY-MM-DD]\n"
    "      add a stock (at most 15 characters) to watch list N (0-15, default 0)\n"
    "  edit-stock SYMBOL [--list N] [--date YYYY-MM-DD]\n"
    "      move a stock to another watch list and/or change the date it was added\n"
    "  remove-stock SYMBOL\n"
    "      delete a stock from the handheld\n"
    "  note SYMBOL YYYY-MM-DD TEXT [--weekly]\n"
    "      add a note on the stock's daily (or weekly) bar of that date; at most 249\n"
    "      characters, \"\\n\" in TEXT ends a line\n"
    "  rename-list N NAME\n"
    "      rename watch list N (0-15) to NAME (at most 15 characters)\n"
    "  show [DATABASE] [--json] [--last N]\n"
    "      print every database of the handheld (or one), or one JSON document; each stock\n"
    "      with its bars, one bar a line, prices in the record's unit, volumes in hundreds;\n"
    "      --last N prints only the newest N bars of each stock\n"
    "  chart SYMBOL [--weekly] [--out FILE.png] [--size WxH]\n"
    "      draw the stock's daily (or weekly) record as the handheld holds it into a PNG\n"
    "      picture (default SYMBOL.png, or SYMBOL-weekly.png, in the current folder)\n"
    "  chart --all [--weekly] [--out FOLDER] [--size WxH]\n"
    "      draw every stock into FOLDER (default charts, or charts-weekly), with an\n"
    "      index.html listing each stock with its picture and its newest bar; a stock that\n"
    "      cannot be drawn is listed without one, and the command fails\n"
    "      --size is 240x180 to 4096x4096, 800x600 by default\n"
    "\n"
    "Options:\n"
    "  --dir DIR    the HotSync installation; else $PALM_HOTSYNC_DIR, else the one that\n"
    "               'hotsync install' recorded\n"
    "  --user NAME  the HotSync user whose handheld it is\n"
    "  --help       show this text\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (the handheld is left as it was),\n"
    "2 bad arguments.\n";

struct Arguments {
  std::optional<std::string> dir;
  std::optional<std::string> user;
  std::optional<std::string> list;
  std::optional<std::string> date;
  std::optional<std::string> out;
  std::optional<std::string> size;
  std::optional<std::string> last;
  bool weekly = false;
  bool json = false;
  bool all = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> positional;
};

// The text as typed on the command line: "\n" is a line feed and "\\" one backslash.
std::string UnescapeNoteText(std::string_view typed) {
  std::string text;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == '\\' && i + 1 < typed.size()) {
      if (typed[i + 1] == 'n') {
        text += '\n';
        ++i;
        continue;
      }
      if (typed[i + 1] == '\\') {
        text += '\\';
        ++i;
        continue;
      }
    }
    text += typed[i];
  }
  return text;
}

int UsageError(const std::string& message) {
  std::cerr << "handheld: " << message << "\nTry 'handheld --help'.\n";
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::cerr << "handheld: " << message << "\n";
  return kExitFailed;
}

bool ParseArguments(int argc, char** argv, Arguments& arguments, std::string& error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      arguments.positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      arguments.help = true;
      continue;
    }
    if (arg == "--version") {
      arguments.version = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      // "-5% on the day" is a note, not an option.
      arguments.positional.emplace_back(arg);
      continue;
    }
    std::string_view name = arg.substr(2);
    std::optional<std::string> inlineValue;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    bool* flag = nullptr;
    if (name == "weekly") flag = &arguments.weekly;
    if (name == "json") flag = &arguments.json;
    if (name == "all") flag = &arguments.all;
    if (flag != nullptr) {
      if (inlineValue) {
        error = "--" + std::string(name) + " takes no value";
        return false;
      }
      *flag = true;
      continue;
    }
    std::optional<std::string>* target = nullptr;
    if (name == "dir") target = &arguments.dir;
    if (name == "user") target = &arguments.user;
    if (name == "list") target = &arguments.list;
    if (name == "date") target = &arguments.date;
    if (name == "out") target = &arguments.out;
    if (name == "size") target = &arguments.size;
    if (name == "last") target = &arguments.last;
    if (target == nullptr) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    if (inlineValue) {
      *target = *inlineValue;
    } else if (i + 1 < argc) {
      *target = argv[++i];
    } else {
      error = "--" + std::string(name) + " needs a value";
      return false;
    }
  }
  return true;
}

bool ParseList(const std::string& text, int& list) {
  if (text.empty() || text.size() > 2) return false;
  list = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    list = list * 10 + (c - '0');
  }
  return list < kWatchListCount;
}

std::string BadList(const std::string& text) {
  return "bad watch list number \"" + text + "\": a list is 0 to 15";
}

std::string BadDate(const std::string& text) {
  return "bad date \"" + text + "\": give a day as YYYY-MM-DD, from 1905 to 2031";
}

// What each command takes; checked before the handheld is touched.
struct CommandShape {
  const char* name;
  std::size_t minimumOperands;
  std::size_t maximumOperands;
  bool takesList;
  bool takesDate;
  bool takesWeekly;
  bool takesJson;
  bool takesPicture;  // --out, --size and --all
};

constexpr CommandShape kCommands[] = {
    {"add-stock", 1, 1, true, true, false, false, false},
    {"edit-stock", 1, 1, true, true, false, false, false},
    {"remove-stock", 1, 1, false, false, false, false, false},
    {"note", 3, 3, false, false, true, false, false},
    {"rename-list", 2, 2, false, false, false, false, false},
    {"show", 0, 1, false, false, false, true, false},
    {"chart", 0, 1, false, false, true, false, true},
};

bool CheckShape(const Arguments& arguments, const CommandShape& shape, std::string& error) {
  const std::size_t operands = arguments.positional.size() - 1;
  const std::string command = shape.name;
  if (operands < shape.minimumOperands || operands > shape.maximumOperands) {
    error = operands < shape.minimumOperands ? "too few arguments for " + command
                                             : "too many arguments for " + command;
    return false;
  }
  const std::pair<bool, const char*> unexpected[] = {
      {arguments.list && !shape.takesList, "--list"},
      {arguments.date && !shape.takesDate, "--date"},
      {arguments.weekly && !shape.takesWeekly, "--weekly"},
      {arguments.json && !shape.takesJson, "--json"},
      {arguments.last && !shape.takesJson, "--last"},
      {arguments.out && !shape.takesPicture, "--out"},
      {arguments.size && !shape.takesPicture, "--size"},
      {arguments.all && !shape.takesPicture, "--all"},
  };
  for (const auto& [given, option] : unexpected) {
    if (given) {
      error = command + " does not take " + option;
      return false;
    }
  }
  return true;
}

int Run(int argc, char** argv) {
  Arguments arguments;
  std::string error;
  if (!ParseArguments(argc, argv, arguments, error)) return UsageError(error);
  if (arguments.help) {
    std::cout << kUsage;
    return 0;
  }
  if (arguments.version) {
    std::cout << "handheld (Pellor desktop) " << PELLOR_VERSION << "\n";
    return 0;
  }
  if (arguments.positional.empty()) return UsageError("no command given");
  if (!arguments.user) return UsageError("--user NAME is required");

  const std::string& command = arguments.positional[0];
  const CommandShape* shape = nullptr;
  for (const CommandShape& candidate : kCommands) {
    if (command == candidate.name) shape = &candidate;
  }
  if (shape == nullptr) return UsageError("unknown command \"" + command + "\"");
  if (!CheckShape(arguments, *shape, error)) return UsageError(error);

  // Every value is checked before the handheld is taken.
  StockChange change;
  if (arguments.list) {
    int list = 0;
    if (!ParseList(*arguments.list, list)) return UsageError(BadList(*arguments.list));
    change.list = list;
  }
  if (arguments.date) {
    uint16_t date = 0;
    if (!ParseDate(*arguments.date, date)) return UsageError(BadDate(*arguments.date));
    change.date = date;
  }
  const std::vector<std::string>& operands = arguments.positional;
  std::string symbol;
  // What a person types is UTF-8; the handheld holds its own character set, a byte a character.
  if (command != "show" && command != "rename-list" && operands.size() > 1) {
    if (!platform::HandheldFromUtf8(operands[1], symbol, error))
      return UsageError("symbol: " + error);
    if (!IsValidSymbol(symbol, error)) return UsageError(error);
  }
  if (command == "edit-stock" && !change.list && !change.date) {
    return UsageError("edit-stock needs --list N or --date YYYY-MM-DD");
  }
  stockdata::StockNote note;
  if (command == "note") {
    uint16_t date = 0;
    if (!ParseDate(operands[2], date)) return UsageError(BadDate(operands[2]));
    std::string text;
    if (!platform::HandheldFromUtf8(UnescapeNoteText(operands[3]), text, error)) {
      return UsageError("note: " + error);
    }
    if (text.size() > stockdata::kMaxNoteText) {
      return UsageError("a note holds at most 249 characters; this one has " +
                        std::to_string(text.size()));
    }
    note.SetDate(date);
    note.SetText(text);
    note.SetFlags(stockdata::kNoteValid | (arguments.weekly ? stockdata::kNoteWeekly : 0));
  }
  int list = 0;
  std::string listName;
  if (command == "rename-list") {
    if (!ParseList(operands[1], list)) return UsageError(BadList(operands[1]));
    if (!platform::HandheldFromUtf8(operands[2], listName, error)) {
      return UsageError("watch list name: " + error);
    }
    if (listName.size() > stockdata::kMaxWatchListName) {
      return UsageError("the watch list name \"" + operands[2] + "\" is longer than 15 characters");
    }
    // As on the handheld's own keyboard; a line feed would also split the PC's list of names.
    for (const unsigned char c : listName) {
      if (c < 0x20 || c == 0x7F)
        return UsageError("a watch list name cannot hold control characters");
    }
  }
  ShowOptions showOptions;
  showOptions.json = arguments.json;
  if (arguments.last) {
    const std::string& text = *arguments.last;
    std::size_t parsed = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (failure != std::errc() || end != text.data() + text.size() || parsed == 0) {
      return UsageError("bad number of bars \"" + text + "\": give a count of 1 or more");
    }
    if (arguments.json) return UsageError("--last is for the text form; JSON has every bar");
    showOptions.lastBars = parsed;
  }
  if (command == "show" && operands.size() > 1) {
    const std::string& name = operands[1];
    if (name.empty() || name.size() >= palm::kDatabaseNameSize || name[0] == '.' ||
        name.find('/') != std::string::npos) {
      return UsageError("\"" + name + "\" is not a database name");
    }
    showOptions.database = name;
  }

  ChartOptions chartOptions;
  if (command == "chart") {
    if (arguments.all == (operands.size() > 1)) {
      return UsageError(arguments.all ? "chart takes a SYMBOL or --all, not both"
                                      : "chart needs a SYMBOL or --all");
    }
    chartOptions.symbol = symbol;
    chartOptions.all = arguments.all;
    chartOptions.weekly = arguments.weekly;
    if (arguments.out && arguments.out->empty()) return UsageError("--out needs a name");
    chartOptions.out = arguments.out;
    if (arguments.size &&
        !ParseChartSize(*arguments.size, chartOptions.width, chartOptions.height)) {
      return UsageError("bad size \"" + *arguments.size +
                        "\": give WIDTHxHEIGHT, from 240x180 to 4096x4096");
    }
  }

  HandheldUser handheld;
  if (!handheld.Open(arguments.dir ? arguments.dir->c_str() : nullptr, *arguments.user, error)) {
    return Failure(error);
  }
  const std::string& folder = handheld.HandheldFolder();
  bool done = false;
  if (command == "add-stock") {
    done = AddStock(folder, symbol, change, std::cout, error);
  } else if (command == "edit-stock") {
    done = EditStock(folder, symbol, change, std::cout, error);
  } else if (command == "remove-stock") {
    done = RemoveStock(folder, symbol, std::cout, error);
  } else if (command == "note") {
    done = AddNote(folder, symbol, note, std::cout, error);
  } else if (command == "rename-list") {
    done = RenameList(folder, list, listName, std::cout, error);
  } else if (command == "chart") {
    done = Chart(*arguments.user, folder, chartOptions, std::cout, std::cerr, error);
  } else {
    done = Show(*arguments.user, folder, showOptions, std::cout, error);
  }
  if (!done) return Failure(error);
  std::cout.flush();
  return std::cout.good() ? 0 : Failure("cannot write the output");
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
