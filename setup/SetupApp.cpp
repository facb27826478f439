#include "setup/SetupApp.h"

#include <strings.h>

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

std::string MessageCaption(std::string_view programName) {
  std::string caption(programName);
  if (!caption.empty() && caption[0] >= 'a' && caption[0] <= 'z') caption[0] -= 'a' - 'A';
  return caption;
}

bool IsUninstallerName(std::string_view name) {
  return ::strcasecmp(std::string(name).c_str(), "uninstall") == 0;
}

CSetupApp::CSetupApp(std::string programPath) : programPath_(std::move(programPath)) {}

int CSetupApp::Run() {
  const std::string name = ProgramName(programPath_);
  state_.caption = MessageCaption(name);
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
  return 0;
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
