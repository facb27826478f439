// hotsync configure NAME CREATOR: runs the conduit's CfgConduit with the configuration record of
// the user and keeps the sync type it chooses, as the default or for the next HotSync only.
#include <array>
#include <cstring>

#include "palm/Conduit.h"
#include "palm/hotsync/Commands.h"
#include "palm/hotsync/ConduitLibrary.h"
#include "palm/store/Installation.h"

namespace palm::hotsync {

namespace {

using ConfigurationRecord = std::array<uint8_t, kConfigurationSize>;

// The record's numbers are little-endian whatever the host.
void WriteLittleEndian32(ConfigurationRecord& record, uint32_t offset, uint32_t value) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (uint32_t i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ReadLittleEndian32(const ConfigurationRecord& record, uint32_t offset) {
  uint32_t value = 0;
  // Widened before the shift: a byte of 0x80 or more moved up by 24 bits would not fit the signed
  // int it is otherwise promoted to.
  for (uint32_t i = 0; i < 4; ++i) value |= uint32_t{record[offset + i]} << (8 * i);
  return value;
}

constexpr uint32_t kChooseAsDefault = 1;
constexpr uint32_t kChooseForNextOnly = 2;

}  // namespace

int ConfigureCommand(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  if (!TakesOnly(invocation)) return kExitUsage;
  if (words.size() != 3) return UsageError("use: hotsync configure NAME CREATOR");
  const std::string& user = words[1];
  const std::string& creator = words[2];
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  Store store;
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;
  if (!CheckUser(store, user)) return kExitFailure;
  if (!store.IsRegistered(creator)) {
    PrintError("no conduit is registered for %s (see 'hotsync conduit list')", creator.c_str());
    return kExitFailure;
  }
  const std::string directory = UserDirectoryText(hotSyncDir, user);
  if (directory.size() >= kConfigUserDirectorySize) {
    PrintError("the directory of %s is too long for the configuration record", user.c_str());
    return kExitFailure;
  }

  ConduitLibrary library;
  std::string error;
  if (!library.Load(store, creator, error)) {
    PrintError("cannot load the conduit of %s: %s", creator.c_str(), error.c_str());
    return kExitFailure;
  }
  auto cfgConduit = reinterpret_cast<CfgConduitFunction>(library.Find("CfgConduit", error));
  if (cfgConduit == nullptr) {
    PrintError("the conduit of %s (%s) cannot be configured: %s", creator.c_str(),
               library.Path().c_str(), error.c_str());
    return kExitFailure;
  }

  const int32_t typeInForce = store.SyncTypeFor(user, creator);
  ConfigurationRecord record{};
  std::memcpy(record.data() + kConfigUserDirectoryOffset, directory.c_str(), directory.size());
  WriteLittleEndian32(record, kConfigSyncTypeOffset, static_cast<uint32_t>(typeInForce));
  WriteLittleEndian32(record, kConfigNewSyncTypeOffset, static_cast<uint32_t>(typeInForce));
  WriteLittleEndian32(record, kConfigPermanentOffset, 0);
  uint32_t size = kConfigurationSize;
  const int32_t result = cfgConduit(0, record.data(), &size);
  if (result != 0) {
    PrintError("the configuration of %s failed with error %d; nothing changed", creator.c_str(),
               result);
    return kExitFailure;
  }

  const auto chosenType =
      static_cast<int32_t>(ReadLittleEndian32(record, kConfigNewSyncTypeOffset));
  const uint32_t permanence = ReadLittleEndian32(record, kConfigPermanentOffset);
  if (permanence != kChooseAsDefault && permanence != kChooseForNextOnly) {
    std::printf("Nothing changed for %s of %s\n", creator.c_str(), user.c_str());
    return kExitOk;
  }
  if (!UpdateStore(
          hotSyncDir,
          [&](Store& changing) {
            UserSyncType choice = changing.SyncChoice(user, creator);
            if (permanence == kChooseAsDefault) {
              choice.defaultType = chosenType;
              choice.nextType.reset();
            } else {
              choice.nextType = chosenType;
            }
            changing.SetSyncChoice(user, creator, choice);
            return true;
          },
          error)) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::printf("Sync type %d for %s of %s %s\n", chosenType, creator.c_str(), user.c_str(),
              permanence == kChooseAsDefault ? "as the default" : "for the next HotSync only");
  return kExitOk;
}

}  // namespace palm::hotsync
