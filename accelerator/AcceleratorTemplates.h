// Kestrun's resources: the main window (dialog 102), the About box (dialog 100) and the strings
// 101 and 103, kept as data like a resource script.
#pragma once

#include "platform/ui/DialogTemplate.h"

namespace kestrun {

inline constexpr int kAboutDialog = 100;
inline constexpr int kMainDialog = 102;

// Items of dialog 102.
inline constexpr int kTimeEdit = 1000;
inline constexpr int kStatusText = 1003;
inline constexpr int kSetButton = 1004;
inline constexpr int kDownloadNowButton = 1005;
inline constexpr int kClearCacheButton = 1006;

// The system-menu item of string 101 sends this command.
inline constexpr int kAboutCommand = 0x0010;

inline constexpr char kAboutMenuText[] = "&About Pellor HotSync Accelerator...";  // string 101
inline constexpr char kSocketsFailedText[] =
    "Windows sockets initialization failed.";  // string 103

inline constexpr char kCaption[] = "Pellor HotSync Accelerator";

const ui::DialogTemplate& MainDialogTemplate();
const ui::DialogTemplate& AboutDialogTemplate();

}  // namespace kestrun
