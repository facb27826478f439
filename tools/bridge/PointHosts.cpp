/*
 * Settles which HotSync folder to work on, loads the Conduit Manager library for it, then writes
 * the three market hosts and UseProxy through that library. With no folder given, the copy beside
 * the program is asked where the HotSync Manager is. Nothing is written until the creator value
 * entry points have all been resolved. Each failure ends the run at once with a message and exit
 * code 1.
 */
#include "tools/bridge/PointHosts.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "palm/ConduitManager.h"
#include "platform/Path.h"
#include "platform/RunningProgram.h"
#include "platform/SharedLibrary.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/CreatorValues.h"

namespace bridge {

namespace {

constexpr char kConduitManagerName[] = "condmgr.so";
constexpr std::int32_t kExecPathSize = 4096;

std::unique_ptr<platform::SharedLibrary> LoadFrom(const std::string& folder) {
  // A relative folder is refused, as it would be resolved against the working directory and could
  // name another copy of the library.
  if (!platform::IsAbsolutePath(folder)) return nullptr;
  return platform::SharedLibrary::Load(platform::WithTrailingSeparator(folder) +
                                       kConduitManagerName);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "marketbridge: %s\n", message.c_str());
  return 1;
}

int CannotWrite(const char* value, std::int32_t result) {
  return Fail(std::string("cannot write ") + value + " of " + stockdata::kCreator + " (error " +
              std::to_string(result) + ")");
}

}  // namespace

int PointHosts(const PointOptions& options) {
  // As setup binds it: the copy beside the program tells where the HotSync Manager is, and the
  // HotSync Manager's own copy speaks for its installation.
  std::unique_ptr<platform::SharedLibrary> library;
  std::string hotSyncDir = options.hotSyncDir;
  if (hotSyncDir.empty()) {
    library = LoadFrom(platform::DirectoryPart(platform::RunningProgramPath()));
    if (!library) return Fail("cannot load condmgr.so beside marketbridge");
    decltype(&CmGetHotSyncExecPath) getHotSyncExecPath = nullptr;
    char execPath[kExecPathSize] = {};
    std::int32_t size = kExecPathSize;
    if (!library->Resolve("CmGetHotSyncExecPath", getHotSyncExecPath) ||
        getHotSyncExecPath(execPath, &size) != 0) {
      return Fail("the HotSync Manager is not installed on this computer");
    }
    // Ends the text even if the call filled the whole buffer, since DirectoryPart reads up to the
    // first zero.
    execPath[kExecPathSize - 1] = '\0';
    hotSyncDir = platform::DirectoryPart(execPath);
    // If the installation's own copy does not load, the one beside the program stays in use.
    if (std::unique_ptr<platform::SharedLibrary> own = LoadFrom(hotSyncDir)) {
      library = std::move(own);
    }
  } else {
    // LoadFrom takes absolute folders only, so a relative option is completed from the working
    // directory first.
    if (!platform::IsAbsolutePath(hotSyncDir)) {
      hotSyncDir = std::filesystem::absolute(hotSyncDir).string();
    }
    hotSyncDir = platform::WithTrailingSeparator(hotSyncDir);
    library = LoadFrom(hotSyncDir);
    if (!library) return Fail(hotSyncDir + ": no HotSync installation with condmgr.so there");
  }

  // The pointers filled in below lead into library, which therefore has to stay loaded until the
  // last value is written.
  stockdata::ConduitManagerEntryPoints entryPoints;
  if (!library->Resolve("CmSetCreatorValueString", entryPoints.setString) ||
      !library->Resolve("CmSetCreatorValueDword", entryPoints.setDword) ||
      !library->Resolve("CmGetCreatorValueDword", entryPoints.getDword)) {
    return Fail("condmgr.so lacks the creator value entry points");
  }
  stockdata::ConduitManagerValues values(entryPoints);
  const std::string host = "127.0.0.1:" + std::to_string(options.port);
  const char* failedValue = nullptr;
  if (const std::int32_t result = stockdata::PointMarketHosts(values, host.c_str(), failedValue);
      result != 0) {
    return CannotWrite(failedValue, result);
  }
  // Has to be read before the write below, which would hide whether the proxy had been on. Only
  // the closing message uses it.
  const bool proxyWasOn = stockdata::ReadProxySettings(values).useProxy;
  if (const std::int32_t result = stockdata::WriteUseProxy(values, false); result != 0) {
    return CannotWrite(stockdata::kUseProxyValue, result);
  }
  std::printf(
      "QuoteHost, SplitHost and FundamentalsHost of %s point at %s (the HotSync "
      "installation in %s).\n",
      stockdata::kCreator, host.c_str(), hotSyncDir.c_str());
  std::printf(
      "UseProxy is %s: a proxy cannot reach this computer's loopback, so the conduit and "
      "Kestrun ask the bridge directly, and the bridge goes through the proxy of "
      "https_proxy, http_proxy and no_proxy.\n",
      proxyWasOn ? "now off (it was on)" : "off");
  return 0;
}

}  // namespace bridge
