// A fresh HotSync installation in a sandbox, for the tests of what is installed into one (the
// conduit, the accelerator, setup): the installation in H, a home of the sandbox's own for the
// programs run as children, the market's hosts and the real marketsim, and users with their
// stocks. Each program's run has a numbered folder of its own for its outputs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/ChildProcess.h"
#include "testsupport/MarketProcess.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TextLines.h"

namespace hotsynctest {

// Where the fixtures differ in how they run the programs.
struct InstallationSettings {
  // The variables of this process, by prefix, that the programs do not get (their HOME and
  // XDG_CONFIG_HOME are always the sandbox's).
  std::vector<std::string> cleared = {"PALM_HOTSYNC_DIR=", "PELLOR_UI"};
  // Whether PALM_HOTSYNC_DIR names the installation to the programs; without it they find it
  // through the location that hotsync install recorded in the sandbox's home.
  bool named = true;
  // Whether a program also runs inside the test: then this process's PALM_HOTSYNC_DIR and
  // XDG_CONFIG_HOME point into the sandbox as well, from the installation on.
  bool inProcess = false;
};

class HotSyncInstallation : public testsupport::Sandbox {
 protected:
  explicit HotSyncInstallation(InstallationSettings settings = {})
      : settings_(std::move(settings)) {}

  void SetUp() override {
    Sandbox::SetUp();
    ASSERT_EQ(::mkdir(PathOf("home").c_str(), 0755), 0);
    const testsupport::ProgramRun installed = Run({HOTSYNC_PROGRAM, "install", PathOf("H")});
    ASSERT_EQ(installed.status, 0) << testsupport::Describe(installed);
    if (settings_.inProcess) {
      hotSyncDir_.Set(PathOf("H").c_str());
      configHome_.Set(PathOf("home/.config").c_str());
      dataHome_.Set(PathOf("home/.local/share").c_str());
    }
  }

  void TearDown() override {
    market_.reset();
    Sandbox::TearDown();
  }

  // The environment of a program run from the test.
  std::vector<std::string> Environment() const {
    std::vector<std::string> extra;
    if (settings_.named) extra.push_back("PALM_HOTSYNC_DIR=" + PathOf("H"));
    extra.insert(extra.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    return testsupport::SandboxedEnvironment(PathOf("home"), settings_.cleared, extra);
  }

  // The program with these arguments in that environment, with these variables added.
  testsupport::ProgramRun Run(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), extra.begin(), extra.end());
    return testsupport::RunProgram(arguments, &environment,
                                   PathOf("run-" + std::to_string(++runs_)));
  }

  // The installed hotsync with these arguments.
  testsupport::ProgramRun RunHotsync(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), PathOf("H/hotsync"));
    return Run(arguments);
  }

  // The installed hotsync with these arguments, which must succeed.
  void Hotsync(std::vector<std::string> arguments) {
    const testsupport::ProgramRun run = RunHotsync(std::move(arguments));
    ASSERT_EQ(run.status, 0) << testsupport::Describe(run);
  }

  // Port 1 of loopback: every request is refused at once.
  static constexpr const char* kNowhere = "127.0.0.1:1";

  // The three Internet services at this host ("127.0.0.1:PORT").
  void PointHostsAt(const std::string& host) {
    for (const char* name : {"QuoteHost", "SplitHost", "FundamentalsHost"}) {
      Hotsync({"set", "QVMZ", name, host});
    }
  }

  // A market on loopback in place of the one running, with the hosts pointing at it; rules as in
  // its rules file.
  void StartMarket(const std::string& rules = "") {
    market_.reset();
    std::vector<std::string> arguments = {"--quiet", "--log", PathOf("market.log")};
    if (!rules.empty()) {
      WriteFile("rules.txt", rules);
      arguments.insert(arguments.end(), {"--rules", PathOf("rules.txt")});
    }
    market_ = std::make_shared<markettest::MarketProcess>(arguments, PathOf("market.err"));
    ASSERT_NE(market_->Port(), 0) << ReadFile("market.err");
    PointHostsAt("127.0.0.1:" + std::to_string(market_->Port()));
  }

  // The market's request log: "kind symbol" of each request.
  std::vector<std::string> Requests() {
    std::vector<std::string> requests;
    for (const std::string& line :
         testsupport::Lines(Exists("market.log") ? ReadFile("market.log") : "", "\n")) {
      const std::size_t kind = line.find(" kind=");
      const std::size_t symbol = line.find(" symbol=");
      const std::size_t source = line.find(" source=");
      if (kind == std::string::npos || symbol == std::string::npos || source == std::string::npos)
        continue;
      requests.push_back(line.substr(kind + 6, symbol - kind - 6) + " " +
                         line.substr(symbol + 8, source - symbol - 8));
    }
    return requests;
  }

  // A HotSync user whose Pellor folder holds stocks.txt (one line a symbol) and, unless empty,
  // prefs.txt with these lines.
  void AddUser(const std::string& name, const std::vector<std::string>& symbols,
               const std::string& prefs = "") {
    Hotsync({"user", "add", name});
    const std::string folder = "H/Users/" + name + "/Pellor/";
    std::filesystem::create_directories(PathOf(folder));
    std::string stocks;
    for (const std::string& symbol : symbols) stocks += symbol + " 0 0 0 8192 0 0 1500 0\r\n";
    WriteFile(folder + "stocks.txt", stocks);
    if (!prefs.empty()) WriteFile(folder + "prefs.txt", prefs);
  }

  // Added to the environment of every program while set.
  std::vector<std::string> extraEnvironment_;
  // This process's own: unset for the test, unless InstallationSettings::inProcess points them
  // into the sandbox, and put back afterwards.
  testsupport::ScopedVariable hotSyncDir_{"PALM_HOTSYNC_DIR", nullptr};
  testsupport::ScopedVariable configHome_{"XDG_CONFIG_HOME", nullptr};
  testsupport::ScopedVariable dataHome_{"XDG_DATA_HOME", nullptr};
  // Shared only so that a test program that never starts a market need not link its runner.
  std::shared_ptr<markettest::MarketProcess> market_;

 private:
  InstallationSettings settings_;
  int runs_ = 0;
};

}  // namespace hotsynctest
