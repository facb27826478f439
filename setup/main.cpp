// setup: installs Pellor's desktop side and registers its conduit; copied into the install
// folder as Uninstall, it removes them again.
#include <cstdio>
#include <cstring>

#include "platform/RunningProgram.h"
#include "setup/SetupApp.h"

namespace {

// Answers --help, -h and --version on standard output before any setup object exists; every other
// command line, unknown options included, goes to CSetupApp, whose Run result becomes the exit
// status.
constexpr const char* kHelp =
    "usage: setup\n"
    "\n"
    "Installs Pellor's desktop side from the folder it lies in: a wizard asks for the install\n"
    "folder and the proxy, then setup copies the files, registers the conduit with the HotSync\n"
    "Manager and queues the handheld application for every HotSync user. Copied into the\n"
    "install folder as Uninstall, the same program removes the installation.\n"
    "\n"
    "Environment:\n"
    "  PALM_HOTSYNC_DIR     the HotSync installation to install into (it wins over the one\n"
    "                       'hotsync install' recorded)\n"
    "  http_proxy, HTTP_PROXY  the proxy the proxy page offers\n"
    "  PELLOR_UI            'headless' keeps the windows off any display\n"
    "  PELLOR_UI_SCRIPT     a file of window actions that plays the user (see platform/ui)\n"
    "\n"
    "Exit status: 0 when the wizard ends, canceled or done; 1 when it stopped at a failure its\n"
    "messages have shown (files missing, no HotSync Manager).\n";

}  // namespace

int main(int argc, char** argv) {
  // The count includes the program name, so an option works only alone: "setup --help" gives 2,
  // "setup --help x" gives 3 and starts setup. Testing it first also keeps strcmp from a null
  // argv[1].
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    // PELLOR_VERSION must expand to a C string, as %s reads it.
    std::printf("setup (Pellor desktop) %s\n", PELLOR_VERSION);
    return 0;
  }
  // The path comes from RunningProgramPath, not argv[0], which the caller chooses freely.
  setup::CSetupApp app(platform::RunningProgramPath());
  return app.Run();
}
