// A HotSync in progress for testing single conduit steps in-process: a sandbox with a handheld
// folder of .pdb files, the user's Pellor folder and a HotSync log, the Sync Manager session
// begun and the conduit registered, and a SyncContext without a progress window (tests that want
// one call MakeContext(true)). A yield pumps the windows, as inside the HotSync Manager.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conduit/SyncContext.h"
#include "palm/Conduit.h"
#include "palm/HotSyncSession.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ui/Driver.h"
#include "testsupport/PdbRecords.h"
#include "testsupport/Sandbox.h"

namespace dravolt::testing {

using pdbtest::Record;

class ConduitSandbox : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    ui::driver::Reset();
    std::filesystem::create_directories(PathOf("handheld"));
    std::filesystem::create_directories(PathOf("user/Pellor"));
    properties_.syncType = kSyncTypeSynchronize;
    std::snprintf(properties_.userName, sizeof properties_.userName, "Alice");
    std::snprintf(properties_.userFolder, sizeof properties_.userFolder, "%s",
                  UserFolder().c_str());
    properties_.creator = CreatorNumber("QVMZ");
    properties_.cardNumber = 0;
    ASSERT_EQ(HotSyncLogBegin(PathOf("HotSync.log").c_str(), 0), 0);
    ASSERT_EQ(HotSyncSessionBegin(PathOf("handheld/").c_str(), 60000), 0);
    // As in the HotSync Manager: a yield lets the windows take their input.
    HotSyncSessionSetYieldHandler([](void*, uint16_t) { ui::PumpMessages(); }, nullptr);
    ASSERT_EQ(SyncRegisterConduit(&conduitHandle_), 0);
  }

  void TearDown() override {
    context_.reset();
    HotSyncSessionSetYieldHandler(nullptr, nullptr);
    SyncUnRegisterConduit(conduitHandle_);
    HotSyncSessionEnd(nullptr);
    HotSyncLogEnd();
    ui::driver::Reset();
    Sandbox::TearDown();
  }

  // Ends the HotSync and begins another: for a test that puts its own clock in force, since the
  // link measures its silences on the clock in force.
  void BeginHotSyncAgain() {
    SyncUnRegisterConduit(conduitHandle_);
    HotSyncSessionEnd(nullptr);
    ASSERT_EQ(HotSyncSessionBegin(PathOf("handheld/").c_str(), 60000), 0);
    ASSERT_EQ(SyncRegisterConduit(&conduitHandle_), 0);
  }

  // The user's Pellor folder, ending in "/".
  std::string UserFolder() const { return PathOf("user/Pellor/"); }

  SyncContext& MakeContext(bool withWindow = false) {
    context_ = std::make_unique<SyncContext>(nullptr, properties_, conduitHandle_, withWindow);
    return *context_;
  }
  SyncContext& Context() { return *context_; }

  // Puts a database on the handheld; every record as given (attributes, id, bytes).
  void PutDatabase(const palm::PdbDatabase& database) {
    std::string error;
    ASSERT_TRUE(palm::WritePdbFile(PathOf("handheld/" + database.name + ".pdb"), database, error))
        << error;
  }

  // The database as the handheld holds it now (empty name when there is none). Call it after
  // the step has closed the database: the Sync Manager writes a database back when it closes.
  palm::PdbDatabase DatabaseOnHandheld(const std::string& name) {
    palm::PdbDatabase database;
    std::string error;
    if (!palm::ReadPdbFile(PathOf("handheld/" + name + ".pdb"), database, error)) return {};
    return database;
  }

  static palm::PdbDatabase NewDatabase(const std::string& name) {
    palm::PdbDatabase database;
    database.name = name;
    database.type = kDatabaseType;
    database.creator = CreatorNumber("QVMZ");
    database.version = kDatabaseVersion;
    return database;
  }

  std::string Log() const { return ReadFile("HotSync.log"); }

  SyncProperties properties_{};
  std::uint32_t conduitHandle_ = 0;
  std::unique_ptr<SyncContext> context_;
};

}  // namespace dravolt::testing
