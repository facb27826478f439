// kestrun: the Pellor HotSync Accelerator.
#include <cstdio>
#include <string>
#include <vector>

#include "accelerator/AcceleratorApp.h"

namespace {

// Printed with fputs, which adds no newline, so the text brings its own last one.
// KestrunProgramTest looks for the usage line, two of the variable names and "Exit status:" in it.
constexpr const char* kHelp =
    "usage: kestrun [/DownloadAndExit]\n"
    "\n"
    "The Pellor HotSync Accelerator: it downloads every HotSync user's price tables, splits and\n"
    "fundamentals into the shared cache once a day at the time set in its window, so that the\n"
    "next HotSync only uploads. Without arguments it shows its window (headless on a terminal:\n"
    "its status lines); /DownloadAndExit (in any case) downloads at once, retries up to three\n"
    "times 15 minutes apart, and ends.\n"
    "\n"
    "Environment:\n"
    "  PALM_HOTSYNC_DIR   the HotSync installation, when the program's folder holds none\n"
    "  PELLOR_UI          'headless' keeps the window off any display\n"
    "  PELLOR_UI_SCRIPT   a file of window actions that plays the user (see platform/ui)\n"
    "\n"
    "Exit status: 0 when it ends; 1 when it cannot start (the HotSync Manager's libraries or the\n"
    "cache folder are missing).\n";

}  // namespace

int main(int argc, char** argv) {
  // The program's name is left out, so a plain start gives an empty list.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The size is tested first, so an empty list is never indexed. With a second argument, as in
  // "--help now", the whole list goes to Run instead.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("kestrun (Pellor desktop) %s\n", PELLOR_VERSION);
    return 0;
  }
  // Built only after the two informational answers, which therefore work without a HotSync
  // installation.
  kestrun::AcceleratorApp app;
  // Run's result becomes the exit status described in kHelp.
  return app.Run(arguments);
}
