// handheld: the handheld user's side of a HotSync installation. It changes the handheld's
// databases the way the handheld application does (dirty and deleted records, notes, watch
// list names) and shows them, so that HotSyncs can be tried without a device.
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>

#include "handheld/Commands.h"

namespace {

using namespace handheld;

// Goes to standard output for --help. The limits, defaults and exit statuses are written out by
// hand here, so a change to the command table or to a command's limits has to be repeated in this
// text.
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
    "      with its bars, one bar a line, prices in the record's unit, the bars' volumes in\n"
    "      hundreds of shares;\n"
    "      --last N prints only the newest N bars of each stock\n"
    "  chart SYMBOL [--weekly] [--out FILE.png] [--size WxH]\n"
    "      draw the stock's daily (or weekly) record as the handheld holds it into a PNG\n"
    "      picture (default SYMBOL.png, or SYMBOL-weekly.png, in the current folder), with\n"
    "      a legend, and the splits that the PC's split files know marked\n"
    "  chart --all [--weekly] [--out FOLDER] [--size WxH]\n"
    "      draw every stock into FOLDER (default charts, or charts-weekly), with an\n"
    "      index.html listing each stock with its picture, its newest bar and its notes; a\n"
    "      stock that cannot be drawn is listed without one, and the command fails; the\n"
    "      pictures are drawn on as many threads as the computer has cores\n"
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

// What each command takes; checked before its own values, and before the handheld is taken.
struct Command {
  const char* name;
  // Both bounds are inclusive and count the words after the command's own name.
  std::size_t minimumOperands;
  std::size_t maximumOperands;
  // Names without their dashes. An option of kCommandOptions that is not listed here is refused;
  // general ones such as user and dir are not in that table and so need no entry.
  std::initializer_list<std::string_view> options;  // of those below
  // The value returned becomes the exit status of the program.
  int (*run)(const Invocation& invocation);
};

// The options that belong to some commands, in the order a wrong one is said.
constexpr std::string_view kCommandOptions[] = {"list", "date", "weekly", "json",
                                                "last", "out",  "size",   "all"};

// A new command needs a row here, and a new command option also a place in kCommandOptions, or
// CheckShape will not refuse it where it does not belong. The chart row allows no operand because
// --all draws without a symbol; the shape check therefore lets a bare chart through to its
// command.
const Command kCommands[] = {
    {"add-stock", 1, 1, {"list", "date"}, AddStockCommand},
    {"edit-stock", 1, 1, {"list", "date"}, EditStockCommand},
    {"remove-stock", 1, 1, {}, RemoveStockCommand},
    {"note", 3, 3, {"weekly"}, NoteCommand},
    {"rename-list", 2, 2, {}, RenameListCommand},
    {"show", 0, 1, {"json", "last"}, ShowCommand},
    {"chart", 0, 1, {"weekly", "out", "size", "all"}, ChartCommand},
};

bool CheckShape(const Invocation& invocation, const Command& command, std::string& error) {
  const std::size_t operands = invocation.operands.size();
  const std::string name = command.name;
  // The number of operands is judged before the options, so a call wrong in both ways reports the
  // operands.
  if (operands < command.minimumOperands || operands > command.maximumOperands) {
    error = operands < command.minimumOperands ? "too few arguments for " + name
                                               : "too many arguments for " + name;
    return false;
  }
  // Walking the fixed table rather than the command line makes the message independent of the
  // typed order: add-stock with --size and --json names --json either way, as it stands earlier in
  // the table.
  for (const std::string_view option : kCommandOptions) {
    bool takes = false;
    for (const std::string_view own : command.options) takes = takes || own == option;
    if (invocation.line.Has(option) && !takes) {
      error = name + " does not take --" + std::string(option);
      return false;
    }
  }
  return true;
}

int Run(int argc, char** argv) {
  Invocation invocation;
  std::string error;
  if (!invocation.line.Parse(argc, argv, kOptions, platform::DashWords::kOperands, error)) {
    return UsageError(error);
  }
  // Help and version are answered before the command and the user are required, so they work
  // alone.
  if (invocation.line.Has("help")) {
    std::cout << kUsage;
    return kExitDone;
  }
  if (invocation.line.Has("version")) {
    std::cout << "handheld (Pellor desktop) " << PELLOR_VERSION << "\n";
    return kExitDone;
  }
  const std::vector<std::string>& words = invocation.line.Operands();
  if (words.empty()) return UsageError("no command given");
  const std::string* user = invocation.line.Value("user");
  // The user is demanded before the command word is looked up; an unknown command without --user
  // therefore reports the missing user.
  if (user == nullptr) return UsageError("--user NAME is required");
  invocation.user = *user;
  // Without --dir the invocation keeps its initial value.
  if (const std::string* dir = invocation.line.Value("dir")) invocation.dir = *dir;
  invocation.command = words[0];
  // The list of words is known not to be empty here, so the range after the command word is valid,
  // if perhaps empty.
  invocation.operands.assign(words.begin() + 1, words.end());

  for (const Command& command : kCommands) {
    if (invocation.command != command.name) continue;
    // The shape is checked before the command runs, so a refused call has changed nothing.
    if (!CheckShape(invocation, command, error)) return UsageError(error);
    return command.run(invocation);
  }
  return UsageError("unknown command \"" + invocation.command + "\"");
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
