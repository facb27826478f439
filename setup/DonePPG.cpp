#include "setup/SetupPages.h"
#include "setup/SetupTemplates.h"

namespace setup {

CDonePPG::CDonePPG(CSetupSheet& sheet) : CSetupPage(sheet, DonePageTemplate()) {}

void CDonePPG::OnSetActive() {
  sheet_.SetFinishText("Done");
  sheet_.SetWizardButtons(kWizardFinish);
  // Installed: there is nothing left to cancel.
  sheet_.EnableCancel(false);
}

}  // namespace setup
