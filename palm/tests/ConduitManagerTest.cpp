/*
 * Exercises the C functions that register conduits and keep their values, judging each by its
 * return code, by what it leaves in the caller's buffer and by the text of the store file on disk.
 * The fixture's installation_ decides which store a call reaches, so a test that points it
 * elsewhere changes the outcome of every call after it. The last test goes through dlopen on a
 * copied library instead, because the folder the library file lies in also decides which
 * installation answers.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "palm/ConduitManager.h"
#include "palm/store/Installation.h"
#include "palm/tests/StoreTestSupport.h"

namespace {

// Both helpers read the creator QVMZ through the library's own getters, while StoreText() gives
// the raw file. Tests combine the two to tell a wrong answer from a wrong write.
class ConduitManagerTest : public palmtest::InstallationTest {
 protected:
  // CmGetCreatorValueString into a buffer of the given size; guard bytes after it show any
  // overflow.
  struct StringRead {
    int32_t result;
    std::string text;
    // Goes in as the room offered and comes out as whatever the call left there: unchanged on
    // success, the size needed when the text was cut.
    int32_t size;
  };
  // The buffer is eight bytes longer than the call is told and filled with '#', so a write past
  // bufferSize changes a guard byte. The filling also means that a missing terminator cannot be
  // mistaken for a short text.
  StringRead ReadString(const char* name, int32_t bufferSize, const char* defaultValue = "dflt") {
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize) + 8, '#');
    int32_t size = bufferSize;
    const int32_t result =
        CmGetCreatorValueString("QVMZ", name, buffer.data(), &size, defaultValue);
    for (std::size_t i = static_cast<std::size_t>(bufferSize); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], '#') << "overflow at " << i;
    // With a size of 0 the call has no room even for a terminator, so the buffer is still all '#'
    // and must not be read as a C string.
    return {result, bufferSize > 0 ? std::string(buffer.data()) : std::string(), size};
  }

  uint32_t ReadDword(const char* name, uint32_t defaultValue, int32_t expectedResult = 0) {
    // A starting value that no test expects back, so a call that leaves the output untouched is
    // noticed.
    uint32_t value = 12345;
    EXPECT_EQ(CmGetCreatorValueDword("QVMZ", name, &value, defaultValue), expectedResult);
    return value;
  }
};

TEST_F(ConduitManagerTest, SetupRegistrationReadsBackAndCanBeRedone) {
  const char* conduit = "/opt/pellor/dravolt.so";
  // What setup does: remove any earlier registration, then register and describe the conduit.
  EXPECT_EQ(CmRemoveConduitByCreatorID("QVMZ"), kCmErrNotFound);
  ASSERT_EQ(CmInstallCreator("QVMZ", 1), 0);
  EXPECT_EQ(CmSetCreatorName("QVMZ", conduit), 0);
  EXPECT_EQ(CmSetCreatorDirectory("QVMZ", "Pellor"), 0);
  EXPECT_EQ(CmSetCreatorIntegrate("QVMZ", 0), 0);
  EXPECT_EQ(CmSetCreatorValueString("QVMZ", "ProxyServer", "proxy.example.com"), 0);

  // The defaults "dflt" and 99 differ from everything set above, so an absent value cannot pass
  // for a stored one. This matters most for Integrate, whose stored value is 0.
  EXPECT_EQ(ReadString(palm::kConduitValue, 260).text, conduit);
  EXPECT_EQ(ReadString(palm::kDirectoryValue, 260).text, "Pellor");
  EXPECT_EQ(ReadDword(palm::kIntegrateValue, 99), 0u);
  EXPECT_EQ(ReadDword(palm::kTypeValue, 99), 1u);
  const std::string text = StoreText();
  // The line breaks on both sides make this match a whole line of the store, not a part of a
  // longer one.
  EXPECT_NE(text.find("\nregister QVMZ\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nstring QVMZ Conduit /opt/pellor/dravolt.so\n"), std::string::npos);

  // A second registration is refused and changes nothing.
  EXPECT_EQ(CmInstallCreator("QVMZ", 1), kCmErrAlreadyRegistered);
  EXPECT_EQ(StoreText(), text);

  // Removal takes the registration and every value with it.
  EXPECT_EQ(CmRemoveConduitByCreatorID("QVMZ"), 0);
  EXPECT_EQ(ReadString(palm::kConduitValue, 260).text, "dflt");
  EXPECT_EQ(ReadString("ProxyServer", 64).text, "dflt");
  EXPECT_EQ(CmRemoveConduitByCreatorID("QVMZ"), kCmErrNotFound);
  // Loads the store afresh from disk, so the check does not rest on the getters alone: they would
  // give the default even if the bare registration had been left behind.
  palm::Store store;
  std::string error;
  ASSERT_TRUE(palm::Store::Load(HotSyncDir(), store, error)) << error;
  EXPECT_FALSE(store.IsRegistered("QVMZ"));
  EXPECT_EQ(CmInstallCreator("QVMZ", 1), 0);
}

TEST_F(ConduitManagerTest, EntryPointsSetupNeverCallsStoreAndAnswer) {
  // No CmInstallCreator comes first: these setters must succeed for a creator that is not
  // registered.
  EXPECT_EQ(CmSetCreatorFile("QVMZ", "file"), 0);
  EXPECT_EQ(CmSetCreatorRemote("QVMZ", "remote"), 0);
  EXPECT_EQ(CmSetCreatorPriority("QVMZ", 2), 0);
  EXPECT_EQ(CmSetCreatorInfo("QVMZ", "info"), 0);

  char module[32] = "junk";
  // The size is not set again before the second read, which needs 22 bytes for the 21 characters
  // and the terminator. A failed lookup must therefore not shrink it below that.
  int32_t size = sizeof module;
  EXPECT_EQ(CmGetCreatorModule("QVMZ", module, &size), kCmErrNotFound);
  // A failed lookup clears the buffer, so a caller that ignores the result finds an empty text
  // instead of "junk".
  EXPECT_STREQ(module, "");
  EXPECT_EQ(CmSetCreatorModule("QVMZ", "/opt/pellor/module.so"), 0);
  EXPECT_EQ(CmGetCreatorModule("QVMZ", module, &size), 0);
  EXPECT_STREQ(module, "/opt/pellor/module.so");
  EXPECT_EQ(ReadDword("Priority", 0), 2u);
  EXPECT_EQ(ReadString("Remote", 64).text, "remote");
}

TEST_F(ConduitManagerTest, ValuesComeBackByKindOrAsTheDefault) {
  // Values need no registration.
  ASSERT_EQ(CmSetCreatorValueString("QVMZ", "ProxyServer", "proxy.example.com"), 0);
  ASSERT_EQ(CmSetCreatorValueDword("QVMZ", "ProxyPort", 8080), 0);
  // 0x30000 does not fit in 16 bits, so this value would come back as 0 if it were narrowed
  // anywhere on the way.
  ASSERT_EQ(CmSetCreatorValueDword("QVMZ", "AccelTime", 0x30000), 0);
  ASSERT_EQ(CmSetCreatorValueString("QVMZ", "Empty", ""), 0);

  EXPECT_EQ(ReadString("ProxyServer", 64).text, "proxy.example.com");
  // An empty text that was stored is a value in its own right and must not be replaced by the
  // default.
  EXPECT_EQ(ReadString("Empty", 64).text, "");
  EXPECT_EQ(ReadString("Absent", 64).text, "dflt");
  EXPECT_EQ(ReadString("ProxyPort", 64).text, "dflt");  // a dword is no text
  // A null default counts as an empty text.
  EXPECT_EQ(ReadString("Absent", 64, nullptr).text, "");
  EXPECT_EQ(ReadString("Absent", 64).result, 0);

  EXPECT_EQ(ReadDword("ProxyPort", 0), 8080u);
  EXPECT_EQ(ReadDword("AccelTime", 0), 0x30000u);
  EXPECT_EQ(ReadDword("Absent", 0x30000), 0x30000u);
  EXPECT_EQ(ReadDword("ProxyServer", 7), 7u);  // a text is no dword

  // A value changes kind when set again as the other kind.
  ASSERT_EQ(CmSetCreatorValueString("QVMZ", "ProxyPort", "8081"), 0);
  // The old 8080 is gone: a name holds one value of one kind, so asking for a dword now gives the
  // default 0.
  EXPECT_EQ(ReadDword("ProxyPort", 0), 0u);
  EXPECT_EQ(ReadString("ProxyPort", 64).text, "8081");
}

TEST_F(ConduitManagerTest, ATextThatDoesNotFitIsCutAndTellsTheSizeItNeeds) {
  ASSERT_EQ(CmSetCreatorValueString("QVMZ", "ProxyServer", "proxy.example.com"), 0);  // 17
  struct Case {
    int32_t bufferSize;
    int32_t result;
    std::string text;
    int32_t sizeAfter;
  };
  // The text has 17 characters and needs 18 bytes with its terminator. At 18 it just fits and the
  // size stays as passed; at 17 it is cut to 16 characters plus the terminator, and the size
  // becomes 18, which a caller can use for a second try. At 0 nothing may be written at all.
  for (const Case& c : std::vector<Case>{
           {64, 0, "proxy.example.com", 64},
           {18, 0, "proxy.example.com", 18},
           {17, kCmErrBufferTooSmall, "proxy.example.co", 18},
           {8, kCmErrBufferTooSmall, "proxy.e", 18},
           {1, kCmErrBufferTooSmall, "", 18},
           {0, kCmErrBufferTooSmall, "", 18},
       }) {
    const StringRead read = ReadString("ProxyServer", c.bufferSize);
    EXPECT_EQ(read.result, c.result) << c.bufferSize;
    EXPECT_EQ(read.text, c.text) << c.bufferSize;
    EXPECT_EQ(read.size, c.sizeAfter) << c.bufferSize;
  }
}

TEST_F(ConduitManagerTest, BadArgumentsAreRefusedWithoutTouchingTheStore) {
  const std::string before = StoreText();
  char buffer[64];
  int32_t size = sizeof buffer;
  uint32_t value = 0;
  // A creator must be exactly four printable characters: here it is missing, empty, one short, one
  // too long, or of the right length but with a control character in it.
  for (const char* creator : {static_cast<const char*>(nullptr), "", "QVM", "QVMZZ", "QV\x01Z"}) {
    EXPECT_EQ(CmInstallCreator(creator, 1), kCmErrBadArgument);
    EXPECT_EQ(CmRemoveConduitByCreatorID(creator), kCmErrBadArgument);
    EXPECT_EQ(CmSetCreatorName(creator, "/x.so"), kCmErrBadArgument);
    EXPECT_EQ(CmSetCreatorValueDword(creator, "N", 1), kCmErrBadArgument);
    EXPECT_EQ(CmGetCreatorValueString(creator, "N", buffer, &size, "d"), kCmErrBadArgument);
    // Even a refused read fills the output with the default, so callers need not check the result
    // before using it.
    EXPECT_STREQ(buffer, "d");
    EXPECT_EQ(CmGetCreatorValueDword(creator, "N", &value, 5), kCmErrBadArgument);
    EXPECT_EQ(value, 5u);
  }
  EXPECT_EQ(CmSetCreatorName("QVMZ", nullptr), kCmErrBadArgument);
  EXPECT_EQ(CmSetCreatorValueString("QVMZ", nullptr, "x"), kCmErrBadArgument);
  EXPECT_EQ(CmSetCreatorValueString("QVMZ", "N", nullptr), kCmErrBadArgument);
  EXPECT_EQ(CmSetCreatorValueDword("QVMZ", nullptr, 1), kCmErrBadArgument);
  EXPECT_EQ(CmGetCreatorValueString("QVMZ", nullptr, buffer, &size, "d"), kCmErrBadArgument);
  EXPECT_EQ(CmGetCreatorValueString("QVMZ", "N", nullptr, &size, "d"), kCmErrBadArgument);
  EXPECT_EQ(CmGetCreatorValueString("QVMZ", "N", buffer, nullptr, "d"), kCmErrBadArgument);
  EXPECT_EQ(CmGetCreatorValueDword("QVMZ", "N", nullptr, 0), kCmErrBadArgument);
  EXPECT_EQ(CmGetCreatorModule("QVMZ", nullptr, &size), kCmErrBadArgument);
  EXPECT_EQ(CmGetHotSyncExecPath(nullptr, &size), kCmErrBadArgument);
  EXPECT_EQ(CmGetHotSyncExecPath(buffer, nullptr), kCmErrBadArgument);
  EXPECT_EQ(StoreText(), before);
}

TEST_F(ConduitManagerTest, AnUnreadableStoreGivesTheDefaultAndAnError) {
  // The closing quote is missing, so the store cannot be parsed. Setters must then refuse rather
  // than start a new store, which would wipe out what the file holds; the comparison at the end
  // checks that.
  const std::string nonsense = "string QVMZ ProxyServer \"unterminated\n";
  WriteFile("HotSync/hotsync-store.txt", nonsense);
  const StringRead read = ReadString("ProxyServer", 64, "fallback");
  EXPECT_EQ(read.result, kCmErrStore);
  EXPECT_EQ(read.text, "fallback");
  EXPECT_EQ(ReadDword("ProxyPort", 3, kCmErrStore), 3u);
  EXPECT_EQ(CmSetCreatorValueString("QVMZ", "ProxyServer", "x"), kCmErrStore);
  EXPECT_EQ(CmInstallCreator("QVMZ", 1), kCmErrStore);
  EXPECT_EQ(StoreText(), nonsense);

  // The folder does not exist, which must be reported differently from a store that exists but
  // cannot be read.
  installation_.Set(PathOf("nowhere").c_str());
  EXPECT_EQ(ReadString("ProxyServer", 64, "fallback").result, kCmErrNotInstalled);
  EXPECT_EQ(ReadString("ProxyServer", 64, "fallback").text, "fallback");
  EXPECT_EQ(ReadDword("ProxyPort", 3, kCmErrNotInstalled), 3u);
  EXPECT_EQ(CmSetCreatorValueDword("QVMZ", "ProxyPort", 1), kCmErrNotInstalled);
}

TEST_F(ConduitManagerTest, ExecPathFollowsTheEnvironmentThenTheRecordThenFails) {
  // This library lies in the build folder, which is no installation.
  const std::string recorded = MakeInstallation("Recorded");
  char path[260];
  int32_t size = sizeof path;
  ASSERT_EQ(CmGetHotSyncExecPath(path, &size), 0);
  EXPECT_EQ(std::string(path), HotSyncDir() + "hotsync");
  EXPECT_EQ(size, static_cast<int32_t>(std::strlen(path)));

  std::string error;
  ASSERT_TRUE(palm::RecordInstallation(recorded, error)) << error;
  ASSERT_TRUE(Exists("config/palm-hotsync/location"));
  // A successful call leaves the length without the terminator in size. Passing that on would
  // offer one byte too few for the same path, so the full size is restored before each call that
  // must succeed.
  size = sizeof path;
  ASSERT_EQ(CmGetHotSyncExecPath(path, &size), 0);
  EXPECT_EQ(std::string(path), HotSyncDir() + "hotsync");  // the environment comes first

  installation_.Set(nullptr);
  size = sizeof path;
  ASSERT_EQ(CmGetHotSyncExecPath(path, &size), 0);
  EXPECT_EQ(std::string(path), recorded + "hotsync");

  // A buffer too small is never overrun.
  const std::string full = recorded + "hotsync";
  char small[12];
  std::memset(small, '#', sizeof small);
  // Eight bytes take seven characters and the terminator at index 7, which makes small[8] the
  // first byte that must stay '#'.
  size = 8;
  EXPECT_EQ(CmGetHotSyncExecPath(small, &size), kCmErrBufferTooSmall);
  EXPECT_EQ(std::string(small), full.substr(0, 7));
  EXPECT_EQ(small[8], '#');
  EXPECT_EQ(size, static_cast<int32_t>(full.size() + 1));

  // With neither the environment nor a record left, no source names an installation, and the
  // buffer must come back empty.
  std::filesystem::remove(PathOf("config/palm-hotsync/location"));
  size = sizeof path;
  EXPECT_EQ(CmGetHotSyncExecPath(path, &size), kCmErrNotInstalled);
  EXPECT_STREQ(path, "");
  installation_.Set(PathOf("nowhere").c_str());
  EXPECT_EQ(CmGetHotSyncExecPath(path, &size), kCmErrNotInstalled);
}

// What setup and Kestrun do: load the library by path and look up its entry points. A copy
// installed beside hotsync answers its own installation before the environment's.
TEST_F(ConduitManagerTest, ALoadedCopyInAnInstallationAnswersItsOwnFolder) {
  const std::string own = MakeInstallation("Own");
  std::filesystem::copy_file(CONDMGR_LIBRARY, own + "condmgr.so");
  // RTLD_NOW makes an unresolved function fail here instead of at its first call, and RTLD_LOCAL
  // keeps the copy's symbols from serving other libraries.
  void* library = ::dlopen((own + "condmgr.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  for (const char* name :
       {"CmGetHotSyncExecPath", "CmGetCreatorModule", "CmInstallCreator", "CmSetCreatorModule",
        "CmSetCreatorDirectory", "CmSetCreatorFile", "CmSetCreatorRemote", "CmSetCreatorName",
        "CmSetCreatorPriority", "CmSetCreatorInfo", "CmSetCreatorIntegrate",
        "CmSetCreatorValueDword", "CmSetCreatorValueString", "CmGetCreatorValueString",
        "CmGetCreatorValueDword", "CmRemoveConduitByCreatorID"})
    EXPECT_NE(::dlsym(library, name), nullptr) << name;

  // The calls must go through these pointers. Calling the functions by name would reach the
  // library this test is linked with, not the copy.
  auto getExecPath =
      reinterpret_cast<decltype(&CmGetHotSyncExecPath)>(::dlsym(library, "CmGetHotSyncExecPath"));
  auto setString = reinterpret_cast<decltype(&CmSetCreatorValueString)>(
      ::dlsym(library, "CmSetCreatorValueString"));
  ASSERT_NE(getExecPath, nullptr);
  ASSERT_NE(setString, nullptr);
  char path[260];
  int32_t size = sizeof path;
  ASSERT_EQ(getExecPath(path, &size), 0);
  EXPECT_EQ(std::string(path), own + "hotsync");
  ASSERT_EQ(setString("QVMZ", "ProxyServer", "own.example.com"), 0);
  ::dlclose(library);

  // The value must land beside the copy, while the store that the environment names stays without
  // it.
  EXPECT_NE(ReadFile("Own/hotsync-store.txt").find("own.example.com"), std::string::npos);
  EXPECT_EQ(StoreText().find("own.example.com"), std::string::npos);
}

}  // namespace
