/*
 * Checks how watch list names travel between watchlists.txt on the PC, the sync context and the
 * application info block of the "daily" database. The tests put names into the context, directly
 * or from the file, hand the exchange a block built byte by byte, and compare the resulting block
 * and the sixteen names slot by slot. Which side wins depends on the block's flags, its size and
 * whether the PC's first name is filled. The fixture keeps the configuration and the HotSync
 * installation inside the sandbox through environment variables.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conduit/WatchLists.h"
#include "conduit/tests/ConduitSandbox.h"
#include "palm/ConduitManager.h"
#include "palm/store/Store.h"
#include "platform/ByteOrder.h"
#include "testsupport/ScopedEnvironment.h"

namespace {

using dravolt::testing::ConduitSandbox;
using Names = std::vector<std::string>;  // 16 names
using testsupport::ScopedVariable;

// SetPcNames indexes slots 0 to 15 unchecked, so a list must have 16 entries: three names gain 13
// empty ones, and a longer list loses its tail.
Names PadNames(Names names) {
  names.resize(16);
  return names;
}

// The "daily" block as the handheld keeps it. Names are copied as they are, up to 16 bytes.
std::vector<std::uint8_t> Block(std::uint16_t flags, const Names& names, const std::string& host,
                                std::uint16_t port, std::uint8_t lastId = 15) {
  // Layout: flags at 0, sixteen 16-byte name slots from 2, ids from 258, lastId at 274, host from
  // 276, port at 340. The zero fill supplies the padding and the name terminators.
  std::vector<std::uint8_t> block(344, 0);
  platform::WriteBigEndian16(block.data(), flags);
  // Name 1 lands at 2 + 16 = 18. A 16-byte name fills its slot and leaves no terminator, which the
  // unterminated case below needs.
  for (std::size_t i = 0; i < names.size(); ++i)
    std::memcpy(block.data() + 2 + 16 * i, names[i].data(),
                std::min<std::size_t>(names[i].size(), 16));
  for (int i = 0; i < 16; ++i) block[258 + i] = static_cast<std::uint8_t>(i);
  // The expected blocks carry 15 here when the handheld already had a category block, and 1 when
  // the exchange had to make a new one.
  block[274] = lastId;
  // The host has to fit the 64 bytes up to the port at 340, since its full length is copied.
  std::memcpy(block.data() + 276, host.data(), host.size());
  platform::WriteBigEndian16(block.data() + 340, port);
  return block;
}

const Names kPcNames = PadNames({"Tech", "Banks", "Oil"});
// The empty third name sits between filled ones, so a test notices if a gap is dropped and later
// names move up.
const Names kHandheldNames = PadNames({"HH Growth", "HH Value", "", "HH Four"});

class WatchListsTest : public ConduitSandbox {
 protected:
  void SetUp() override {
    ConduitSandbox::SetUp();
    ::mkdir(PathOf("config").c_str(), 0755);
    // Set before the context is made, so that nothing done there sees the user's own
    // XDG_CONFIG_HOME.
    config_.Set(PathOf("config").c_str());
    MakeContext();
  }

  // A HotSync installation in the sandbox, found through $PALM_HOTSYNC_DIR, holding the proxy
  // settings that setup would have stored.
  void InstallWithProxy(const char* host, std::uint32_t port) {
    ::mkdir(PathOf("HotSync").c_str(), 0755);
    WriteFile("HotSync/hotsync", "#!/bin/sh\nexit 0\n");
    ::chmod(PathOf("HotSync/hotsync").c_str(), 0755);
    std::string error;
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the failure
    // recorded.
    ASSERT_TRUE(palm::CreateStore(PathOf("HotSync"), error)) << error;
    // The Cm calls below take no path, so the variable must already point at the new store.
    installation_.Set(PathOf("HotSync").c_str());
    ASSERT_EQ(CmInstallCreator("QVMZ", 1), 0);
    ASSERT_EQ(CmSetCreatorValueString("QVMZ", "ProxyServer", host), 0);
    ASSERT_EQ(CmSetCreatorValueDword("QVMZ", "ProxyPort", port), 0);
  }

  void SetPcNames(const Names& names) {
    for (int i = 0; i < 16; ++i) Context().watchLists.name[i].Assign(names[i]);
  }
  Names PcNames() {
    Names names;
    for (const auto& name : Context().watchLists.name) names.push_back(name.str());
    return names;
  }

  // A "daily" database holding that block (none when empty), then the exchange as the daily
  // upload runs it; answers the block on the handheld afterwards.
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& block) {
    palm::PdbDatabase daily = NewDatabase("daily");
    daily.appInfo = block;
    PutDatabase(daily);
    // The database must be on the handheld before this call, or an empty one would be created and
    // the block under test missed.
    EXPECT_EQ(Context().OpenOrCreateDatabase("daily"), 0);
    dravolt::ExchangeWatchLists(Context());
    Context().CloseDatabase();
    return DatabaseOnHandheld("daily").appInfo;
  }

  // Stays at nullptr unless InstallWithProxy runs; the test without an installation relies on
  // that.
  ScopedVariable installation_{"PALM_HOTSYNC_DIR", nullptr};
  ScopedVariable config_{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(WatchListsTest, ReadingTakesSixteenNamesOfFifteenCharacters) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "List " + std::to_string(i) + "\n";
  Names firstSixteen;
  for (int i = 0; i < 16; ++i) firstSixteen.push_back("List " + std::to_string(i));
  // Of these 40 characters the first read takes 31, up to the digit 4, and keeps 15 as
  // "ABCDEFGHIJKLMNO". The remaining "56789abcd" becomes the second name.
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  struct Case {
    const char* name;
    std::optional<std::string> file;
    Names expected;
  } cases[] = {
      {"no file", std::nullopt, PadNames({})},
      {"twenty lines", twenty, firstSixteen},
      {"three lines", "Tech\nBanks\nOil\n", kPcNames},
      {"CR LF and an empty line", "Tech\r\n\r\nOil", PadNames({"Tech", "", "Oil"})},
      // The first 31 characters are one read; the rest of the line is the next name.
      {"a line of 40 characters", forty + "\nNext\n",
       PadNames({forty.substr(0, 15), forty.substr(31), "Next"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's file, so "no file" holds wherever that case stands in the table.
    std::remove(PathOf("user/Pellor/watchlists.txt").c_str());
    if (c.file) WriteFile("user/Pellor/watchlists.txt", *c.file);
    // A leftover name shows whether reading clears the slots that the file does not fill, even
    // when there is no file.
    SetPcNames(PadNames({"stale"}));
    dravolt::ReadWatchLists(Context());
    EXPECT_EQ(PcNames(), c.expected);
  }
}

TEST_F(WatchListsTest, WritingGivesSixteenLinesAndAFailedWriteKeepsTheOldFile) {
  SetPcNames(kHandheldNames);
  dravolt::WriteWatchLists(Context());
  std::string expected = "HH Growth\r\nHH Value\r\n\r\nHH Four\r\n";
  for (int i = 4; i < 16; ++i) expected += "\r\n";
  EXPECT_EQ(ReadFile("user/Pellor/watchlists.txt"), expected);

  // Other names than before, so finding the old text afterwards proves that the failed write left
  // the file alone.
  SetPcNames(kPcNames);
  {
    // The new text would take 44 bytes, well over the limit of 8. The inner braces end the limit
    // before the file is checked.
    testsupport::FileSizeLimit limit(8);  // a full disk
    dravolt::WriteWatchLists(Context());
  }
  EXPECT_EQ(ReadFile("user/Pellor/watchlists.txt"), expected);
}

constexpr const char* kProxy = "proxy.example.com";
constexpr std::uint16_t kProxyPort = 8080;

TEST_F(WatchListsTest, ExchangeReconcilesTheNamesWithTheHandheldBlock) {
  InstallWithProxy(kProxy, kProxyPort);
  const std::vector<std::uint8_t> none;
  // A category block without the proxy part, as an older handheld keeps it, and less than that.
  std::vector<std::uint8_t> shortBlock = Block(0, kHandheldNames, "", 0);
  // 276 = 2 flag bytes + 256 of names + 16 ids + 2, which is exactly where the proxy host would
  // start.
  shortBlock.resize(276);
  std::vector<std::uint8_t> renamedShortBlock = Block(0x0001, kHandheldNames, "", 0);
  renamedShortBlock.resize(276);
  std::vector<std::uint8_t> partOfABlock = Block(0, kHandheldNames, "", 0);
  // Six whole names fit into 100 bytes, yet they must not be used, because the category block is
  // incomplete.
  partOfABlock.resize(100);
  const Names noNames = PadNames({});
  // The first name fills all 16 bytes, so reading on to a zero byte would run into "Second".
  const Names unterminated = PadNames({"ABCDEFGHIJKLMNOP", "Second"});
  const Names cut = PadNames({"ABCDEFGHIJKLMNO", "Second"});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> handheld;
    Names pc;
    std::vector<std::uint8_t> expectedBlock;
    Names expectedPc;
  } cases[] = {
      {"no block, PC names: a new block", none, kPcNames, Block(0, kPcNames, kProxy, kProxyPort, 1),
       kPcNames},
      {"no block, no PC names: nothing written", none, noNames, none, noNames},
      {"flags 0x0001: the handheld's names win", Block(0x0001, kHandheldNames, "", 0), kPcNames,
       Block(0, kHandheldNames, kProxy, kProxyPort), kHandheldNames},
      {"flags 0x0002: cleared, the PC's names win", Block(0x0002, kHandheldNames, "", 0), kPcNames,
       Block(0, kPcNames, kProxy, kProxyPort), kPcNames},
      {"PC first name empty: the handheld's names are taken", Block(0, kHandheldNames, "", 0),
       PadNames({"", "Banks"}), Block(0, kHandheldNames, kProxy, kProxyPort), kHandheldNames},
      {"a proxy the block holds stays", Block(0, kHandheldNames, "old.proxy", 3128), kPcNames,
       Block(0, kPcNames, "old.proxy", 3128), kPcNames},
      {"only a port of 0 is filled in", Block(0, kHandheldNames, "old.proxy", 0), kPcNames,
       Block(0, kPcNames, "old.proxy", kProxyPort), kPcNames},
      {"an unterminated 16-byte name is cut to 15", Block(0x0001, unterminated, "", 0), kPcNames,
       Block(0, cut, kProxy, kProxyPort), cut},
      {"a block without the proxy part is completed", shortBlock, kPcNames,
       Block(0, kPcNames, kProxy, kProxyPort), kPcNames},
      {"a block without the proxy part keeps names renamed on the handheld", renamedShortBlock,
       kPcNames, Block(0, kHandheldNames, kProxy, kProxyPort), kHandheldNames},
      {"a block without the proxy part gives its names to a PC without any", shortBlock, noNames,
       Block(0, kHandheldNames, kProxy, kProxyPort), kHandheldNames},
      {"less than a category block counts as none", partOfABlock, kPcNames,
       Block(0, kPcNames, kProxy, kProxyPort, 1), kPcNames},
      {"less than a category block and no PC names stay as they are", partOfABlock, noNames,
       partOfABlock, noNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPcNames(c.pc);
    // The exchange has to run before PcNames is checked, because it also updates the names in the
    // context.
    EXPECT_EQ(Exchange(c.handheld), c.expectedBlock);
    EXPECT_EQ(PcNames(), c.expectedPc);
  }
}

TEST_F(WatchListsTest, WithoutAnInstallationTheBlockGetsNoProxy) {
  SetPcNames(kPcNames);
  EXPECT_EQ(Exchange({}), Block(0, kPcNames, "", 0, 1));
  // Sets the PC's names afresh, so the second exchange does not depend on what the first left in
  // the context.
  SetPcNames(kPcNames);
  EXPECT_EQ(Exchange(Block(0, kHandheldNames, "", 0)), Block(0, kPcNames, "", 0));
}

TEST_F(WatchListsTest, NamesRenamedOnTheHandheldReachWatchlistsTxt) {
  InstallWithProxy(kProxy, kProxyPort);
  WriteFile("user/Pellor/watchlists.txt", "Tech\r\nBanks\r\nOil\r\n");
  dravolt::ReadWatchLists(Context());
  // The returned block is ignored: what counts here is that flag 0x0001 puts the handheld's names
  // into the context, from which the file is then written.
  Exchange(Block(0x0001, kHandheldNames, "", 0));
  dravolt::WriteWatchLists(Context());
  std::string expected = "HH Growth\r\nHH Value\r\n\r\nHH Four\r\n";
  for (int i = 4; i < 16; ++i) expected += "\r\n";
  EXPECT_EQ(ReadFile("user/Pellor/watchlists.txt"), expected);
}

}  // namespace
