#include "setup/FolderOwnership.h"

#include <acl/libacl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "platform/Path.h"

namespace setup {

namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;
constexpr std::size_t kAccountBufferSize = 16 * 1024;

// Anyone but this process's user and root, who can change everything anyway.
bool IsOther(uid_t uid) { return uid != 0 && uid != ::geteuid(); }

bool IsOtherAccount(const char* name) {
  std::vector<char> buffer(kAccountBufferSize);
  passwd account{};
  passwd* found = nullptr;
  while (::getpwnam_r(name, &account, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  return found != nullptr && IsOther(found->pw_uid);
}

// Whether an account other than this user and root belongs to the group, as a listed member or
// by its primary group.
bool GroupHasOthers(gid_t gid) {
  std::vector<char> buffer(kAccountBufferSize);
  group entry{};
  group* found = nullptr;
  while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (found != nullptr) {
    for (char** member = found->gr_mem; *member != nullptr; ++member) {
      if (IsOtherAccount(*member)) return true;
    }
  }
  bool others = false;
  std::vector<char> accountBuffer(kAccountBufferSize);
  passwd account{};
  passwd* next = nullptr;
  ::setpwent();
  while (!others) {
    const int error = ::getpwent_r(&account, accountBuffer.data(), accountBuffer.size(), &next);
    if (error == ERANGE) {
      accountBuffer.resize(accountBuffer.size() * 2);
      continue;
    }
    if (error != 0 || next == nullptr) break;
    others = next->pw_gid == gid && IsOther(next->pw_uid);
  }
  ::endpwent();
  return others;
}

// Whether someone other than this user and root may add, remove or rename entries of the
// folder. The group bits of a folder with an access list are its mask, so where they allow
// writing a named entry may grant it to anyone.
bool OthersCanWrite(const std::string& path, const struct stat& status) {
  if ((status.st_mode & S_IWOTH) != 0) return true;
  if ((status.st_mode & S_IWGRP) == 0) return false;
  return ::acl_extended_file(path.c_str()) == 1 || GroupHasOthers(status.st_gid);
}

// The parts of a path, "." and empty ones left out.
void PrependParts(const std::string& path, std::deque<std::string>& parts) {
  std::deque<std::string> found;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(begin, end - begin);
    if (!part.empty() && part != ".") found.push_back(part);
    begin = end + 1;
  }
  parts.insert(parts.begin(), found.begin(), found.end());
}

std::string ParentOf(const std::string& folder) {
  if (folder == "/") return folder;
  return platform::DirectoryPart(folder.substr(0, folder.size() - 1));
}

}  // namespace

FolderChain WalkFolderChain(const std::string& folder) {
  FolderChain chain;
  const auto changeable = [&chain](const std::string& culprit) {
    chain.othersCanChange = true;
    chain.culprit = culprit;
    return chain;
  };
  std::deque<std::string> rest;
  PrependParts(folder, rest);
  struct stat status {};
  const std::string root(1, '/');
  std::string current = root;
  if (::stat(current.c_str(), &status) != 0) {
    chain.complete = false;
    chain.reached = current;
    return chain;
  }
  // Whether others can write the folder reached: then it is a sticky one, and only entries of
  // this user's or root's are safe in it.
  const bool rootShared = OthersCanWrite(current, status);
  if (IsOther(status.st_uid) || (rootShared && (status.st_mode & S_ISVTX) == 0))
    return changeable(current);
  bool shared = rootShared;
  int links = 0;
  while (!rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    if (name == "..") {
      // Its folders were walked on the way down.
      current = ParentOf(current);
      shared = ::stat(current.c_str(), &status) == 0 && OthersCanWrite(current, status);
      continue;
    }
    const std::string path = current + name;
    if (::lstat(path.c_str(), &status) != 0) {
      chain.complete = false;
      break;
    }
    // A folder is named as every folder is here, ending in the separator.
    const std::string entry = S_ISDIR(status.st_mode) ? path + "/" : path;
    if (shared && IsOther(status.st_uid)) return changeable(entry);
    if (S_ISLNK(status.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
      if (++links > kMostLinks || length <= 0) {
        chain.complete = false;
        break;
      }
      const std::string targetPath(target, static_cast<std::size_t>(length));
      PrependParts(targetPath, rest);
      if (targetPath.front() == '/') {
        current = root;
        shared = rootShared;
      }
      continue;
    }
    if (!S_ISDIR(status.st_mode)) {
      chain.complete = false;
      break;
    }
    if (IsOther(status.st_uid)) return changeable(entry);
    shared = OthersCanWrite(path, status);
    if (shared && (status.st_mode & S_ISVTX) == 0) return changeable(entry);
    current = entry;
  }
  chain.reached = current;
  if (!chain.complete) return chain;
  // The folder itself takes no one else's files, sticky or not.
  if (::stat(current.c_str(), &status) != 0 || OthersCanWrite(current, status))
    return changeable(current);
  return chain;
}

bool LiesInFolder(const std::string& realFolder, const std::string& outer) {
  struct stat target {};
  if (outer.empty() || ::stat(outer.c_str(), &target) != 0) return false;
  std::string folder = platform::WithTrailingSeparator(realFolder);
  while (platform::IsAbsolutePath(folder)) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
        status.st_ino == target.st_ino) {
      return true;
    }
    if (folder == "/") break;
    folder = ParentOf(folder);
  }
  return false;
}

}  // namespace setup
