// The world of the hotsync program's end-to-end tests: a fresh installation in the sandbox, run
// as a child process, with testconduit.so as its conduit. What the tests check is what a user or
// a peer sees: the output and exit status, the files of the installation, the handheld's .pdb
// files and the HotSync log.
#pragma once

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "palm/Conduit.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"
#include "palm/store/ManagerProcess.h"
#include "palm/store/Store.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PdbRecords.h"
#include "testsupport/Sandbox.h"

namespace hotsynctest {

using Outcome = testsupport::ProgramRun;
using pdbtest::Record;
using testsupport::Describe;

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text as expected, where "#" stands for one or more digits.
inline bool Matches(std::string_view text, std::string_view expected) {
  std::size_t at = 0;
  for (char c : expected) {
    if (c == '#') {
      const std::size_t start = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
      if (at == start) return false;
    } else if (at < text.size() && text[at] == c) {
      ++at;
    } else {
      return false;
    }
  }
  return at == text.size();
}

// The number that follows the first occurrence of the label, or -1.
inline long NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  std::size_t end = at + label.size();
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return end == at + label.size()
             ? -1
             : std::stol(text.substr(at + label.size(), end - at - label.size()));
}

// A library of the installation, loaded into the test as setup or Kestrun load it.
class Library {
 public:
  explicit Library(const std::string& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  template <typename Function>
  Function Find(const char* name) const {
    return handle_ == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

inline palm::PdbDatabase Database(const std::string& name) {
  palm::PdbDatabase database;
  database.name = name;
  database.creator = CreatorNumber("QVMZ");
  database.type = CreatorNumber("DATA");
  database.version = 1;
  return database;
}

class HotSyncTest : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    ASSERT_EQ(mkdir(PathOf("home").c_str(), 0755), 0);
    hotSyncDir_ = PathOf("H/");
    const Outcome installed = Run({HOTSYNC_PROGRAM, "install", hotSyncDir_});
    ASSERT_EQ(installed.status, 0) << Describe(installed);
  }

  void TearDown() override {
    // A manager that a failing test left running goes with the sandbox.
    if (const pid_t manager = palm::RunningManager(hotSyncDir_); manager != 0) {
      kill(manager, SIGTERM);
    }
    Sandbox::TearDown();
  }

  // The programs see a home of their own, so the recorded location stays in the sandbox.
  std::vector<std::string> Environment(const std::vector<std::string>& extra) const {
    return testsupport::SandboxedEnvironment(PathOf("home"), {"PALM_HOTSYNC_DIR="}, extra);
  }

  pid_t Start(const std::vector<std::string>& arguments,
              const std::vector<std::string>& extraEnvironment = {}) {
    const std::string prefix = PathOf("run-" + std::to_string(++runs_));
    const std::vector<std::string> environment = Environment(extraEnvironment);
    const pid_t pid = testsupport::StartProgram(arguments, &environment, prefix);
    EXPECT_GT(pid, 0) << arguments[0] << " did not start";
    if (pid > 0) outputs_[pid] = prefix;
    return pid;
  }

  Outcome Wait(pid_t pid) {
    if (pid <= 0) return Outcome{};
    return testsupport::WaitProgram(pid, outputs_[pid]);
  }

  Outcome Run(const std::vector<std::string>& arguments,
              const std::vector<std::string>& extraEnvironment = {}) {
    return Wait(Start(arguments, extraEnvironment));
  }

  // The installed hotsync; it finds its installation through the recorded location.
  Outcome Hotsync(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), hotSyncDir_ + "hotsync");
    return Run(arguments);
  }

  void AddUser(const std::string& name) {
    const Outcome added = Hotsync({"user", "add", name});
    ASSERT_EQ(added.status, 0) << Describe(added);
  }

  void AddConduit(const std::string& creator, const std::string& path,
                  const std::string& directory) {
    const Outcome added = Hotsync({"conduit", "add", creator, path, "--directory", directory});
    ASSERT_EQ(added.status, 0) << Describe(added);
  }

  // A registration whose library is no longer what was registered (moved, replaced, damaged):
  // hotsync conduit add refuses such a path, so a good one is registered and then changed.
  void RegisterThenReplace(const std::string& creator, const std::string& path,
                           const std::string& directory) {
    AddConduit(creator, TEST_CONDUIT, directory);
    const Outcome changed = Hotsync({"set", creator, "Conduit", path});
    ASSERT_EQ(changed.status, 0) << Describe(changed);
  }

  // Alice with the test conduit for "TEST" in her folder "Test", and her script.
  void PrepareAlice(const std::string& script) {
    AddUser("Alice");
    AddConduit("TEST", TEST_CONDUIT, "Test");
    ASSERT_EQ(mkdir(PathOf("H/Users/Alice/Test").c_str(), 0755), 0);
    WriteFile("H/Users/Alice/Test/script.txt", script);
  }

  std::vector<std::string> Results() { return Lines(ReadFile("H/Users/Alice/Test/results.txt")); }
  std::string Log() { return ReadFile("H/Users/Alice/HotSync.log"); }

  palm::PdbDatabase ReadHandheld(const std::string& file) {
    palm::PdbDatabase database;
    std::string error;
    EXPECT_TRUE(palm::ReadPdbFile(PathOf("H/Handhelds/Alice/" + file), database, error)) << error;
    return database;
  }

  void WriteHandheld(const std::string& file, const palm::PdbDatabase& database) {
    std::string error;
    ASSERT_TRUE(palm::WritePdbFile(PathOf("H/Handhelds/Alice/" + file), database, error)) << error;
  }

  std::string Code(int32_t result) { return std::to_string(result); }

  std::string hotSyncDir_;

 private:
  int runs_ = 0;
  std::map<pid_t, std::string> outputs_;  // the output files of each child
};

}  // namespace hotsynctest
