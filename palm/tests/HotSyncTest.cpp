// End to end: the hotsync program of a fresh installation in the sandbox, run as a child process,
// with testconduit.so as its conduit. What is checked is what a user or a peer sees: the output
// and exit status, the files of the installation, the handheld's .pdb files and the HotSync log.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "palm/Conduit.h"
#include "palm/ConduitManager.h"
#include "palm/HotSyncApi.h"
#include "palm/InstallAide.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"
#include "palm/store/Store.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/Sandbox.h"

namespace {

using Outcome = testsupport::ProgramRun;
using testsupport::Describe;

// Splits at line feeds. A line feed at the end adds no empty line, so "a\nb\n" gives two lines and
// an empty text none, which lets the tests compare the number of results directly. Empty lines in
// between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text as expected, where "#" stands for one or more digits.
bool Matches(std::string_view text, std::string_view expected) {
  // The position in text moves forward only and is never taken back, so one pass decides. For
  // "write 0 id=261" and "write 0 id=#" the literal characters bring it to 11 and the "#" takes it
  // to 14, the end.
  std::size_t at = 0;
  for (char c : expected) {
    if (c == '#') {
      // A "#" takes the whole run of digits, so a digit or a second "#" straight after it in the
      // pattern can never match. A minus sign is no digit, so "#" doesn't match a negative number.
      const std::size_t start = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
      if (at == start) return false;
    } else if (at < text.size() && text[at] == c) {
      ++at;
    } else {
      return false;
    }
  }
  // Text left over after the pattern is a mismatch, so this compares whole lines and not
  // beginnings.
  return at == text.size();
}

// The number that follows the first occurrence of the label, or -1.
long NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  std::size_t end = at + label.size();
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  // The end has not moved if no digit follows the label directly, and that gives -1 as a missing
  // label does. A sign or a blank after the label counts as no digit too.
  return end == at + label.size()
             ? -1
             : std::stol(text.substr(at + label.size(), end - at - label.size()));
}

// A library of the installation, loaded into the test as setup or Kestrun load it.
class Library {
 public:
  // RTLD_NOW resolves the functions the library needs at once, so one that can't be resolved fails
  // here and not at a later call. RTLD_LOCAL keeps its symbols out of the way of libraries loaded
  // later. A failure leaves a null handle, which Find turns into a null pointer.
  explicit Library(const std::string& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // Function is a pointer type, usually decltype of the declared function's address. The result is
  // null if the library or the name is missing, so callers check it before the call, and it must
  // not be used once the Library is gone.
  template <typename Function>
  Function Find(const char* name) const {
    return handle_ == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(handle_, name));
  }

 private:
  // Owned by this object; null if the library could not be loaded.
  void* handle_;
};

// The attributes carry the category in their low bits and the flags above them: kRecordDirty | 3
// is read back by the conduit as attr=0x40 cat=3.
palm::PdbRecord Record(uint32_t id, uint8_t attributes, std::vector<uint8_t> data) {
  palm::PdbRecord record;
  record.uniqueId = id;
  record.attributes = attributes;
  record.data = std::move(data);
  return record;
}

// A database with no records and no application info block; a test adds what it needs. Its creator
// is QVMZ while the test conduit is registered for TEST, yet the scripts open daily by its name.
palm::PdbDatabase Database(const std::string& name) {
  palm::PdbDatabase database;
  database.name = name;
  database.creator = CreatorNumber("QVMZ");
  database.type = CreatorNumber("DATA");
  database.version = 1;
  return database;
}

// Gives each test a fresh installation in H and runs its programs as children with their own
// environment. The helpers that assert are void, as a fatal assertion requires; such a failure
// leaves the helper, not the test that called it.
class HotSyncTest : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    // The install command records its location below this home folder, so the folder has to be
    // there before the first program runs.
    ASSERT_EQ(mkdir(PathOf("home").c_str(), 0755), 0);
    // The slash at the end matters: tests append file names directly, and the recorded location
    // and the folder a conduit is given are compared with it included.
    hotSyncDir_ = PathOf("H/");
    const Outcome installed = Run({HOTSYNC_PROGRAM, "install", hotSyncDir_});
    ASSERT_EQ(installed.status, 0) << Describe(installed);
  }

  void TearDown() override {
    // A manager that a failing test left running goes with the sandbox.
    std::istringstream pid(ReadFile("H/hotsync.pid"));
    // readlink adds no terminating zero. The array starts as zeros and one byte less than its size
    // is offered, so the text is terminated even when the path fills the buffer.
    char program[4096] = {};
    // The number alone is not trusted, since the manager test writes the pid of the test process
    // itself into this file. Only a process whose executable is called hotsync is signalled. A
    // number of 0 or below would make kill address a group of processes.
    if (long number = 0; pid >> number && number > 0 &&
                         readlink(("/proc/" + std::to_string(number) + "/exe").c_str(), program,
                                  sizeof program - 1) > 0 &&
                         std::string(program).ends_with("/hotsync")) {
      // This comes before Sandbox::TearDown, while the installation the pid was read from is still
      // in place.
      kill(static_cast<pid_t>(number), SIGTERM);
    }
    Sandbox::TearDown();
  }

  // The programs see a home of their own, so the recorded location stays in the sandbox.
  std::vector<std::string> Environment(const std::vector<std::string>& extra) const {
    return testsupport::SandboxedEnvironment(PathOf("home"), {"PALM_HOTSYNC_DIR="}, extra);
  }

  pid_t Start(const std::vector<std::string>& arguments,
              const std::vector<std::string>& extraEnvironment = {}) {
    // Each child gets its own prefix, run-1, run-2 and so on, so a child still running and one
    // started after it don't write to the same output files.
    const std::string prefix = PathOf("run-" + std::to_string(++runs_));
    const std::vector<std::string> environment = Environment(extraEnvironment);
    const pid_t pid = testsupport::StartProgram(arguments, &environment, prefix);
    // Start returns a value, so a fatal assertion is not possible here. The failure is recorded,
    // and Wait accepts the pid that stands for it.
    EXPECT_GT(pid, 0) << arguments[0] << " did not start";
    if (pid > 0) outputs_[pid] = prefix;
    return pid;
  }

  Outcome Wait(pid_t pid) {
    // A child that didn't start has no output to collect, and waitpid would take -1 to mean any
    // child. Start has already reported the failure, so an empty outcome is enough.
    if (pid <= 0) return Outcome{};
    // The pid has to come from Start: the map's index operator would make an empty prefix for one
    // it doesn't know.
    return testsupport::WaitProgram(pid, outputs_[pid]);
  }

  Outcome Run(const std::vector<std::string>& arguments,
              const std::vector<std::string>& extraEnvironment = {}) {
    return Wait(Start(arguments, extraEnvironment));
  }

  // The installed hotsync; it finds its installation through the recorded location.
  Outcome Hotsync(std::vector<std::string> arguments) {
    // The arguments are taken by value because the program's path is put in front of them.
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
    // The set command writes the value Conduit as plain text and doesn't look at the library,
    // which is how a path that conduit add refuses gets into the store.
    const Outcome changed = Hotsync({"set", creator, "Conduit", path});
    ASSERT_EQ(changed.status, 0) << Describe(changed);
  }

  // Alice with the test conduit for "TEST" in her folder "Test", and her script.
  void PrepareAlice(const std::string& script) {
    AddUser("Alice");
    AddConduit("TEST", TEST_CONDUIT, "Test");
    // Neither adding the user nor registering the conduit makes this folder, so it is made here
    // for the script, which has to be in place before the first HotSync.
    ASSERT_EQ(mkdir(PathOf("H/Users/Alice/Test").c_str(), 0755), 0);
    WriteFile("H/Users/Alice/Test/script.txt", script);
  }

  // The conduit starts this file afresh at each HotSync, so the lines are those of the latest one,
  // the properties line first.
  std::vector<std::string> Results() { return Lines(ReadFile("H/Users/Alice/Test/results.txt")); }
  std::string Log() { return ReadFile("H/Users/Alice/HotSync.log"); }

  palm::PdbDatabase ReadHandheld(const std::string& file) {
    palm::PdbDatabase database;
    std::string error;
    // On failure the test goes on with whatever the database then holds, so callers that index
    // records assert their number first.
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
  // Filled by Start and read by Wait, keyed by pid, so that children can be waited for in another
  // order than they were started.
  std::map<pid_t, std::string> outputs_;  // the output files of each child
};

