#include "setup/InstallConduit.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "palm/store/ManagerProcess.h"
#include "palm/store/Store.h"
#include "platform/Clock.h"
#include "platform/Path.h"
#include "setup/HotSyncDialog.h"
#include "setup/SetupFiles.h"

namespace setup {

namespace {

using platform::HRESULT;

constexpr int kPolls = 60;
constexpr auto kPollPause = std::chrono::milliseconds(500);

// Values of Pellor's creator that others keep and setup does not set: Kestrun's daily time, the
// conduit's download time limit, and the hosts of the Internet services. Removing the old
// registration takes every value of the creator with it, so they are read before and written
// back after.
constexpr const char* kKeptDwordValues[] = {stockdata::kAccelTimeValue,
                                            stockdata::kDownloadTimeLimitValue};
constexpr std::int32_t kKeptTextSize = 256;

struct KeptValues {
  std::vector<std::pair<const char*, std::uint32_t>> dwords;
  std::vector<std::pair<const char*, std::string>> strings;
};

// The Conduit Manager answers the default for a value it does not have, so a value is there
// exactly when two different defaults give the same answer.
std::optional<std::uint32_t> ReadDword(const stockdata::CreatorValues& values, const char* name) {
  std::uint32_t first = 0;
  std::uint32_t second = 1;
  if (values.GetNumber(name, first, 0) != 0 || values.GetNumber(name, second, 1) != 0 ||
      first != second) {
    return std::nullopt;
  }
  return first;
}

std::optional<std::string> ReadString(const stockdata::CreatorValues& values, const char* name) {
  char first[kKeptTextSize] = {};
  char second[kKeptTextSize] = {};
  if (values.GetText(name, first, kKeptTextSize, "") != 0 ||
      values.GetText(name, second, kKeptTextSize, "\x01") != 0) {
    return std::nullopt;
  }
  if (std::string(first) != second) return std::nullopt;
  return std::string(first);
}

KeptValues ReadKeptValues(const stockdata::CreatorValues& values) {
  KeptValues kept;
  for (const char* name : kKeptDwordValues) {
    if (const std::optional<std::uint32_t> value = ReadDword(values, name))
      kept.dwords.emplace_back(name, *value);
  }
  for (const char* name : stockdata::kMarketHostValues) {
    if (std::optional<std::string> value = ReadString(values, name))
      kept.strings.emplace_back(name, std::move(*value));
  }
  return kept;
}

void WriteKeptValues(stockdata::CreatorValues& values, const KeptValues& kept) {
  for (const auto& [name, value] : kept.dwords) values.SetNumber(name, value);
  for (const auto& [name, value] : kept.strings) values.SetText(name, value.c_str());
}

// Polls until the HotSync Manager runs (or no longer does), up to kPolls times.
void WaitForManager(const HotSyncApiBinding& api, bool running) {
  for (int poll = 0; poll < kPolls; ++poll) {
    if ((api.checkApiStatus() == 0) == running) return;
    platform::CurrentClock().Sleep(kPollPause);
  }
}

}  // namespace

HRESULT InstallConduit(SetupState& state, const ProxyChoice& proxy) {
  if (const HRESULT copied = CopyFiles(state); platform::Failed(copied)) return copied;

  const HotSyncApiBinding& api = state.hotSyncApi;
  const bool running = api.inPlace && api.checkApiStatus() == 0;
  // What was copied stays; the user may press Next again once the HotSync is over.
  if (HotSyncUnderWay(state)) return platform::E_PENDING;

  const ConduitManagerBinding& manager = state.conduitManager;
  stockdata::ConduitManagerValues values = manager.CreatorValues();
  const KeptValues kept = ReadKeptValues(values);
  manager.removeConduitByCreatorID(kCreator);
  if (manager.installCreator(kCreator, 1) == 0) {
    const std::string conduit = state.installDir + kConduitFile;
    manager.setCreatorName(kCreator, conduit.c_str());
    manager.setCreatorDirectory(kCreator, "Pellor");
    manager.setCreatorIntegrate(kCreator, 0);
    stockdata::ProxySettings settings;
    settings.server = proxy.proxyServer;
    settings.port = static_cast<std::uint32_t>(proxy.proxyPort);
    settings.useProxy = proxy.useProxy != 0;
    stockdata::WriteProxySettings(values, settings);
  }
  WriteKeptValues(values, kept);

  CHotSyncDialog wait;
  wait.Create(state.wizard);
  if (running) {
    StopHotSync(state);
    StartHotSync(state);
  }
  if (state.installAide.inPlace) QueueHandheldFile(state);
  wait.Destroy();
  return platform::S_OK;
}

bool HotSyncUnderWay(const SetupState& state) {
  const HotSyncApiBinding& api = state.hotSyncApi;
  if (api.inPlace) {
    std::uint32_t status = 0;
    return api.getSyncStatus(&status) != 0 || status != 0;
  }
  if (!platform::IsAbsolutePath(state.hotSyncDir)) return true;
  palm::Store store;
  std::string error;
  if (!palm::Store::Load(state.hotSyncDir, store, error)) return true;
  for (const std::string& user : store.Users()) {
    if (palm::IsSyncUnderWay(state.hotSyncDir, user)) return true;
  }
  return false;
}

void StopHotSync(const SetupState& state) {
  const HotSyncApiBinding& api = state.hotSyncApi;
  if (!api.inPlace || api.checkApiStatus() != 0) return;
  api.setAppStatus(kHsStateStop, 0);
  WaitForManager(api, false);
}

void StartHotSync(const SetupState& state) {
  const HotSyncApiBinding& api = state.hotSyncApi;
  if (!api.inPlace || api.checkApiStatus() == 0) return;
  api.setAppStatus(kHsStateStart, 0);
  WaitForManager(api, true);
}

}  // namespace setup
