#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "platform/Path.h"
#include "platform/TextFile.h"
#include "stockdata/CacheFileLines.h"
#include "stockdata/CacheFolder.h"
#include "testsupport/Sandbox.h"

namespace stockdata {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

// lstat looks at a link itself, not its target. The mask drops the file type and keeps the
// permission and special bits. A path that cannot be examined gives 0, which matches none of the
// expected modes.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The default access list of a folder as text, empty when it has none.
std::string DefaultAclOf(const std::string& path) {
  // The library allocates both the list and its text, and both must go back through acl_free. A
  // failure returns a word of its own because an empty text already means that there is no default
  // list.
  const std::unique_ptr<std::remove_pointer_t<acl_t>, int (*)(void*)> acl(
      acl_get_file(path.c_str(), ACL_TYPE_DEFAULT), acl_free);
  if (!acl) return "unreadable";
  const std::unique_ptr<char, int (*)(void*)> text(acl_to_text(acl.get(), nullptr), acl_free);
  return text ? std::string(text.get()) : "unreadable";
}

// Sets the process's umask for its lifetime.
class Umask {
 public:
  // The umask belongs to the whole process, so it must be put back before other tests create
  // files.
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

using CreateCacheFolderTest = testsupport::Sandbox;

TEST_F(CreateCacheFolderTest, NewFolderIsOpenToEveryone) {
  platform::PathText folder;
  {
    Umask mask(022);
    ASSERT_TRUE(CreateCacheFolder(Root(), folder));
  }
  EXPECT_EQ(folder.str(), Root() + "PellorTemp/");
  EXPECT_EQ(ModeOf(folder.str()), 01777u);
  EXPECT_EQ(DefaultAclOf(folder.str()), "user::rwx\ngroup::r-x\nmask::r-x\nother::r-x\n");

  // What a user with a restrictive umask creates inside stays readable by all, and only its
  // owner may write it; the sticky folder lets no one else replace or delete it.
  Umask mask(077);
  const std::string file = folder.str() + "_IBMd.txt";
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(descriptor, 0);
  ::close(descriptor);
  EXPECT_EQ(ModeOf(file), 0644u);
}

TEST_F(CreateCacheFolderTest, ExistingFolderIsLeftAsItIs) {
  ASSERT_EQ(::mkdir(PathOf("PellorTemp").c_str(), 0700), 0);
  // mkdir is subject to the umask; chmod sets the exact mode that is compared below.
  ASSERT_EQ(::chmod(PathOf("PellorTemp").c_str(), 0700), 0);
  WriteFile("PellorTemp/_IBMd.txt", "prices");
  platform::PathText folder;
  EXPECT_TRUE(CreateCacheFolder(Root(), folder));
  EXPECT_EQ(folder.str(), Root() + "PellorTemp/");
  EXPECT_EQ(ModeOf(PathOf("PellorTemp")), 0700u);
  EXPECT_EQ(DefaultAclOf(PathOf("PellorTemp")), "");
  EXPECT_EQ(ReadFile("PellorTemp/_IBMd.txt"), "prices");
}

TEST_F(CreateCacheFolderTest, FailsWithoutAFolder) {
  platform::PathText folder;
  // A plain file takes the folder's name; the call must fail without replacing it.
  WriteFile("PellorTemp", "a file");
  EXPECT_FALSE(CreateCacheFolder(Root(), folder));
  EXPECT_EQ(ReadFile("PellorTemp"), "a file");

  // The parent is missing as well, and it must not be created on the way.
  EXPECT_FALSE(CreateCacheFolder(PathOf("absent/"), folder));
  EXPECT_FALSE(Exists("absent"));
}

// A sandbox with a test clock in force at a fixed time.
class ClockedCacheTest : public testsupport::Sandbox {
 protected:
  static platform::TimePoint Start() {
    using namespace std::chrono;
    return sys_days{year{2007} / December / 31} + hours{12};
  }

  // A file in the sandbox last written age ago (negative: in the future).
  void WriteAged(const std::string& name, platform::TimePoint::duration age) {
    WriteFile(name, "x");
    ASSERT_TRUE(platform::SetLastWriteTime(PathOf(name), Start() - age));
  }

