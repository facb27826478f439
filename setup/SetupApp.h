// setup's start: the source files beside the running program, the Conduit Manager and HotSync
// API bound, then, by the program's own name, the uninstaller ("Uninstall", in any case, with any
// extension) or the wizard. The libraries are released when either ends.
#pragma once

#include <string>
#include <string_view>

#include "setup/SetupState.h"

namespace setup {

// The program's name: the file name of its path without its extension.
std::string ProgramName(std::string_view programPath);
bool IsUninstallerName(std::string_view name);
// The caption of the program's message boxes: its name as a title, with a capital first letter
// ("setup" shows as "Setup"; "Uninstall" as it is).
std::string MessageCaption(std::string_view programName);

class CSetupApp {
 public:
  // programPath: the running program's full path (the tests name a setup folder of their own).
  explicit CSetupApp(std::string programPath);

  // The whole program; its exit status carries no meaning and is 0.
  int Run();

  SetupState& State() { return state_; }

 private:
  void RunWizard();

  std::string programPath_;
  SetupState state_;
};

}  // namespace setup
