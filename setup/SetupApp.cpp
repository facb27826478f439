#include "setup/SetupApp.h"

#include <strings.h>

#include <cstdio>

#include "platform/Path.h"
#include "setup/HotSyncBindings.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPages.h"
#include "setup/SetupSheet.h"
#include "setup/Uninstaller.h"

namespace setup {

std::string ProgramName(std::string_view programPath) {
  const std::string_view file = platform::FileNamePart(programPath);
  return std::string(file.substr(0, file.rfind('.')));
}

bool IsUninstallerName(std::string_view name) {
  return ::strcasecmp(std::string(name).c_str(), "uninstall") == 0;
}

CSetupApp::CSetupApp(std::string programPath) : programPath_(std::move(programPath)) {}

int CSetupApp::Run() {
  // Every message box is captioned with the program's own name, as its file is named.
  const std::string name = ProgramName(programPath_);
  state_.caption = name;
  BuildSourcePaths(state_, programPath_);
  // Not looked at here: each failure has shown its message, and the Welcome page binds again
  // (the uninstaller goes on without the HotSync API).
  BindConduitManager(state_);
  BindHotSyncApi(state_);
  if (IsUninstallerName(name)) {
    RunUninstaller(state_);
  } else {
    RunWizard();
  }
  ReleaseBindings(state_);
  if (!state_.stoppedByFailure) return 0;
  // The messages said what failed; without a HotSync Manager a person on a terminal also learns
  // how to make or name one.
  if (state_.hotSyncDir.empty()) {
    std::fputs(
        "setup: make a HotSync installation with 'hotsync install DIR', or name one with "
        "PALM_HOTSYNC_DIR=DIR, then run setup again.\n",
        stderr);
  }
  return 1;
}

void CSetupApp::RunWizard() {
  CSetupSheet sheet(state_);
  CWelcomePPG welcome(sheet);
  CLocationPPG location(sheet);
  CProxyServerPPG proxy(sheet);
  CSummaryPPG summary(sheet);
  CDonePPG done(sheet);
  sheet.AddPage(welcome);
  sheet.AddPage(location);
  sheet.AddPage(proxy);
  sheet.AddPage(summary);
  sheet.AddPage(done);
  sheet.DoModal();
}

}  // namespace setup