// --- installation, users, registrations, values ---------------------------------------------

TEST_F(HotSyncTest, InstallCopiesTheProgramsAndRecordsTheLocation) {
  for (const char* file : {"hotsync", "handheld", "sync20.so", "hslog20.so", "condmgr.so",
                           "instaide.so", "hsapi.so", "libpellorui.so", "libpellorclock.so"}) {
    struct stat status;
    ASSERT_EQ(stat(PathOf(std::string("H/") + file).c_str(), &status), 0) << file;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << file;
    // Only the two programs are run directly; for the libraries it is enough that they are regular
    // files.
    if (std::strcmp(file, "hotsync") == 0 || std::strcmp(file, "handheld") == 0) {
      EXPECT_NE(status.st_mode & S_IXUSR, 0u) << file;
    }
  }
  EXPECT_TRUE(Exists("H/hotsync-store.txt"));
  EXPECT_TRUE(Exists("H/Users"));
  EXPECT_TRUE(Exists("H/Handhelds"));
  // The file holds the folder and a line feed, nothing more. Programs outside an installation find
  // H through it.
  EXPECT_EQ(ReadFile("home/.config/palm-hotsync/location"), hotSyncDir_ + "\n");

  // Installing again updates the programs and keeps the store.
  AddUser("Alice");
  const Outcome again = Run({HOTSYNC_PROGRAM, "install", hotSyncDir_});
  // The folder is far from empty now, but an existing installation is accepted where a folder with
  // other files is refused. Alice still being listed shows that the store was not written anew.
  EXPECT_EQ(again.status, 0) << Describe(again);
  EXPECT_EQ(Hotsync({"users"}).out, "Alice\n");
}

TEST_F(HotSyncTest, InstallRefusesAFolderInUseAndAProgramThatIsMissing) {
  ASSERT_EQ(mkdir(PathOf("busy").c_str(), 0755), 0);
  // A single unrelated file is enough for the refusal, and the checks below show that nothing was
  // added beside it.
  WriteFile("busy/notes.txt", "mine");
  const Outcome busy = Run({HOTSYNC_PROGRAM, "install", PathOf("busy")});
  EXPECT_EQ(busy.status, 1) << Describe(busy);
  EXPECT_TRUE(Contains(busy.err, "not empty")) << busy.err;
  EXPECT_FALSE(Exists("busy/hotsync"));
  EXPECT_EQ(ReadFile("busy/notes.txt"), "mine");

  // A hotsync that was copied without the handheld program beside it.
  ASSERT_EQ(mkdir(PathOf("partial").c_str(), 0755), 0);
  for (const char* file : {"hotsync", "sync20.so", "hslog20.so", "condmgr.so", "libpellorui.so",
                           "libpellorclock.so"}) {
    WriteFile(std::string("partial/") + file, ReadFile(std::string("H/") + file));
  }
  // WriteFile copies only the contents, so the program needs its execute permission back before it
  // can be run.
  ASSERT_EQ(chmod(PathOf("partial/hotsync").c_str(), 0755), 0);
  const Outcome missing = Run({PathOf("partial/hotsync"), "install", PathOf("fresh")});
  EXPECT_EQ(missing.status, 1) << Describe(missing);
  EXPECT_TRUE(Contains(missing.err, "partial/handheld")) << missing.err;
  // The missing program is noticed before the target is made, so a failed install leaves no
  // half-filled folder.
  EXPECT_FALSE(Exists("fresh"));
}

