#include "platform/FixedText.h"
#include "setup/InstallConduit.h"
#include "setup/SetupPages.h"
#include "setup/SetupTemplates.h"

namespace setup {

CSummaryPPG::CSummaryPPG(CSetupSheet& sheet) : CSetupPage(sheet, SummaryPageTemplate()) {}

void CSummaryPPG::OnSetActive() {
  sheet_.SetWizardButtons(kWizardBack | kWizardNext);
  const SetupState& state = sheet_.State();
  const ProxyChoice& proxy = sheet_.Proxy();
  // Emptied first, so that a second visit shows the summary once.
  ui::ClearList(Window(), kSummaryList);
  platform::FixedText<308> line;
  const auto add = [&] { ui::AddListLine(Window(), kSummaryList, line.view()); };
  line.Clear();
  add();
  line.Format("HotSync Manager found at: %s", state.hotSyncDir.c_str());
  add();
  line.Clear();
  add();
  line.Format("Pellor will be installed at: %s", state.installDir.c_str());
  add();
  if (proxy.useProxy != 0) {
    line.Format("Using proxy server: %s:%d", proxy.proxyServer.c_str(), proxy.proxyPort);
  } else {
    line.Assign("No HTTP proxy server is required");
  }
  add();
}

bool CSummaryPPG::OnWizardNext() {
  ui::SetBusyCursor(true);
  // A failure has shown its message (a HotSync under way shows none); the user stays here and
  // may go back and choose again.
  const platform::HRESULT installed = InstallConduit(sheet_.State(), sheet_.Proxy());
  ui::SetBusyCursor(false);
  return !platform::Failed(installed);
}

}  // namespace setup
