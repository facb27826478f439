// A HotSync in progress, in-process, as the HotSync Manager runs one for the conduit: the Sync
// Manager's session over a handheld folder of .pdb files, the HotSync log, the conduit
// registered and the SyncContext of one HotSync, without a progress window. Everything lives in
// a folder given by the harness: "handheld/", "user/Pellor/" and "HotSync.log".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "conduit/SyncContext.h"
#include "fuzz/FuzzSupport.h"
#include "palm/Conduit.h"
#include "palm/HotSyncSession.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"

namespace fuzzing {

inline constexpr std::uint32_t kLinkTimeoutMs = 60000;

class HotSyncRun {
 public:
  explicit HotSyncRun(const std::string& root) {
    std::filesystem::create_directories(root + "handheld");
    std::filesystem::create_directories(root + "user/Pellor");
    properties_.syncType = kSyncTypeSynchronize;
    std::snprintf(properties_.userName, sizeof properties_.userName, "Alice");
    std::snprintf(properties_.userFolder, sizeof properties_.userFolder, "%suser/Pellor/",
                  root.c_str());
    properties_.creator = CreatorNumber("QVMZ");
    FUZZ_CHECK(HotSyncLogBegin((root + "HotSync.log").c_str(), 0) == 0, "no HotSync log");
    FUZZ_CHECK(HotSyncSessionBegin((root + "handheld/").c_str(), kLinkTimeoutMs) == 0,
               "no Sync Manager session");
    FUZZ_CHECK(SyncRegisterConduit(&handle_) == 0, "the conduit cannot register");
    context_ = std::make_unique<dravolt::SyncContext>(nullptr, properties_, handle_, false);
  }
  ~HotSyncRun() { Finish(); }
  HotSyncRun(const HotSyncRun&) = delete;
  HotSyncRun& operator=(const HotSyncRun&) = delete;

  dravolt::SyncContext& Context() { return *context_; }

  // Unregisters and ends the session, which writes back what is still open: the .pdb files are
  // final after it.
  void Finish() {
    if (context_ == nullptr) return;
    context_.reset();
    SyncUnRegisterConduit(handle_);
    HotSyncSessionEnd(nullptr);
    HotSyncLogEnd();
  }

 private:
  SyncProperties properties_{};
  std::uint32_t handle_ = 0;
  std::unique_ptr<dravolt::SyncContext> context_;
};

// A record database of the product's creator, as the handheld application makes them.
inline palm::PdbDatabase NewDatabase(const std::string& name) {
  palm::PdbDatabase database;
  database.name = name;
  database.type = dravolt::kDatabaseType;
  database.creator = CreatorNumber("QVMZ");
  database.version = dravolt::kDatabaseVersion;
  return database;
}

inline void PutDatabase(const std::string& root, const palm::PdbDatabase& database) {
  std::filesystem::create_directories(root + "handheld");
  std::string error;
  FUZZ_CHECK(palm::WritePdbFile(root + "handheld/" + database.name + ".pdb", database, error),
             error);
}

// The database as the handheld holds it (no records and an empty name when there is none).
inline palm::PdbDatabase DatabaseOnHandheld(const std::string& root, const std::string& name) {
  palm::PdbDatabase database;
  std::string error;
  if (!palm::ReadPdbFile(root + "handheld/" + name + ".pdb", database, error)) return {};
  return database;
}

// The conduit looks its settings up through the Conduit Manager; a folder that is no HotSync
// installation gives it none, whatever the machine has installed.
inline void UseNoInstallation(const std::string& folder) {
  ::setenv("PALM_HOTSYNC_DIR", folder.c_str(), 1);
}

}  // namespace fuzzing
