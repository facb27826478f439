// The progress window (dialog 103): status line, bar, counter and a Cancel button that only
// greys itself; the steps poll it through SyncContext::IsCanceled.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Ui.h"

namespace dravolt {

struct SyncContext;

inline constexpr int kProgressDialog = 103;
inline constexpr int kStatusText = 1003;
inline constexpr int kCounterText = 1004;
inline constexpr int kProgressBar = 1009;
inline constexpr int kCancelButton = 2;

const ui::DialogTemplate& ProgressDialogTemplate();
// Modeless, no parent, visible at once, for the HotSync of the context; null when it could not be
// made.
ui::WindowHandle CreateProgressWindow(const SyncContext* context);

}  // namespace dravolt