TEST_F(HotSyncTest, UsageAndTheInstallationTheCommandsFind) {
  const Outcome help = Hotsync({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"usage: hotsync", "Commands:", "Options:", "PALM_HOTSYNC_DIR",
                           "PELLOR_UI", "PELLOR_UI_SCRIPT", "Exit status:"}) {
    EXPECT_TRUE(Contains(help.out, part)) << part;
  }
  const Outcome version = Hotsync({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(Contains(version.out, "hotsync (Pellor desktop) ")) << version.out;

  // Mistakes in the command line end with status 2 and a pointer to the help, while a well-formed
  // command that fails ends with 1. The first entry is empty and stands for hotsync with no
  // command.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{},
                                              {"frobnicate"},
                                              {"user", "remove", "Alice"},
                                              {"sync"},
                                              {"link-timeout", "1", "2"},
                                              {"run", "--fast"},
                                              {"--frobnicate"},
                                              {"install"}}) {
    const Outcome outcome = Hotsync(bad);
    EXPECT_EQ(outcome.status, 2) << Describe(outcome);
    EXPECT_TRUE(Contains(outcome.err, "hotsync: ")) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "Try 'hotsync --help'.")) << outcome.err;
  }

  // --dir comes before $PALM_HOTSYNC_DIR, which comes before the recorded location, for a
  // program outside any installation (the build's own).
  const Outcome second = Run({HOTSYNC_PROGRAM, "install", PathOf("Second")});
  ASSERT_EQ(second.status, 0) << Describe(second);  // now the recorded one
  // H has no users and Second has this one, so the output of the users command tells which
  // installation a command used: nothing for H, InSecond for Second.
  ASSERT_EQ(Run({PathOf("Second/hotsync"), "user", "add", "InSecond"}).status, 0);
  const std::string outside = HOTSYNC_PROGRAM;
  // The option, the variable and the recorded location name different folders where they compete,
  // so each result can have only one source. With --dir H and the variable set to Second, the
  // empty list proves that the option won.
  EXPECT_EQ(
      Run({outside, "--dir", hotSyncDir_, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("Second")}).out,
      "");
  EXPECT_EQ(Run({outside, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("Second")}).out, "InSecond\n");
  EXPECT_EQ(Run({outside, "users"}, {"PALM_HOTSYNC_DIR=" + hotSyncDir_}).out, "");
  EXPECT_EQ(Run({outside, "users"}).out, "InSecond\n");

  // A program inside an installation uses it before anything else but --dir, so a copied
  // installation acts on itself.
  const std::string first = hotSyncDir_ + "hotsync";
  EXPECT_EQ(Run({first, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("Second")}).out, "");
  std::filesystem::copy(hotSyncDir_, PathOf("Copy"), std::filesystem::copy_options::recursive);
  EXPECT_EQ(Run({PathOf("Copy/hotsync"), "user", "add", "InCopy"}).status, 0);
  EXPECT_EQ(Run({PathOf("Copy/hotsync"), "users"}).out, "InCopy\n");
  EXPECT_EQ(Run({first, "users"}).out, "");
  EXPECT_EQ(Run({first, "--dir", PathOf("Copy"), "users"}).out, "InCopy\n");

  // The variable names a folder that exists but holds no installation. That is an error and not a
  // reason to fall back to the recorded location, which would have listed InSecond.
  const Outcome nowhere = Run({outside, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("home")});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_TRUE(Contains(nowhere.err, "not a HotSync installation")) << nowhere.err;
  // With the recorded location gone and the variable not set, no source is left, and the message
  // names the command that makes an installation.
  ASSERT_EQ(unlink(PathOf("home/.config/palm-hotsync/location").c_str()), 0);
  const Outcome unrecorded = Run({outside, "users"});
  EXPECT_EQ(unrecorded.status, 1);
  EXPECT_TRUE(Contains(unrecorded.err, "hotsync install")) << unrecorded.err;
}

TEST_F(HotSyncTest, UsersAreAddedOnceWithTheirFolders) {
  AddUser("Alice");
  AddUser("Bob Smith");
  EXPECT_TRUE(Exists("H/Users/Alice/Install"));
  EXPECT_TRUE(Exists("H/Handhelds/Alice"));
  EXPECT_TRUE(Exists("H/Users/Bob Smith/Install"));
  EXPECT_EQ(Hotsync({"users"}).out, "Alice\nBob Smith\n");

  const Outcome duplicate = Hotsync({"user", "add", "Alice"});
  EXPECT_EQ(duplicate.status, 1);
  EXPECT_TRUE(Contains(duplicate.err, "exists already")) << duplicate.err;
  // In turn an empty name, the parent folder, a name with a slash and a name with a control
  // character. Each would be trouble as a folder name, while the blank in "Bob Smith" is allowed.
  for (const char* bad : {"", "..", "a/b", "bell\a"}) {
    const Outcome refused = Hotsync({"user", "add", bad});
    EXPECT_EQ(refused.status, 1) << bad;
  }
  // A name "a/b" taken as a path would have made the folder a on the way.
  EXPECT_FALSE(Exists("H/Users/a"));
  EXPECT_EQ(Hotsync({"users"}).out, "Alice\nBob Smith\n");
}

TEST_F(HotSyncTest, ConduitsAreRegisteredListedAndRemoved) {
  // A relative path is made absolute from the folder hotsync runs in.
  std::filesystem::create_directories(PathOf("lib"));
  std::filesystem::copy_file(TEST_CONDUIT, PathOf("lib/dravolt.so"));
  // With a null buffer getcwd allocates the text itself, so it has to be freed below.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(Root().c_str()), 0);
  const Outcome added =
      Hotsync({"conduit", "add", "QVMZ", "lib/dravolt.so", "--directory", "Pellor"});
  // The folder is restored before the outcome is asserted, because the working directory belongs
  // to the whole test process and a failure would otherwise leave later tests in this sandbox.
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
  ASSERT_EQ(added.status, 0) << Describe(added);
  AddConduit("TEST", TEST_CONDUIT, "Test");
  // One line a conduit: creator, folder and path, parted by tabs. TEST_CONDUIT is a string literal
  // from the build and joins its neighbours at compile time.
  EXPECT_EQ(Hotsync({"conduit", "list"}).out,
            "QVMZ\tPellor\t" + PathOf("lib/dravolt.so") + "\nTEST\tTest\t" TEST_CONDUIT "\n");
  // What the Conduit Manager reads back.
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Conduit"}).out, PathOf("lib/dravolt.so") + "\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Directory"}).out, "Pellor\n");
  // The value Integrate was not given on the command line; registering writes it as 0.
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Integrate"}).out, "0\n");
  {
    Library condmgr(hotSyncDir_ + "condmgr.so");
    auto getString = condmgr.Find<decltype(&CmGetCreatorValueString)>("CmGetCreatorValueString");
    ASSERT_NE(getString, nullptr);
    char path[260] = {};
    // The size goes in by pointer as the room in the buffer; the last argument is the default for
    // a value that is not there.
    int32_t size = sizeof path;
    EXPECT_EQ(getString("QVMZ", palm::kConduitValue, path, &size, ""), 0);
    EXPECT_EQ(std::string(path), PathOf("lib/dravolt.so"));
  }

  // The words after "conduit" and a part of the message expected. The messages show the order of
  // the checks: x.so doesn't exist, yet the rows that name it are refused for their creator or
  // folder, before the library is looked at.
  struct Refused {
    std::vector<std::string> words;
    const char* says;
  };
  for (const Refused& refused :
       std::vector<Refused>{{{"add", "QVMZ", TEST_CONDUIT, "--directory", "Other"}, "already"},
                            {{"add", "LONGER", "x.so", "--directory", "X"}, "not a creator"},
                            {{"add", "ABCD", "x.so", "--directory", ".."}, "not a folder name"},
                            {{"add", "ABCD", "x.so", "--directory", "a/b"}, "not a folder name"},
                            {{"add", "ABCD", "x.so", "--directory", ""}, "not a folder name"},
                            {{"add", "ABCD", "absent.so", "--directory", "X"}, "cannot register"},
                            {{"add", "ABCD", LIBRARY_WITHOUT_CONDUIT, "--directory", "X"},
                             "is no conduit: it has no OpenConduit"},
                            {{"remove", "NONE"}, "no conduit is registered"}}) {
    std::vector<std::string> words = refused.words;
    words.insert(words.begin(), "conduit");
    const Outcome outcome = Hotsync(words);
    EXPECT_EQ(outcome.status, 1) << refused.words[1];
    EXPECT_TRUE(Contains(outcome.err, refused.says)) << outcome.err;
  }
  // Leaving out --directory is a mistake in the command line and gives 2, unlike the refusals
  // above.
  EXPECT_EQ(Hotsync({"conduit", "add", "ABCD", "x.so"}).status, 2);  // no --directory

  EXPECT_EQ(Hotsync({"conduit", "remove", "QVMZ"}).status, 0);
  EXPECT_EQ(Hotsync({"conduit", "list"}).out, "TEST\tTest\t" TEST_CONDUIT "\n");
  // Removing the registration takes its values with it, not just its line in the list.
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Conduit"}).status, 1);
}