  // Declared before inForce_, which is built from it: members are built in this order and
  // destroyed in reverse.
  platform::TestClock clock_{Start()};
  platform::ScopedClock inForce_{clock_};
};

using NeedsRefreshTest = ClockedCacheTest;

// Twelve hours are 43200 seconds. That exact age is already stale, while one microsecond less is
// fresh. A time in the future counts as stale, and so does a file that does not exist.
TEST_F(NeedsRefreshTest, FreshOnlyBelowTwelveHours) {
  struct Case {
    const char* name;
    platform::TimePoint::duration age;
    bool stale;
  };
  for (const Case& c : {
           Case{"_now.txt", seconds(0), false},
           Case{"_fresh.txt", seconds(43199), false},
           Case{"_almost.txt", seconds(43200) - std::chrono::microseconds(1), false},
           Case{"_stale.txt", seconds(43200), true},
           Case{"_week.txt", seconds(7 * 86400), true},
           Case{"_future.txt", -seconds(1), true},
       }) {
    WriteAged(c.name, c.age);
    EXPECT_EQ(NeedsRefresh(PathOf(c.name)), c.stale) << c.name;
  }
  EXPECT_TRUE(NeedsRefresh(PathOf("_absent.txt")));
}

using PurgeCacheTest = ClockedCacheTest;

TEST_F(PurgeCacheTest, RemovesOnlyStaleCacheFiles) {
  WriteAged("_old.txt", seconds(43200));
  WriteAged("_.txt", seconds(90000));
  WriteAged("_future.txt", -seconds(1));
  WriteAged("_fresh.txt", seconds(43199));
  WriteAged("_new.txt", seconds(0));
  // This file and the next three are 25 hours old, so only their names can save them: a cache file
  // starts with an underscore and ends in .txt. In "_a.txt.bak" the ending is present but not
  // last.
  WriteAged("Kestrun.log", seconds(90000));
  WriteAged("x_a.txt", seconds(90000));
  WriteAged("_a.dat", seconds(90000));
  WriteAged("_a.txt.bak", seconds(90000));

  PurgeCache(Root(), false);
  EXPECT_FALSE(Exists("_old.txt"));
  EXPECT_FALSE(Exists("_.txt"));
  EXPECT_FALSE(Exists("_future.txt"));
  EXPECT_TRUE(Exists("_fresh.txt"));
  EXPECT_TRUE(Exists("_new.txt"));
  EXPECT_TRUE(Exists("Kestrun.log"));
  EXPECT_TRUE(Exists("x_a.txt"));
  EXPECT_TRUE(Exists("_a.dat"));
  EXPECT_TRUE(Exists("_a.txt.bak"));
}

// A HotSync's housekeeping judges the other stocks' files only when this account's last sweep
// is 12 hours old: the first one sweeps, the next ones within 12 hours leave what went stale
// meanwhile (Kestrun's run, kNow, does not wait), and a mark that is not the account's own
// regular file counts as no sweep at all.
TEST_F(PurgeCacheTest, AHotSyncSweepsTheOtherStocksFilesOnceInTwelveHours) {
  const std::string mark = ".swept-" + std::to_string(::geteuid());
  WriteAged("_OLDd.txt", seconds(90000));
  PurgeCache(Root(), false, {}, PurgeSweep::kWhenDue);
  EXPECT_FALSE(Exists("_OLDd.txt"));
  EXPECT_TRUE(Exists(mark));

  WriteAged("_STALEd.txt", seconds(90000));
  clock_.Advance(hours(11));
  PurgeCache(Root(), false, {}, PurgeSweep::kWhenDue);
  EXPECT_TRUE(Exists("_STALEd.txt"));
  clock_.Advance(hours(1));
  PurgeCache(Root(), false, {}, PurgeSweep::kWhenDue);
  EXPECT_FALSE(Exists("_STALEd.txt"));

  WriteAged("_STALEd.txt", seconds(90000));
  PurgeCache(Root(), false, {}, PurgeSweep::kNow);
  EXPECT_FALSE(Exists("_STALEd.txt"));

  // A link in the mark's place: the sweep is due, and what it points to is not touched.
  std::filesystem::remove(PathOf(mark));
  WriteAged("elsewhere", seconds(0));
  ASSERT_EQ(::symlink(PathOf("elsewhere").c_str(), PathOf(mark).c_str()), 0);
  WriteAged("_STALEd.txt", seconds(90000));
  PurgeCache(Root(), false, {}, PurgeSweep::kWhenDue);
  EXPECT_FALSE(Exists("_STALEd.txt"));
  EXPECT_EQ(ReadFile("elsewhere"), "x");
}

TEST_F(PurgeCacheTest, AllRemovesEveryCacheFile) {
  WriteAged("_old.txt", seconds(43200));
  WriteAged("_future.txt", -seconds(86400));
  WriteAged("_fresh.txt", seconds(1));
  WriteAged("Kestrun.log", seconds(90000));
  WriteAged("x_a.txt", seconds(90000));
  WriteAged("_a.dat", seconds(90000));
  // The name fits the pattern, but this is a folder, and it has to survive.
  ASSERT_EQ(::mkdir(PathOf("_folder.txt").c_str(), 0777), 0);

  // Passing true lifts the age limit but not the name rule: the fresh file goes, the old ones with
  // other names stay.
  PurgeCache(Root(), true);
  EXPECT_FALSE(Exists("_old.txt"));
  EXPECT_FALSE(Exists("_future.txt"));
  EXPECT_FALSE(Exists("_fresh.txt"));
  EXPECT_TRUE(Exists("Kestrun.log"));
  EXPECT_TRUE(Exists("x_a.txt"));
  EXPECT_TRUE(Exists("_a.dat"));
  EXPECT_TRUE(Exists("_folder.txt"));
}

// A link is never a cache file: it goes, fresh or not, and what it points to stays.
TEST_F(PurgeCacheTest, RemovesALinkButNotWhatItPointsTo) {
  ASSERT_EQ(::mkdir(PathOf("cache").c_str(), 0777), 0);
  WriteAged("target.txt", seconds(90000));
  ASSERT_EQ(::symlink(PathOf("target.txt").c_str(), PathOf("cache/_link.txt").c_str()), 0);
  ASSERT_EQ(::symlink(PathOf("target.txt").c_str(), PathOf("cache/_fresh.txt").c_str()), 0);
  // The link's own time counts, not its stale target's.
  ASSERT_TRUE(platform::SetLastWriteTime(PathOf("cache/_link.txt"), Start() - seconds(43200)));
  ASSERT_TRUE(platform::SetLastWriteTime(PathOf("cache/_fresh.txt"), Start()));

  PurgeCache(PathOf("cache/"), false);
  EXPECT_FALSE(Exists("cache/_link.txt"));
  EXPECT_FALSE(Exists("cache/_fresh.txt"));
  EXPECT_EQ(ReadFile("target.txt"), "x");
}

TEST_F(PurgeCacheTest, EmptyOrMissingFolderIsNothingToDo) {
  ASSERT_EQ(::mkdir(PathOf("empty").c_str(), 0777), 0);
  PurgeCache(PathOf("empty/"), true);
  EXPECT_TRUE(Exists("empty"));

  PurgeCache(PathOf("absent/"), true);
  EXPECT_FALSE(Exists("absent"));

  WriteAged("_plain.txt", seconds(90000));
  // The name and age fit a stale cache file, but the path treats it as a folder. Nothing can be
  // listed there, and the file itself must stay.
  PurgeCache(PathOf("_plain.txt/"), true);
  EXPECT_TRUE(Exists("_plain.txt"));
}

// The shared folder holds what every local user wrote. What another account put there, or
// anything that is not a regular file, is no cache file of this process: it needs a refresh,
// and the readers do not take it. So no account can forge another's prices or make its program
// read through a link or block on a pipe. The accounts are played by file owners, which only
// root can give.
TEST_F(NeedsRefreshTest, AnotherAccountsFileOrAnythingButAFileIsNoCacheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
  constexpr uid_t kStranger = 54321;
  ASSERT_EQ(::mkdir(PathOf("cache").c_str(), 01777), 0);
  WriteAged("cache/_IBMd.txt", seconds(60));
  WriteAged("cache/_OWNd.txt", seconds(60));
  ASSERT_EQ(::chown(PathOf("cache/_IBMd.txt").c_str(), kStranger, kStranger), 0);
  WriteAged("secret.txt", seconds(60));
  ASSERT_EQ(::symlink(PathOf("secret.txt").c_str(), PathOf("cache/_LNKd.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(PathOf("cache/_FIFd.txt").c_str(), 0666), 0);
  ASSERT_EQ(::mkdir(PathOf("cache/_DIRd.txt").c_str(), 0777), 0);

  EXPECT_FALSE(NeedsRefresh(PathOf("cache/_OWNd.txt")));
  for (const char* name : {"_IBMd.txt", "_LNKd.txt", "_FIFd.txt", "_DIRd.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = PathOf(std::string("cache/") + name);
    EXPECT_TRUE(NeedsRefresh(path));
    platform::TextReader reader;
    EXPECT_FALSE(reader.Open(path, platform::Links::kRefuse, CacheFileOwners(path)));
    EXPECT_FALSE(CacheFileLines().Open(path));
    // The same through the folder held open.
    const CacheFolderScope scope(PathOf("cache/"));
    EXPECT_TRUE(NeedsRefresh(path));
    EXPECT_FALSE(CacheFileLines().Open(path));
    EXPECT_FALSE(NeedsRefresh(PathOf("cache/_OWNd.txt")));
  }
  // The folder's owner is trusted: it is who set Pellor up and fills the cache.
  ASSERT_EQ(::chown(PathOf("cache").c_str(), kStranger, kStranger), 0);
  EXPECT_FALSE(NeedsRefresh(PathOf("cache/_IBMd.txt")));
  const CacheFolderScope scope(PathOf("cache/"));
  EXPECT_FALSE(NeedsRefresh(PathOf("cache/_IBMd.txt")));
  EXPECT_TRUE(CacheFileLines().Open(PathOf("cache/_IBMd.txt")));
}

// A file read on a user's behalf (stocks.txt, prefs.txt, the BoW file prefs.txt names) is that
// user's own or root's, and never what a link in its place points to.
TEST_F(NeedsRefreshTest, UserFilesAreTakenOnlyFromTheFoldersOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
  constexpr uid_t kOwner = 54321;
  ASSERT_EQ(::mkdir(PathOf("user").c_str(), 0755), 0);
  ASSERT_EQ(::chown(PathOf("user").c_str(), kOwner, kOwner), 0);
  WriteFile("user/stocks.txt", "IBM 0\r\n");
  WriteFile("private.txt", "PRIVATE 0\r\n");
  ASSERT_EQ(::chown(PathOf("private.txt").c_str(), 12345, 12345), 0);
  ASSERT_EQ(::symlink(PathOf("private.txt").c_str(), PathOf("user/prefs.txt").c_str()), 0);
  const platform::FileOwners owners = UserFileOwners(PathOf("user/"));
  platform::TextReader reader;
  EXPECT_TRUE(reader.Open(PathOf("user/stocks.txt"), platform::Links::kRefuse, owners));
  reader.Close();
  EXPECT_FALSE(reader.Open(PathOf("user/prefs.txt"), platform::Links::kRefuse, owners));
  EXPECT_FALSE(reader.Open(PathOf("private.txt"), platform::Links::kRefuse, owners));
  ASSERT_EQ(::chown(PathOf("user/stocks.txt").c_str(), 12345, 12345), 0);
  EXPECT_FALSE(reader.Open(PathOf("user/stocks.txt"), platform::Links::kRefuse, owners));
}

// An account that may not replace a file another wrote in the sticky folder keeps its own copy
// in a room of its own, and reads that copy while it is the newer one. Played by a child process
// that becomes another account, which only root can make.
TEST_F(NeedsRefreshTest, AFileThatCannotBeReplacedIsKeptInTheAccountsOwnRoom) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as other accounts needs root";
  constexpr uid_t kMallory = 54321;
  constexpr uid_t kUser = 12345;
  ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);  // the sandbox, so the other account reaches in
  ASSERT_EQ(::mkdir(PathOf("cache").c_str(), 01777), 0);
  ASSERT_EQ(::chmod(PathOf("cache").c_str(), 01777), 0);
  WriteAged("cache/_IBMd.txt", seconds(50000));
  ASSERT_EQ(::chown(PathOf("cache/_IBMd.txt").c_str(), kMallory, kMallory), 0);
  const std::string shared = PathOf("cache/_IBMd.txt");
  const std::string room = PathOf("cache/.user-" + std::to_string(kUser) + "/_IBMd.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls would be strictly right here; the test process has one thread
    // at this point, so the ordinary calls below are safe in practice.
    if (::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0) _exit(10);
    if (CacheFileForWriting(shared).str() != room) _exit(11);
    platform::TextWriter file;
    if (!file.Create(room) || !file.Write("x\n") || !file.Commit()) _exit(12);
    if (ResolveCacheFile(shared).str() != room) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Root reads the shared file: the room is not its own.
  EXPECT_EQ(ResolveCacheFile(shared).str(), shared);
}

// The same through the folder held open, the room made only while it is: what is written there
// is found and read, and the shared file stays what it was.
TEST_F(NeedsRefreshTest, TheRoomMadeWhileTheFolderIsHeldOpenIsFound) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as other accounts needs root";
  constexpr uid_t kMallory = 54321;
  constexpr uid_t kUser = 12345;
  ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(PathOf("cache").c_str(), 01777), 0);
  ASSERT_EQ(::chmod(PathOf("cache").c_str(), 01777), 0);
  WriteAged("cache/_IBMd.txt", seconds(50000));
  ASSERT_EQ(::chown(PathOf("cache/_IBMd.txt").c_str(), kMallory, kMallory), 0);
  const std::string shared = PathOf("cache/_IBMd.txt");
  const std::string room = PathOf("cache/.user-" + std::to_string(kUser) + "/_IBMd.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0) _exit(10);
    const CacheFolderScope scope(PathOf("cache/"));
    if (ResolveCacheFile(shared).str() != shared || !NeedsRefresh(shared)) _exit(11);
    if (CacheFileForWriting(shared).str() != room) _exit(12);
    platform::TextWriter file;
    if (!file.Create(room) || !file.Write("ours\n") || !file.Commit()) _exit(13);
    if (!platform::SetLastWriteTime(room, Start() - seconds(60))) _exit(13);
    if (ResolveCacheFile(shared).str() != room || NeedsRefresh(room)) _exit(14);
    CacheFileLines lines;
    std::string_view line;
    if (!lines.Open(room) || !lines.Next(128, line) || line != "ours") _exit(15);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Root reads the shared file: the room is not its own.
  EXPECT_EQ(ResolveCacheFile(shared).str(), shared);
}

// A file found fresh is read from the descriptor its check opened; one found stale is read anew
// once it has been written again, and the file kept open is only ever that of the same path.
TEST_F(NeedsRefreshTest, AFreshFileIsReadAsItWasChecked) {
  ASSERT_EQ(::mkdir(PathOf("cache").c_str(), 0755), 0);
  WriteAged("cache/_OLDd.txt", seconds(50000));
  WriteFile("cache/_NEWd.txt", "new\n");
  ASSERT_TRUE(platform::SetLastWriteTime(PathOf("cache/_NEWd.txt"), Start() - seconds(60)));
  WriteFile("cache/_TWOd.txt", "two\n");
  const auto firstLine = [this](const std::string& name) {
    CacheFileLines lines;
    std::string_view line;
    return lines.Open(PathOf(name)) && lines.Next(128, line) ? std::string(line) : "(none)";
  };
  const CacheFolderScope scope(PathOf("cache/"));
  EXPECT_TRUE(NeedsRefresh(PathOf("cache/_OLDd.txt")));
  platform::TextWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("cache/_OLDd.txt")) && writer.Write("fetched\n") &&
              writer.Commit(kCacheFolderSync));
  EXPECT_EQ(firstLine("cache/_OLDd.txt"), "fetched");

  EXPECT_FALSE(NeedsRefresh(PathOf("cache/_NEWd.txt")));
  EXPECT_EQ(firstLine("cache/_TWOd.txt"), "two");
  EXPECT_EQ(firstLine("cache/_NEWd.txt"), "new");
  EXPECT_EQ(firstLine("cache/_NEWd.txt"), "new");  // opened anew
  EXPECT_EQ(firstLine("cache/_GONEd.txt"), "(none)");
}

// The lines of a cache file are those the text reader gives with the same buffer: each line end
// (CR LF, LF, a lone CR) ends one, and a longer line comes in pieces.
using CacheFileLinesTest = testsupport::Sandbox;

TEST_F(CacheFileLinesTest, PiecesAreThoseOfTheTextReader) {
  const std::string a127(127, 'a');
  const std::string contents[] = {
      "",
      "one\r\ntwo\r\n",
      "one\ntwo",
      "lone\rcr\r\rend\r",
      "\r\n\n\r\n",
      a127 + "\nnext\n",
      a127 + "\r\nnext",
      std::string(126, 'b') + "\r\n" + a127,
      std::string(300, 'c') + "\r\nshort\r\n",
      std::string("nul\0inside\r\nafter\r\n", 19),
  };
  for (std::size_t pieceSize : {std::size_t{128}, std::size_t{8}}) {
    for (const std::string& content : contents) {
      WriteFile("_T.txt", content);
      platform::TextReader reader;
      ASSERT_TRUE(reader.Open(PathOf("_T.txt")));
      std::vector<std::string> expected;
      std::vector<char> buffer(pieceSize);
      while (reader.ReadLine(buffer.data(), buffer.size())) {
        std::string line(buffer.data());
        // The reader's NUL ends what the parsers look at; so does the piece's.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        expected.push_back(line);
      }
      CacheFileLines lines;
      ASSERT_TRUE(lines.Open(PathOf("_T.txt")));
      std::vector<std::string> got;
      std::string_view piece;
      while (lines.Next(pieceSize, piece)) got.emplace_back(piece.substr(0, piece.find('\0')));
      EXPECT_EQ(got, expected) << pieceSize << ": " << content;
    }
  }
}

}  // namespace
}  // namespace stockdata
