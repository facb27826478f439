/*
 * Fills a modal dialog from stored settings and writes the user's choices back only on OK.
 * ConfigureConduit puts a Configuration on its stack and hands its address to the dialog, whose
 * procedure passes it to Open at initialization and to Accept on OK. Open must run first, as it
 * works out the folder that Accept later writes the preferences into. With a null record the proxy
 * settings are still read and written, while the sync choice and the preferences are not stored.
 */
#include "conduit/ConfigurationDialog.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "conduit/Creator.h"
#include "palm/Conduit.h"
#include "platform/ByteOrder.h"
#include "platform/FixedText.h"
#include "platform/Path.h"
#include "platform/WholeNumber.h"
#include "platform/ui/Ui.h"
#include "stockdata/Preferences.h"

namespace dravolt {

namespace {

// Shared by the group boxes and static texts, which the code here never addresses, so it can't be
// used to find one particular item.
constexpr int kUnnamed = -1;

// The dialog's state for one call: the record it answers in and the user's Pellor folder.
struct Configuration {
  // Borrowed from the caller of ConfigureConduit and may be null, so Open and Accept each test it
  // before touching a word.
  std::uint8_t* record = nullptr;
  platform::PathText pellorFolder;  // empty without a record
};

// The offset counts bytes, not words. The record is little-endian whatever the host's own order,
// and the caller has already ruled out null.
std::uint32_t ReadRecordWord(const std::uint8_t* record, std::uint32_t offset) {
  return platform::ReadLittleEndian32(record + offset);
}

void WriteRecordWord(std::uint8_t* record, std::uint32_t offset, std::uint32_t value) {
  platform::WriteLittleEndian32(record + offset, value);
}

// A port box read as an unsigned decimal number; empty, or anything but digits, is 0.
std::uint32_t PortOf(const std::string& text) {
  // The upper bound is the largest 32-bit value, so the cast drops no bits.
  return static_cast<std::uint32_t>(platform::ParseWholeNumber(text, 0, UINT32_MAX).value_or(0));
}

void Open(ui::WindowHandle window, Configuration& configuration) {
  const std::uint8_t* record = configuration.record;
  // Zero alone selects Synchronize; every other stored value, 6 as well as 3, shows as Do nothing.
  const bool synchronize = record == nullptr || ReadRecordWord(record, kConfigSyncTypeOffset) == 0;
  ui::CheckItem(window, synchronize ? kSynchronizeButton : kDoNothingButton, true);

  stockdata::Preferences preferences;
  if (record != nullptr) {
    // One byte longer than the field and zero-filled, so a directory that takes up the whole field
    // still ends in a null for %s below.
    char directory[kConfigUserDirectorySize + 1] = {};
    std::memcpy(directory, record + kConfigUserDirectoryOffset, kConfigUserDirectorySize);
    configuration.pellorFolder = platform::FormatPath("%s/Pellor/", directory);
    stockdata::ReadPreferences(configuration.pellorFolder.view(), preferences);
  } else {
    // Without a record there is no user folder: the preferences show their defaults.
    preferences.flags = stockdata::kCanslim;
  }

  const stockdata::ProxySettings proxy = stockdata::ReadProxySettings(LinkedCreatorValues());
  ui::SetItemText(window, kProxyAddressEdit, proxy.server.view());
  ui::SetItemText(window, kProxyPortEdit, std::to_string(proxy.port));
  // The template creates both edits disabled, so only the ticked case needs work. Their text is
  // set either way, and ticking the box later reveals the stored address and port.
  if (proxy.useProxy) {
    ui::CheckItem(window, kUseProxyBox, true);
    ui::EnableItem(window, kProxyAddressEdit, true);
    ui::EnableItem(window, kProxyPortEdit, true);
  }

  ui::CheckItem(window, kCanslimBox, (preferences.flags & stockdata::kCanslim) != 0);
  const bool merge = (preferences.flags & stockdata::kMergeBow) != 0;
  ui::CheckItem(window, kMergeBowBox, merge);
  ui::SetItemText(window, kBowFileEdit, preferences.bowFile.view());
  if (merge) ui::EnableItem(window, kBowFileEdit, true);
}

// Takes every choice from the controls as they stand at OK. The sync type goes to a different
// offset from the one Open reads, so the record's current type stays as it was beside the new one.
void Accept(ui::WindowHandle window, const Configuration& configuration) {
  const bool asDefault = ui::IsItemChecked(window, kSetAsDefaultBox);
  const bool useProxy = ui::IsItemChecked(window, kUseProxyBox);
  const bool synchronize = ui::IsItemChecked(window, kSynchronizeButton);
  const bool canslim = ui::IsItemChecked(window, kCanslimBox);
  const bool merge = ui::IsItemChecked(window, kMergeBowBox);
  if (std::uint8_t* record = configuration.record; record != nullptr) {
    WriteRecordWord(record, kConfigPermanentOffset, asDefault ? kChoiceAsDefault : kChoiceNextOnly);
    WriteRecordWord(record, kConfigNewSyncTypeOffset,
                    synchronize ? kSyncTypeSynchronizeFiles : kSyncTypeDoNothingValue);
  }

  stockdata::ProxySettings proxy;
  proxy.server.Assign(ui::GetItemText(window, kProxyAddressEdit));
  proxy.port = PortOf(ui::GetItemText(window, kProxyPortEdit));
  // Address and port are stored even with the box unticked, so turning the proxy off doesn't lose
  // them.
  proxy.useProxy = useProxy;
  stockdata::ConduitManagerValues values = LinkedCreatorValues();
  stockdata::WriteProxySettings(values, proxy);

  // Without a record there is no folder to keep the preferences in. Before the user's first
  // HotSync the folder may not be there yet.
  if (configuration.pellorFolder.empty()) return;
  ::mkdir(configuration.pellorFolder.c_str(), 0755);
  stockdata::Preferences preferences;
  // The flags come from the two boxes alone: both unticked gives 0, both ticked gives the two bits
  // together. The BoW file name is kept whether or not merging is on.
  preferences.flags = (canslim ? stockdata::kCanslim : 0) | (merge ? stockdata::kMergeBow : 0);
  preferences.bowFile.Assign(ui::GetItemText(window, kBowFileEdit));
  stockdata::WritePreferences(configuration.pellorFolder.view(), preferences);
}

// Answers 1 for a message it handled and 0 for the rest. The user data must be the Configuration
// given to DialogBox.
std::intptr_t ConfigurationProcedure(ui::WindowHandle window, ui::Message message, int item,
                                     void* userData) {
  auto& configuration = *static_cast<Configuration*>(userData);
  if (message == ui::Message::kInitDialog) {
    Open(window, configuration);
    return 1;
  }
  if (message != ui::Message::kCommand) return 0;
  switch (item) {
    case kUseProxyBox: {
      const bool ticked = ui::IsItemChecked(window, kUseProxyBox);
      ui::EnableItem(window, kProxyAddressEdit, ticked);
      ui::EnableItem(window, kProxyPortEdit, ticked);
      return 1;
    }
    case kMergeBowBox:
      ui::EnableItem(window, kBowFileEdit, ui::IsItemChecked(window, kMergeBowBox));
      return 1;
    case ui::kIdOk:
      Accept(window, configuration);
      ui::EndDialog(window, ui::kIdOk);
      return 1;
    // Nothing has been stored before this point, so leaving without Accept is all that canceling
    // takes.
    case ui::kIdCancel:
      ui::EndDialog(window, ui::kIdCancel);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

const ui::DialogTemplate& ConfigurationDialogTemplate() {
  using ui::ItemKind;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const ui::DialogTemplate dialog{
      .id = kConfigurationDialog,
      .caption = "Pellor v.6.2.5",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = 0x90C800C0,  // popup, visible, caption, system menu, modal frame, set font
      .x = 0,
      .y = 0,
      .width = 257,
      .height = 159,
      .items =
          {
              {ItemKind::kGroupBox, kUnnamed, "HotSync Action for Pellor", 7, 7, 180, 50},
              {ItemKind::kRadioButton, kSynchronizeButton, "Synchronize the files", 17, 21, 160,
               10},
              {ItemKind::kRadioButton, kDoNothingButton, "Do nothing", 17, 37, 160, 10},
              {ItemKind::kDefaultPushButton, ui::kIdOk, "OK", 200, 7, 50, 14},
              {ItemKind::kPushButton, ui::kIdCancel, "Cancel", 200, 25, 50, 14},
              {ItemKind::kCheckBox, kSetAsDefaultBox, "Se&t as default", 7, 62, 100, 10},
              {ItemKind::kGroupBox, kUnnamed, "", 7, 76, 243, 34},
              {ItemKind::kCheckBox, kUseProxyBox, "Use a Proxy Server", 13, 82, 100, 10},
              {ItemKind::kStaticText, kUnnamed, "Address:", 13, 96, 30, 8},
              {ItemKind::kEditText, kProxyAddressEdit, "", 45, 94, 120, 12, ui::kItemDisabled},
              {ItemKind::kStaticText, kUnnamed, "Port:", 172, 96, 18, 8},
              {ItemKind::kEditText, kProxyPortEdit, "", 192, 94, 50, 12,
               ui::kItemDisabled | ui::kItemNumber},
              {ItemKind::kCheckBox, kCanslimBox, "Retrieve CANSLIM Information", 7, 118, 140, 10},
              {ItemKind::kCheckBox, kMergeBowBox, "Merge BoW:", 7, 136, 55, 10},
              {ItemKind::kEditText, kBowFileEdit, "", 64, 134, 186, 12, ui::kItemDisabled},
          },
  };
  return dialog;
}

std::intptr_t ConfigureConduit(std::uint8_t* record) {
  Configuration configuration;
  configuration.record = record;
  return ui::DialogBox(ConfigurationDialogTemplate(), nullptr, ConfigurationProcedure,
                       &configuration);
}

}  // namespace dravolt
