/*
 * Exercises the Plt entry points against an installation that the base fixture supplies, checking
 * return codes, output buffers and the files left on disk. Zero means success for the calls that
 * return a status, while the user count is negative when it fails. Tests add users first, then
 * read them back or queue files for them. The last test reaches the same functions through the
 * dynamic loader instead of direct calls.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "palm/InstallAide.h"
#include "palm/store/Installation.h"
#include "palm/tests/StoreTestSupport.h"

namespace {

class InstallAideTest : public palmtest::InstallationTest {
 protected:
  std::string UserAt(uint32_t index, int32_t* result = nullptr) {
    // The buffer starts with text so that an empty result proves the call cleared it; an untouched
    // buffer would come back as "junk".
    char name[64] = "junk";
    int16_t size = sizeof name;
    const int32_t answer = PltGetUser(index, name, &size);
    if (result != nullptr) *result = answer;
    EXPECT_EQ(size, 64);  // a name that fits leaves the size for the next call
    return name;
  }
};

TEST_F(InstallAideTest, UsersAndTheirDirectories) {
  EXPECT_EQ(PltGetUserCount(), 0);
  AddUsers({"Alice", "Bob Smith"});
  ASSERT_EQ(PltGetUserCount(), 2);
  EXPECT_EQ(UserAt(0), "Alice");
  EXPECT_EQ(UserAt(1), "Bob Smith");
  int32_t result = 0;
  EXPECT_EQ(UserAt(2, &result), "");
  // Indexes start at zero, so with two users index 2 is the first one past the end.
  EXPECT_NE(result, 0);

  char name[4];
  int16_t size = sizeof name;
  EXPECT_NE(PltGetUser(0, name, &size), 0);
  EXPECT_STREQ(name, "Ali");
  // Four bytes hold "Ali" and the terminator; size then reports what the whole name needs, five
  // letters plus the terminator.
  EXPECT_EQ(size, 6);

  char path[260];
  int32_t pathSize = sizeof path;
  ASSERT_EQ(PltGetUserDirectory("Bob Smith", path, &pathSize), 0);
  // Callers append "/Pellor/" themselves.
  EXPECT_EQ(std::string(path), HotSyncDir() + "Users/Bob Smith");
  EXPECT_EQ(pathSize, 260);
  EXPECT_NE(PltGetUserDirectory("Carol", path, &pathSize), 0);
  // The buffer still held Bob Smith's path, so a failed lookup must empty it rather than leave a
  // stale directory.
  EXPECT_STREQ(path, "");
  EXPECT_NE(PltGetUserDirectory(nullptr, path, &pathSize), 0);
  EXPECT_NE(PltGetUser(0, nullptr, &size), 0);
  EXPECT_NE(PltGetUser(0, name, nullptr), 0);
}

TEST_F(InstallAideTest, NoInstallationMeansNoUsers) {
  installation_.Set(nullptr);
  // A negative count tells a missing installation apart from one with no users, which gives 0.
  EXPECT_LT(PltGetUserCount(), 0);
  EXPECT_EQ(UserAt(0), "");
  EXPECT_NE(PltInstallFile("Alice", "/bin/sh"), 0);
}

TEST_F(InstallAideTest, AQueuedFileIsCopiedIntoTheUsersInstallFolder) {
  AddUsers({"Alice"});
  // The explicit length keeps the bytes after the embedded null, which would otherwise end the
  // string at "pellor".
  const std::string bytes("pellor\0\x01\xff handheld application", 30);
  WriteFile("pellor.prc", bytes);
  // The user's folders are made when they are missing.
  ASSERT_FALSE(Exists("HotSync/Users"));
  ASSERT_EQ(PltInstallFile("Alice", PathOf("pellor.prc").c_str()), 0);
  EXPECT_EQ(ReadFile("HotSync/Users/Alice/Install/pellor.prc"), bytes);
  // Queuing copies the file, so the source must survive.
  EXPECT_EQ(ReadFile("pellor.prc"), bytes);

  // Queued again, the newer copy replaces the older, with no stray file beside it.
  WriteFile("pellor.prc", "version 2");
  ASSERT_EQ(PltInstallFile("Alice", PathOf("pellor.prc").c_str()), 0);
  EXPECT_EQ(ReadFile("HotSync/Users/Alice/Install/pellor.prc"), "version 2");
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(PathOf("HotSync/Users/Alice/Install")))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"pellor.prc"});
}

TEST_F(InstallAideTest, WhatCannotBeQueuedIsRefusedAndNothingIsWritten) {
  AddUsers({"Alice"});
  WriteFile("pellor.prc", "prc");
  ::mkdir(PathOf("folder.prc").c_str(), 0755);
  // This file exists, so its refusal comes from the name and not from a failed open.
  WriteFile(".hidden.prc", "prc");
  struct Case {
    const char* user;
    std::string file;
  };
  for (const Case& c : std::vector<Case>{
           {"Carol", PathOf("pellor.prc")},  // no such user
           {"Alice", PathOf("missing.prc")},
           {"Alice", PathOf("folder.prc")},
           {"Alice", PathOf(".hidden.prc")},
           {"Alice", Root()},  // no file name
           {"Alice", ""},
       }) {
    EXPECT_NE(PltInstallFile(c.user, c.file.c_str()), 0) << c.user << " " << c.file;
  }
  EXPECT_NE(PltInstallFile(nullptr, PathOf("pellor.prc").c_str()), 0);
  EXPECT_NE(PltInstallFile("Alice", nullptr), 0);
  // An unknown user must be rejected before any folder is made for them.
  EXPECT_FALSE(Exists("HotSync/Users/Carol"));
  EXPECT_FALSE(Exists("HotSync/Users/Alice/Install/folder.prc"));
  EXPECT_FALSE(Exists("HotSync/Users/Alice/Install/.hidden.prc"));
}

TEST_F(InstallAideTest, KestrunAndSetupFindTheEntryPointsByName) {
  void* library = ::dlopen(INSTAIDE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  // Lookup uses the plain names, so the exports need C linkage; C++ mangling would make dlsym
  // return null.
  for (const char* name :
       {"PltInstallFile", "PltGetUserCount", "PltGetUser", "PltGetUserDirectory"})
    EXPECT_NE(::dlsym(library, name), nullptr) << name;
  AddUsers({"Alice"});
  // Taking the pointer type from the header's declaration keeps this call in step with its
  // signature.
  auto count = reinterpret_cast<decltype(&PltGetUserCount)>(::dlsym(library, "PltGetUserCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 1);
  ::dlclose(library);
}

}  // namespace