TEST_F(HotSyncTest, CreatorValuesKeepTextAndNumbers) {
  EXPECT_EQ(Hotsync({"set", "QVMZ", "ProxyServer", "proxy.example.org"}).status, 0);
  EXPECT_EQ(Hotsync({"set", "--dword", "QVMZ", "ProxyPort", "8080"}).status, 0);
  // Numbers may be hexadecimal and are shown in decimal: 0x30000 is 3 times 65536, or 196608.
  EXPECT_EQ(Hotsync({"set", "--dword", "QVMZ", "AccelTime", "0x30000"}).status, 0);
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyServer"}).out, "proxy.example.org\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyPort"}).out, "8080\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "AccelTime"}).out, "196608\n");

  // In turn: trailing text, a prefix with no digits, nothing, one more than 32 bits can hold, a
  // negative number, and a hexadecimal number of 33 bits. The largest that fits, 4294967295, is
  // accepted below.
  for (const char* bad : {"12x", "0x", "", "4294967296", "-1", "0x1FFFFFFFF"}) {
    const Outcome refused = Hotsync({"set", "--dword", "QVMZ", "ProxyPort", bad});
    EXPECT_EQ(refused.status, 1) << bad;
  }
  EXPECT_EQ(Hotsync({"set", "--dword", "QVMZ", "Top", "4294967295"}).status, 0);
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Top"}).out, "4294967295\n");
  // The six refused attempts all named ProxyPort, so the old number shows that none was stored in
  // part.
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyPort"}).out, "8080\n");

  const Outcome absent = Hotsync({"get", "QVMZ", "UseProxy"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_TRUE(Contains(absent.err, "UseProxy")) << absent.err;
  // A missing value leaves the standard output empty and goes to the error output, so it can't be
  // taken for an empty value.
  EXPECT_EQ(absent.out, "");

  Library condmgr(hotSyncDir_ + "condmgr.so");
  auto getDword = condmgr.Find<decltype(&CmGetCreatorValueDword)>("CmGetCreatorValueDword");
  ASSERT_NE(getDword, nullptr);
  // Both this variable and the default passed to the call are 0, so 8080 can only have come from
  // the store.
  uint32_t port = 0;
  EXPECT_EQ(getDword("QVMZ", "ProxyPort", &port, 0), 0);
  EXPECT_EQ(port, 8080u);

  // Without an argument the command reports the time-out, here the default; with one it sets it.
  // Zero is refused.
  EXPECT_EQ(Hotsync({"link-timeout"}).out, "Link time-out: 20000 ms\n");
  EXPECT_EQ(Hotsync({"link-timeout", "300"}).status, 0);
  EXPECT_EQ(Hotsync({"link-timeout"}).out, "Link time-out: 300 ms\n");
  EXPECT_EQ(Hotsync({"link-timeout", "0"}).status, 1);
  EXPECT_EQ(Hotsync({"link-timeout", "soon"}).status, 1);
}

// --- one HotSync -----------------------------------------------------------------------------

TEST_F(HotSyncTest, HotSyncDrivesEverySyncManagerAndLogOperation) {
  // One script covers the life of a registration: a call before it, which must fail, an exclusive
  // open, reads, writes, two new databases, a name that is taken, and log entries. The order
  // matters, as each result depends on the state the commands before it left.
  PrepareAlice(
      "version\n"
      "swap\n"
      "open daily\n"  // before registering
      "register\n"
      "open missing\n"
      "open daily\n"
      "open daily\n"  // opens are exclusive
      "readmodified 4\n"
      "readmodified 16\n"
      "readmodified 16\n"
      "readcategory 3 16\n"
      "readcategory 3 16\n"
      "readcategory 3 16\n"
      "readinfo 2\n"
      "write 258 5 454545\n"
      "write 0 7 4646\n"
      "writeinfo 0A0B0C\n"
      "close\n"
      "create notes TEST DATA 3\n"
      "readinfo 16\n"
      "write 0 1 4747\n"
      "close\n"
      "create scratch TEST DATA 1\n"
      "write 0 0 48\n"
      "purge\n"
      "close\n"
      "create daily TEST DATA 1\n"
      "yield 1\n"
      "yield 1000\n"
      "datetime\n"
      "log -1 0 plain entry from the conduit\n"
      "log 22 1 stamped entry\n"
      "logf 20 0 formatted\n"
      "unregister\n"
      "value QVMZ ProxyServer\n");
  // Set for another creator than the conduit's own, which shows that a conduit can read any
  // creator's value from the same store.
  ASSERT_EQ(Hotsync({"set", "QVMZ", "ProxyServer", "proxy.example.org"}).status, 0);
  palm::PdbDatabase daily = Database("daily");
  daily.appInfo = {1, 2, 3, 4};
  // The flags and categories make the two read loops differ: readmodified finds 258 and 259,
  // readcategory 3 finds 258 and 260, and 257 comes up in neither.
  daily.records = {Record(257, 2, {0xAA}),
                   Record(258, palm::kRecordDirty | 3, {'B', 'B', 'B', 'B', 'B', 'B'}),
                   Record(259, palm::kRecordDeleted | palm::kRecordDirty | 1, {'C', 'C'}),
                   Record(260, 3, {'D', 'D'})};
  WriteHandheld("daily.pdb", daily);

  const Outcome synced = Hotsync({"sync", "Alice"});
  ASSERT_EQ(synced.status, 0) << Describe(synced);

  const std::vector<std::string> results = Results();
  // Line for line the answers to the script, after the properties line. The second buffer that is
  // too small is that of readinfo 2: it gets 0102 of a block of four bytes, and the size is still
  // given as 4.
  const std::vector<std::string> expected = {
      "properties type=0 user=Alice folder=" + hotSyncDir_ +
          "Users/Alice/Test/ creator=TEST card=0",
      "version 0 major=2 minor=1", "swap hh16=3412 hh32=78563412 host16=1234 host32=12345678",
      "open " + Code(kSyncErrNotRegistered), "register 0", "open " + Code(kSyncErrNotFound),
      "open 0", "open " + Code(kSyncErrAlreadyOpen),
      // A buffer smaller than the record is filled and the full size reported.
      "readmodified 0 id=258 attr=0x40 cat=3 size=6 data=42424242",
      "readmodified 0 id=259 attr=0xC0 cat=1 size=2 data=4343",
      "readmodified " + Code(kSyncErrNoMoreRecords),
      "readcategory 0 id=258 attr=0x40 cat=3 size=6 data=424242424242",
      "readcategory 0 id=260 attr=0x00 cat=3 size=2 data=4444",
      "readcategory " + Code(kSyncErrNoMoreRecords), "readinfo 0 size=4 data=0102",
      "write 0 id=258", "write 0 id=#", "writeinfo 0", "close 0", "create 0",
      "readinfo #",  // an error: the database has no application info block
      "write 0 id=#", "close 0", "create 0", "write 0 id=#", "purge 0", "close 0",
      "create " + Code(kSyncErrExists), "yield 0", "yield 0", "datetime 0 value=#", "log 0",
      "log 0", "logf 0", "unregister 0",
      "value 0 proxy.example.org",  // the conduit reads the installation's store
  };
  // Fatal, since the loop and the fixed positions below it would read past the end of a shorter
  // list.
  ASSERT_EQ(results.size(), expected.size()) << ReadFile("H/Users/Alice/Test/results.txt");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(Matches(results[i], expected[i])) << results[i] << " is not " << expected[i];
  }
  // The answer to the write with id 0: after the 11 characters of "write 0 id=" comes the
  // identifier that was assigned. It must not be 0, and the handheld's file must show the same
  // one.
  const uint32_t newId = static_cast<uint32_t>(std::stoul(results[16].substr(11)));
  EXPECT_NE(newId, 0u);
  const long handheldTime = std::stol(results[30].substr(std::strlen("datetime 0 value=")));
  // The difference is taken as a signed long so that either clock may be ahead.
  EXPECT_LE(std::labs(handheldTime - static_cast<long>(palm::PalmTimeNow())), 5);

  // The handheld: the PC's writes are clean, the handheld's dirty and deleted records stay.
  daily = ReadHandheld("daily.pdb");
  ASSERT_EQ(daily.records.size(), 5u);
  struct Expected {
    uint32_t id;
    uint8_t attributes;
    std::vector<uint8_t> data;
  };
  // Only 258, the new record and the application info block were written, so 257, 259 and 260 must
  // be just as they were sent, with 259 still deleted and dirty.
  const std::vector<Expected> records = {
      {257, 2, {0xAA}},
      {258, 5, {0x45, 0x45, 0x45}},
      {259, palm::kRecordDeleted | palm::kRecordDirty | 1, {'C', 'C'}},
      {260, 3, {'D', 'D'}},
      {newId, 7, {0x46, 0x46}}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(daily.records[i].uniqueId, records[i].id) << i;
    EXPECT_EQ(daily.records[i].attributes, records[i].attributes) << i;
    EXPECT_EQ(daily.records[i].data, records[i].data) << i;
  }
  EXPECT_EQ(daily.appInfo, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C}));

  const palm::PdbDatabase notes = ReadHandheld("notes.pdb");
  EXPECT_EQ(notes.name, "notes");
  EXPECT_EQ(notes.creator, CreatorNumber("TEST"));
  EXPECT_EQ(notes.type, CreatorNumber("DATA"));
  EXPECT_EQ(notes.version, 3);
  ASSERT_EQ(notes.records.size(), 1u);
  EXPECT_EQ(notes.records[0].attributes, 1);
  EXPECT_EQ(notes.records[0].data, (std::vector<uint8_t>{0x47, 0x47}));
  // One record was written here before the purge, so the empty list is the purge's work.
  EXPECT_TRUE(ReadHandheld("scratch.pdb").records.empty());

  // The log, and its echo on the terminal.
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "[-1] plain entry from the conduit\n")) << log;
  bool stamped = false;
  for (const std::string& line : Lines(log)) {
    stamped = stamped || Matches(line, "#-#-# #:#:#  [22] stamped entry");
  }
  EXPECT_TRUE(stamped) << log;
  // Searched as plain text, because in Matches the "#" would stand for digits and not for itself.
  EXPECT_TRUE(Contains(log, "[20] formatted #33\n")) << log;
  EXPECT_TRUE(Contains(log, "Longest silence on the link: ")) << log;
  EXPECT_TRUE(Contains(log, "HotSync started for Alice")) << log;
  EXPECT_TRUE(Contains(log, "HotSync completed")) << log;
  EXPECT_TRUE(Contains(synced.out, "plain entry from the conduit")) << synced.out;
}

