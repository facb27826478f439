#include "platform/Path.h"
#include "setup/SetupPages.h"
#include "setup/SetupTemplates.h"

namespace setup {

std::string DefaultInstallFolder(const std::string& hotSyncDir) {
  const std::string withoutSeparator =
      hotSyncDir.empty() ? hotSyncDir : hotSyncDir.substr(0, hotSyncDir.size() - 1);
  return platform::DirectoryPart(withoutSeparator) + "Pellor";
}

CLocationPPG::CLocationPPG(CSetupSheet& sheet) : CSetupPage(sheet, LocationPageTemplate()) {}

void CLocationPPG::OnSetActive() {
  sheet_.SetWizardButtons(kWizardBack | kWizardNext);
  // A box that holds text (the user came back) keeps it; an emptied one is proposed afresh.
  if (ui::GetItemText(Window(), kInstallFolderEdit).empty()) {
    ui::SetItemText(Window(), kInstallFolderEdit, DefaultInstallFolder(sheet_.State().hotSyncDir));
  }
}

bool CLocationPPG::OnWizardNext() {
  // Not examined here: the install creates the folder and refuses it when unusable. An empty box
  // stays empty, so that it is refused rather than taken for the root of the file system.
  const std::string typed = ui::GetItemText(Window(), kInstallFolderEdit);
  sheet_.State().installDir = typed.empty() ? typed : platform::WithTrailingSeparator(typed);
  return true;
}

}  // namespace setup
