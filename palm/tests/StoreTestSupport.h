// A HotSync installation in a sandbox for the tests of the store and the libraries over it:
// a folder with an executable named hotsync and an empty store, found through
// $PALM_HOTSYNC_DIR, with the configuration folder ($XDG_CONFIG_HOME) inside the sandbox so
// that no test sees or writes the location recorded for the person running them.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "palm/store/Store.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace palmtest {

using testsupport::ScopedVariable;

class InstallationTest : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    hotSyncDir_ = MakeInstallation("HotSync");
    ::mkdir(PathOf("config").c_str(), 0755);
    installation_.Set(hotSyncDir_.c_str());
    config_.Set(PathOf("config").c_str());
  }

  // Makes an installation in the sandbox folder of that name; answers its path ending in "/".
  std::string MakeInstallation(const std::string& name) {
    ::mkdir(PathOf(name).c_str(), 0755);
    WriteFile(name + "/hotsync", "#!/bin/sh\nexit 0\n");
    ::chmod(PathOf(name + "/hotsync").c_str(), 0755);
    std::string error;
    EXPECT_TRUE(palm::CreateStore(PathOf(name), error)) << error;
    return PathOf(name) + "/";
  }

  const std::string& HotSyncDir() const { return hotSyncDir_; }
  std::string StoreText() const { return ReadFile("HotSync/hotsync-store.txt"); }

  void AddUsers(const std::vector<std::string>& users) {
    std::string error;
    ASSERT_TRUE(palm::UpdateStore(
        hotSyncDir_,
        [&](palm::Store& store) {
          for (const std::string& user : users) store.AddUser(user);
          return true;
        },
        error))
        << error;
  }

  ScopedVariable installation_{"PALM_HOTSYNC_DIR", nullptr};
  ScopedVariable config_{"XDG_CONFIG_HOME", nullptr};

 private:
  std::string hotSyncDir_;
};

}  // namespace palmtest