// Whole files go in and are compared whole at the end, so an installed or rejected file may not be
// rewritten on its way. Good and bad files share the queue, which shows that each is handled on
// its own.
TEST_F(HotSyncTest, QueuedFilesAreInstalledAndDamagedOnesSetAside) {
  AddUser("Alice");
  palm::PdbDatabase application = Database("Pellor");
  application.attributes = palm::kResourceDatabase;
  application.type = CreatorNumber("appl");
  palm::PdbRecord code;
  // A record of a resource database is told apart by type and number, so these are set in place of
  // the identifier and attributes that Record fills in.
  code.resourceType = CreatorNumber("code");
  code.resourceId = 1;
  code.data = {0x4E, 0x75};
  application.records = {code};
  const std::vector<uint8_t> applicationBytes = palm::SerializePdb(application);
  WriteFile("pellor.prc", std::string(applicationBytes.begin(), applicationBytes.end()));
  {
    Library instaide(hotSyncDir_ + "instaide.so");
    auto installFile = instaide.Find<decltype(&PltInstallFile)>("PltInstallFile");
    ASSERT_NE(installFile, nullptr);
    ASSERT_EQ(installFile("Alice", PathOf("pellor.prc").c_str()), 0);
  }
  palm::PdbDatabase memo = Database("MemoDB");
  memo.records = {Record(1, 0, {'h', 'i'})};
  const std::vector<uint8_t> memoBytes = palm::SerializePdb(memo);
  const std::string memoText(memoBytes.begin(), memoBytes.end());
  WriteFile("H/Users/Alice/Install/memo.pdb", memoText);
  // Cut off inside the header, so there is no record list to read. The same 40 bytes must come
  // back in the .rejected file.
  WriteFile("H/Users/Alice/Install/broken.pdb", memoText.substr(0, 40));
  const std::vector<uint8_t> escapeBytes = palm::SerializePdb(Database("../escape"));
  // The queued file's own name is harmless; the database name inside it is what would lead out of
  // the handheld's folder.
  WriteFile("H/Users/Alice/Install/escape.pdb",
            std::string(escapeBytes.begin(), escapeBytes.end()));

  const Outcome synced = Hotsync({"sync", "Alice"});
  // The HotSync runs to its end and still reports failure, because two files could not be
  // installed.
  EXPECT_EQ(synced.status, 1) << Describe(synced);
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/Pellor.prc"),
            std::string(applicationBytes.begin(), applicationBytes.end()));
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/MemoDB.pdb"), memoText);
  EXPECT_FALSE(Exists("H/Handhelds/escape.pdb"));
  // Installed files leave the queue; the others are moved aside, whole.
  EXPECT_FALSE(Exists("H/Users/Alice/Install/pellor.prc"));
  EXPECT_FALSE(Exists("H/Users/Alice/Install/memo.pdb"));
  EXPECT_FALSE(Exists("H/Users/Alice/Install/broken.pdb"));
  EXPECT_EQ(ReadFile("H/Users/Alice/Install/broken.pdb.rejected"), memoText.substr(0, 40));
  EXPECT_TRUE(Exists("H/Users/Alice/Install/escape.pdb.rejected"));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Installed Pellor")) << log;
  EXPECT_TRUE(Contains(log, "Could not install broken.pdb")) << log;
  EXPECT_TRUE(Contains(log, "Could not install escape.pdb")) << log;

  // The next HotSync has nothing left to install.
  const Outcome next = Hotsync({"sync", "Alice"});
  EXPECT_EQ(next.status, 0) << Describe(next);
}

