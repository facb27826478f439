// The conduit's configuration (dialog 101): the HotSync action for Pellor goes back to the
// manager in the configuration record, the proxy into the creator values shared by every user,
// CANSLIM and the BoW merge into the user's prefs.txt.
#pragma once

#include <cstdint>

#include "platform/ui/DialogTemplate.h"

namespace dravolt {

inline constexpr int kConfigurationDialog = 101;
inline constexpr int kSetAsDefaultBox = 1000;
inline constexpr int kSynchronizeButton = 1001;
inline constexpr int kDoNothingButton = 1002;
inline constexpr int kUseProxyBox = 1003;
inline constexpr int kProxyAddressEdit = 1004;
inline constexpr int kProxyPortEdit = 1005;
inline constexpr int kMergeBowBox = 1006;
inline constexpr int kBowFileEdit = 1007;
inline constexpr int kCanslimBox = 1008;

// The sync types the dialog offers.
inline constexpr std::uint32_t kSyncTypeSynchronizeFiles = 0;
inline constexpr std::uint32_t kSyncTypeDoNothingValue = 6;
// The conduit's answer at offset 348: its choice as the default, or for the next HotSync only.
inline constexpr std::uint32_t kChoiceAsDefault = 1;
inline constexpr std::uint32_t kChoiceNextOnly = 2;

const ui::DialogTemplate& ConfigurationDialogTemplate();

// Shows the dialog modally for the record (352 bytes, may be null) and answers the dialog's
// result: 1 for OK, 2 for Cancel.
std::intptr_t ConfigureConduit(std::uint8_t* record);

}  // namespace dravolt
