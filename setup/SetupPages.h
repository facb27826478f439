// The wizard's five pages, in their order: Welcome, Install location, Proxy server, Summary and
// Done. The installation happens only in the Summary page's Next; before it, Cancel leaves the
// PC untouched.
#pragma once

#include <string>

#include "setup/SetupSheet.h"

namespace setup {

// Checks the files beside setup and binds the three libraries; a failure ends setup.
class CWelcomePPG : public CSetupPage {
 public:
  explicit CWelcomePPG(CSetupSheet& sheet);
  void OnSetActive() override;
  bool OnWizardNext() override;
};

// The install folder, edit box 1000; proposed beside the HotSync directory.
class CLocationPPG : public CSetupPage {
 public:
  explicit CLocationPPG(CSetupSheet& sheet);
  void OnSetActive() override;
  bool OnWizardNext() override;
};

// The proxy, proposed from the environment (http_proxy, else HTTP_PROXY) and corrected by the
// user; nothing is validated.
class CProxyServerPPG : public CSetupPage {
 public:
  explicit CProxyServerPPG(CSetupSheet& sheet);
  void OnSetActive() override;
  bool OnWizardNext() override;
  void OnCommand(int item) override;
};

// What setup is about to do; its Next installs.
class CSummaryPPG : public CSetupPage {
 public:
  explicit CSummaryPPG(CSetupSheet& sheet);
  void OnSetActive() override;
  bool OnWizardNext() override;
};

class CDonePPG : public CSetupPage {
 public:
  explicit CDonePPG(CSetupSheet& sheet);
  void OnSetActive() override;
};

// The folder the Install location page proposes: the HotSync directory's parent followed by
// "Pellor" ("/opt/Palm/" gives "/opt/Pellor"; "/" gives "Pellor", which the install refuses).
std::string DefaultInstallFolder(const std::string& hotSyncDir);

}  // namespace setup
