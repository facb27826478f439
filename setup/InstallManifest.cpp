#include "setup/InstallManifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "platform/TextFile.h"
#include "setup/DesktopEntries.h"
#include "setup/SetupFiles.h"

namespace setup {

namespace {

// The first line tells a manifest from a file of the user's that happens to bear its name.
constexpr char kHeader[] =
    "# Pellor: the files setup installed in this folder, with their size and SHA-256";
constexpr std::size_t kDigestLength = 2 * SHA256_DIGEST_SIZE;

bool IsInstalledName(std::string_view name) {
  if (IsDesktopFileName(name)) return true;
  return std::any_of(std::begin(kFileList), std::end(kFileList), [&](const InstalledFile& file) {
    return file.targetName != nullptr && name == file.targetName;
  });
}

bool IsDigest(std::string_view text) {
  return text.size() == kDigestLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// "SIZE DIGEST NAME"; false for anything else, so that a damaged line names no file.
bool ParseEntry(std::string line, ManifestEntry& entry) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  if (first == 0 || second == std::string::npos) return false;
  const std::string size = line.substr(0, first);
  if (!std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  errno = 0;
  entry.size = std::strtoull(size.c_str(), nullptr, 10);
  if (errno != 0) return false;
  entry.digest = line.substr(first + 1, second - first - 1);
  entry.name = line.substr(second + 1);
  return IsDigest(entry.digest) && IsInstalledName(entry.name);
}

}  // namespace

ContentDigest::ContentDigest() { sha256_init(&context_); }

void ContentDigest::Add(const void* data, std::size_t size) {
  sha256_update(&context_, size, static_cast<const std::uint8_t*>(data));
}

std::string ContentDigest::Finish() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

bool ReadManifest(const std::string& folder, std::vector<ManifestEntry>& entries) {
  entries.clear();
  platform::TextReader reader;
  if (!reader.Open(folder + kManifestName, platform::Links::kRefuse)) return false;
  std::string line;
  if (!reader.ReadWholeLine(line) || line != std::string(kHeader) + "\n") return false;
  while (reader.ReadWholeLine(line)) {
    ManifestEntry entry;
    if (ParseEntry(line, entry) && FindEntry(entries, entry.name) == nullptr)
      entries.push_back(std::move(entry));
  }
  return true;
}

int WriteManifest(const std::string& folder, const std::vector<ManifestEntry>& entries) {
  platform::TextWriter writer;
  bool written = writer.Create(folder + kManifestName) && writer.Print("%s\n", kHeader);
  for (const ManifestEntry& entry : entries) {
    written = written && writer.Print("%" PRIu64 " %s %s\n", entry.size, entry.digest.c_str(),
                                      entry.name.c_str());
  }
  if (written && writer.Commit()) return 0;
  const int error = writer.Error() != 0 ? writer.Error() : EIO;
  writer.Abandon();
  return error;
}

const ManifestEntry* FindEntry(const std::vector<ManifestEntry>& entries, std::string_view name) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const ManifestEntry& entry) { return entry.name == name; });
  return found == entries.end() ? nullptr : &*found;
}

bool IsAsInstalled(const std::string& folder, const ManifestEntry& entry) {
  return IsFileAsRecorded(folder + entry.name, entry);
}

bool IsFileAsRecorded(const std::string& path, const ManifestEntry& entry) {
  // Not through a link, and never waiting on a pipe put in the file's place.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  bool same = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<std::uint64_t>(status.st_size) == entry.size;
  ContentDigest digest;
  char buffer[64 * 1024];
  while (same) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) same = false;
    if (got > 0) digest.Add(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return same && digest.Finish() == entry.digest;
}

}  // namespace setup