// The silence is the conduit's own sleep, 700 ms against a limit of 300 ms. The create and close
// before it succeed, so the test can tell work that is kept from calls that come too late.
TEST_F(HotSyncTest, SilencePastTheLinkTimeOutDropsTheLink) {
  PrepareAlice(
      "register\n"
      "create daily TEST DATA 1\n"
      "close\n"
      "sleep 700\n"
      "open daily\n"
      "datetime\n"
      "unregister\n");
  ASSERT_EQ(Hotsync({"link-timeout", "300"}).status, 0);
  const Outcome synced = Hotsync({"sync", "Alice"});
  EXPECT_EQ(synced.status, 1) << Describe(synced);
  const std::vector<std::string> results = Results();
  // The properties line and seven answers; the one to sleep, at index 4, is passed over.
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(results[1], "register 0");
  EXPECT_EQ(results[2], "create 0");
  EXPECT_EQ(results[3], "close 0");
  EXPECT_EQ(results[5], "open " + Code(kSyncErrLinkLost));
  // Only the beginning is compared, since the datetime line may carry a value after the code.
  EXPECT_TRUE(results[6].starts_with("datetime " + Code(kSyncErrLinkLost))) << results[6];
  EXPECT_EQ(results[7], "unregister " + Code(kSyncErrLinkLost));

  const std::string log = Log();
  // The sleep sets the lower bound, as the silence can't be shorter than it. A missing label gives
  // -1 and fails there.
  const long silence = NumberAfter(log, "Longest silence on the link: ");
  EXPECT_GE(silence, 700) << log;
  EXPECT_LT(silence, 10000) << log;
  EXPECT_TRUE(Contains(log, "link to the handheld was lost")) << log;
  // What was closed before the silence is on the handheld.
  EXPECT_EQ(ReadHandheld("daily.pdb").name, "daily");
}

