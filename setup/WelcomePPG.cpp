#include "setup/HotSyncBindings.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPages.h"
#include "setup/SetupTemplates.h"

namespace setup {

CWelcomePPG::CWelcomePPG(CSetupSheet& sheet) : CSetupPage(sheet, WelcomePageTemplate()) {}

void CWelcomePPG::OnSetActive() { sheet_.SetWizardButtons(kWizardNext); }

bool CWelcomePPG::OnWizardNext() {
  SetupState& state = sheet_.State();
  // Each failure has shown its message; setup ends. The Install Aide's never fails: without it
  // the handheld file is left for the user to install.
  if (!CheckSourceFiles(state) || platform::Failed(BindConduitManager(state)) ||
      platform::Failed(BindHotSyncApi(state)) || platform::Failed(BindInstallAide(state))) {
    state.stoppedByFailure = true;
    sheet_.EndWizard();
    return false;
  }
  return true;
}

}  // namespace setup
