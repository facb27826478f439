// setup's resources: the wizard's five pages (templates 107 to 111), the please-wait window
// (dialog 131) and string 102, kept as data like a resource script; and the buttons of the
// wizard's frame.
#pragma once

#include "platform/ui/DialogTemplate.h"

namespace setup {

inline constexpr int kWelcomePage = 107;
inline constexpr int kLocationPage = 108;
inline constexpr int kProxyServerPage = 109;
inline constexpr int kSummaryPage = 110;
inline constexpr int kDonePage = 111;
inline constexpr int kHotSyncDialog = 131;

// Items of the pages.
inline constexpr int kInstallFolderEdit = 1000;  // Install location
inline constexpr int kUseProxyCheck = 1002;      // Proxy server
inline constexpr int kProxyAddressEdit = 1003;
inline constexpr int kProxyPortEdit = 1004;
inline constexpr int kSummaryList = 1005;  // Summary
inline constexpr int kWaitText = 1000;     // the text of dialog 131

// The wizard frame's buttons, on every page.
inline constexpr int kBackButton = 0x3023;
inline constexpr int kNextButton = 0x3024;
inline constexpr int kFinishButton = 0x3025;

inline constexpr char kSetupCaption[] = "Pellor Setup";  // string 102

const ui::DialogTemplate& WelcomePageTemplate();
const ui::DialogTemplate& LocationPageTemplate();
const ui::DialogTemplate& ProxyServerPageTemplate();
const ui::DialogTemplate& SummaryPageTemplate();
const ui::DialogTemplate& DonePageTemplate();
const ui::DialogTemplate& HotSyncDialogTemplate();

// A page as the wizard shows it: the page's items above the frame's Back, Next, finish and
// Cancel buttons, in a window captioned with string 102.
ui::DialogTemplate WizardWindowTemplate(const ui::DialogTemplate& page);

}  // namespace setup