// The lock is for one user: a second HotSync for Alice is turned away, Bob's goes through, and the
// first one ends as if nothing had happened.
TEST_F(HotSyncTest, ASecondHotSyncForTheSameUserIsRefused) {
  PrepareAlice("register\nwaitfor go\nunregister\n");
  AddUser("Bob");
  const pid_t first = Start({hotSyncDir_ + "hotsync", "sync", "Alice"});
  // Wait until the first HotSync is inside its conduit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Start doesn't wait, so the test polls for the conduit's first answer. A steady clock is not
  // moved by changes of the system time, and after ten seconds the loop gives up and leaves the
  // failure to the checks below.
  while (!Contains(ReadFile("H/Users/Alice/Test/results.txt"), "register 0") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const Outcome second = Hotsync({"sync", "Alice"});
  EXPECT_EQ(second.status, 1) << Describe(second);
  EXPECT_TRUE(Contains(second.err, "A HotSync for Alice is already under way")) << second.err;
  const Outcome status = Hotsync({"status"});
  // No manager was started, so the first line is right although a HotSync is running.
  EXPECT_EQ(status.out, "not running\nHotSync under way for Alice\n");
  {
    Library hsapi(hotSyncDir_ + "hsapi.so");
    auto syncStatus = hsapi.Find<decltype(&HsGetSyncStatus)>("HsGetSyncStatus");
    ASSERT_NE(syncStatus, nullptr);
    uint32_t busy = 0;
    EXPECT_EQ(syncStatus(&busy), 0);
    EXPECT_NE(busy, 0u);
  }
  // Another user's HotSync goes ahead.
  EXPECT_EQ(Hotsync({"sync", "Bob"}).status, 0);

  // An empty file is enough, as waitfor looks for the name. Written any earlier, it could let the
  // first HotSync end before the refusal was tested.
  WriteFile("H/Users/Alice/Test/go", "");
  const Outcome firstDone = Wait(first);
  EXPECT_EQ(firstDone.status, 0) << Describe(firstDone);
  // The refused HotSync didn't touch these results, which still end with the first one's last
  // answer.
  EXPECT_EQ(Results().back(), "unregister 0");
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");
}

TEST_F(HotSyncTest, AConduitThatCannotRunIsLoggedAndTheHotSyncGoesOn) {
  AddUser("Alice");
  WriteFile("notelf.so", "this is not a shared library");
  // Each bad registration has a folder of its own, A, B or C, so that a folder made for a conduit
  // that never ran can be traced to it.
  RegisterThenReplace("BADA", PathOf("notelf.so"), "A");
  RegisterThenReplace("BADB", PathOf("absent.so"), "B");
  RegisterThenReplace("BADC", LIBRARY_WITHOUT_CONDUIT, "C");
  AddConduit("TEST", TEST_CONDUIT, "Test");
  palm::PdbDatabase daily = Database("daily");
  daily.records = {Record(1, palm::kRecordDirty, {'x'})};
  WriteHandheld("daily.pdb", daily);
  // The record is dirty and no conduit that runs here has a script, so the file must stay the same
  // to the byte.
  const std::string before = ReadFile("H/Handhelds/Alice/daily.pdb");

  const Outcome synced = Hotsync({"sync", "Alice"});
  EXPECT_EQ(synced.status, 1) << Describe(synced);
  EXPECT_TRUE(Contains(synced.err, "had errors")) << synced.err;
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Could not load the conduit of BADA: ")) << log;
  EXPECT_TRUE(Contains(log, "notelf.so")) << log;
  EXPECT_TRUE(Contains(log, "Could not load the conduit of BADB: ")) << log;
  EXPECT_TRUE(Contains(log, "absent.so")) << log;
  EXPECT_TRUE(Contains(log, "has no OpenConduit")) << log;
  EXPECT_TRUE(Contains(log, "completed with errors")) << log;
  // Nothing of theirs was made or touched; the good conduit still ran.
  EXPECT_FALSE(Exists("H/Users/Alice/A"));
  EXPECT_FALSE(Exists("H/Users/Alice/B"));
  EXPECT_FALSE(Exists("H/Users/Alice/C"));
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/daily.pdb"), before);
  // With no script the conduit writes only its properties line, so one line means that it was
  // opened and had nothing to do.
  EXPECT_EQ(Results().size(), 1u);
}

// Runs from a wrong name over a failing conduit and a missing handheld to a damaged store. Every
// state is repaired before the next step, except the last.
TEST_F(HotSyncTest, BadInputChangesNothing) {
  PrepareAlice("register\ncreate made TEST DATA 1\nclose\nunregister\n");
  const Outcome unknown = Hotsync({"sync", "Mallory"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Contains(unknown.err, "no HotSync user named Mallory")) << unknown.err;
  EXPECT_FALSE(Exists("H/Users/Mallory"));
  EXPECT_FALSE(Exists("H/Handhelds/Mallory"));
  // Configuring checks the user as well, and does so although TEST is a registered conduit.
  EXPECT_EQ(Hotsync({"configure", "Mallory", "TEST"}).status, 1);

  // A conduit that answers an error makes the HotSync fail.
  WriteFile("H/Users/Alice/Test/script.txt", "return 5\n");
  EXPECT_EQ(Hotsync({"sync", "Alice"}).status, 1);
  EXPECT_TRUE(Contains(Log(), "ended with error 5")) << Log();
  WriteFile("H/Users/Alice/Test/script.txt",
            "register\ncreate made TEST DATA 1\nclose\nunregister\n");

  // A handheld that is not there.
  ASSERT_EQ(rmdir(PathOf("H/Handhelds/Alice").c_str()), 0);
  // The removal above worked only because the folder was empty, as the script so far just returned
  // an error. The HotSync must report the missing handheld and not make a new one.
  const Outcome noHandheld = Hotsync({"sync", "Alice"});
  EXPECT_EQ(noHandheld.status, 1);
  EXPECT_TRUE(Contains(noHandheld.err, "handheld of Alice is missing")) << noHandheld.err;
  EXPECT_FALSE(Exists("H/Handhelds/Alice"));
  ASSERT_EQ(mkdir(PathOf("H/Handhelds/Alice").c_str(), 0755), 0);

  // A store edited into nonsense stops every command that reads it, and stays as it was.
  const std::string nonsense = "this is\nnot a store {{{\n";
  WriteFile("H/hotsync-store.txt", nonsense);
  // Taken just before the loop, so the comparison at its end covers the sync command below and not
  // the earlier HotSyncs.
  const std::string log = Log();
  // Readers and writers of the store alike. A writer that took a damaged store for an empty one
  // would replace it, which the comparison after the loop would show.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"sync", "Alice"},
                                                {"users"},
                                                {"user", "add", "Bob"},
                                                {"conduit", "list"},
                                                {"set", "QVMZ", "ProxyServer", "x"},
                                                {"get", "QVMZ", "ProxyServer"},
                                                {"configure", "Alice", "TEST"},
                                                {"link-timeout", "300"}}) {
    const Outcome outcome = Hotsync(words);
    EXPECT_EQ(outcome.status, 1) << words[0];
    EXPECT_TRUE(Contains(outcome.err, "hotsync-store.txt")) << words[0] << ": " << outcome.err;
  }
  EXPECT_EQ(ReadFile("H/hotsync-store.txt"), nonsense);
  // The script was restored above, so a HotSync that ran in spite of the store would have left
  // this file.
  EXPECT_FALSE(Exists("H/Handhelds/Alice/made.pdb"));
  EXPECT_FALSE(Exists("H/Users/Bob"));
  EXPECT_EQ(Log(), log);
}

// --- configuration and the sync type ---------------------------------------------------------

TEST_F(HotSyncTest, ConfigureChoosesTheDefaultOrTheNextHotSyncOnly) {
  PrepareAlice("");
  auto syncedType = [&]() {
    const Outcome synced = Hotsync({"sync", "Alice"});
    EXPECT_EQ(synced.status, 0) << Describe(synced);
    const std::vector<std::string> results = Results();
    // "properties " is 11 characters long, so the search for a blank starts at "type" and finds
    // the one after the number. What remains is, for example, "properties type=6".
    return results.empty() ? std::string() : results[0].substr(0, results[0].find(' ', 11));
  };
  const std::string seenPrefix = "directory=" + hotSyncDir_ + "Users/Alice ";

  WriteFile("H/Users/Alice/cfg.txt", "6 1");
  const Outcome asDefault = Hotsync({"configure", "Alice", "TEST"});
  ASSERT_EQ(asDefault.status, 0) << Describe(asDefault);
  EXPECT_TRUE(Contains(asDefault.out, "as the default")) << asDefault.out;
  EXPECT_EQ(ReadFile("H/Users/Alice/cfg-seen.txt"),
            seenPrefix + "type=0 new=0 permanence=0 size=352 kind=0\n");
  // Asked twice because a type stored for the next HotSync only would pass the first time and fail
  // the second.
  EXPECT_EQ(syncedType(), "properties type=6");
  EXPECT_EQ(syncedType(), "properties type=6");

  WriteFile("H/Users/Alice/cfg.txt", "0 1");
  ASSERT_EQ(Hotsync({"configure", "Alice", "TEST"}).status, 0);
  // The record starts from the type in force, now 6, and the answer 0 makes 0 the default again.
  // The next step needs a default that differs from its choice.
  EXPECT_EQ(ReadFile("H/Users/Alice/cfg-seen.txt"),
            seenPrefix + "type=6 new=6 permanence=0 size=352 kind=0\n");
  WriteFile("H/Users/Alice/cfg.txt", "6 2");
  const Outcome nextOnly = Hotsync({"configure", "Alice", "TEST"});
  ASSERT_EQ(nextOnly.status, 0) << Describe(nextOnly);
  EXPECT_TRUE(Contains(nextOnly.out, "next HotSync only")) << nextOnly.out;
  // Any other answer changes nothing, and the record shows the type in force.
  WriteFile("H/Users/Alice/cfg.txt", "9 3");
  ASSERT_EQ(Hotsync({"configure", "Alice", "TEST"}).status, 0);
  EXPECT_EQ(ReadFile("H/Users/Alice/cfg-seen.txt"),
            seenPrefix + "type=6 new=6 permanence=0 size=352 kind=0\n");
  EXPECT_EQ(syncedType(), "properties type=6");
  // The type for one HotSync was used up by the one before, so the default of 0 is back.
  // Configuring in between had not used it up.
  EXPECT_EQ(syncedType(), "properties type=0");

  // This library has nothing to configure with, which is told apart from NONE below, a creator
  // that is not registered at all.
  RegisterThenReplace("NCFG", LIBRARY_WITHOUT_CONDUIT, "None");
  const Outcome cannot = Hotsync({"configure", "Alice", "NCFG"});
  EXPECT_EQ(cannot.status, 1);
  EXPECT_TRUE(Contains(cannot.err, "cannot be configured")) << cannot.err;
  EXPECT_EQ(Hotsync({"configure", "Alice", "NONE"}).status, 1);
}

// --- the manager -----------------------------------------------------------------------------

TEST_F(HotSyncTest, TheManagerRunsInTheBackgroundUntilStopped) {
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");
  // Stopping when nothing runs is a failure, while status just says so.
  EXPECT_EQ(Hotsync({"stop"}).status, 1);
  // A pid file naming a live process that is not the manager does not count.
  WriteFile("H/hotsync.pid", std::to_string(getpid()) + "\n");
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");

  const Outcome started = Hotsync({"run"});
  ASSERT_EQ(started.status, 0) << Describe(started);
  // Holds the number and its line feed; the substr calls below take the last character off.
  const std::string pid = ReadFile("H/hotsync.pid");
  ASSERT_FALSE(pid.empty());
  // The test's own pid was in the file a moment ago, so this shows that the manager replaced it
  // and did not take it for a running one.
  EXPECT_NE(pid, std::to_string(getpid()) + "\n");
  EXPECT_EQ(started.out, "HotSync Manager running (pid " + pid.substr(0, pid.size() - 1) + ")\n");
  EXPECT_EQ(Hotsync({"status"}).out, "running (pid " + pid.substr(0, pid.size() - 1) + ")\n");
  {
    Library hsapi(hotSyncDir_ + "hsapi.so");
    auto check = hsapi.Find<decltype(&HsCheckApiStatus)>("HsCheckApiStatus");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(), 0);
  }
  // The second run must leave the first alone; the stop below still finds it.
  const Outcome twice = Hotsync({"run"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_TRUE(Contains(twice.err, "already running")) << twice.err;

  const Outcome stopped = Hotsync({"stop"});
  EXPECT_EQ(stopped.status, 0) << Describe(stopped);
  // Checked without polling: stop returns only once the manager has removed its file.
  EXPECT_FALSE(Exists("H/hotsync.pid"));
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");

  // In the foreground the same, without leaving the caller.
  const pid_t foreground = Start({hotSyncDir_ + "hotsync", "run", "--foreground"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The command stays in the foreground and so can't be waited for yet. The file must name the
  // very process that was started, which shows that no other process took over.
  while (ReadFile("H/hotsync.pid") != std::to_string(foreground) + "\n" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Hotsync({"status"}).out, "running (pid " + std::to_string(foreground) + ")\n");
  EXPECT_EQ(Hotsync({"stop"}).status, 0);
  // The manager ends with status 0 when stopped, not as a process killed by a signal.
  EXPECT_EQ(Wait(foreground).status, 0);
  EXPECT_FALSE(Exists("H/hotsync.pid"));
}

// --- the handheld's side, as the installation carries it --------------------------------------

TEST_F(HotSyncTest, TheInstalledHandheldProgramAddsAStock) {
  AddUser("Alice");
  const Outcome added = Run({hotSyncDir_ + "handheld", "--dir", hotSyncDir_, "--user", "Alice",
                             "add-stock", "IBM", "--list", "2"});
  ASSERT_EQ(added.status, 0) << Describe(added);
  const palm::PdbDatabase daily = ReadHandheld("daily.pdb");
  ASSERT_EQ(daily.records.size(), 1u);
  const palm::PdbRecord& stock = daily.records[0];
  // Dirty marks the record as changed on the handheld, which is what readmodified looks for in a
  // HotSync.
  EXPECT_NE(stock.attributes & palm::kRecordDirty, 0);
  EXPECT_EQ(stock.Category(), 2);
  // Makes sure the three bytes read at offset 12 are inside the record.
  ASSERT_GE(stock.data.size(), 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stock.data.data()) + 12, 3), "IBM");
}

}  // namespace
