// The record of what setup installed in a folder: each file's name, size and SHA-256, kept in
// the folder beside the files. The uninstaller deletes a file only while it is still what setup
// wrote, and setup replaces one only then, so a file of the user's own under one of Pellor's
// names is never lost without a word.
#pragma once

#include <nettle/sha2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr char kManifestName[] = "Uninstall.manifest";

struct ManifestEntry {
  std::string name;  // one of the installed names, never a path, or a desktop file's name
  std::uint64_t size = 0;
  std::string digest;  // SHA-256, 64 lowercase hex digits
};

// SHA-256 of bytes handed in as they are copied.
class ContentDigest {
 public:
  ContentDigest();
  void Add(const void* data, std::size_t size);
  // The digest in lowercase hex; the object is then reset.
  std::string Finish();

 private:
  sha256_ctx context_;
};

// The entries of the folder's manifest. False when there is none, or when the file of that name
// is no manifest of setup's (then it is someone else's file).
bool ReadManifest(const std::string& folder, std::vector<ManifestEntry>& entries);
// Replaces the manifest atomically; 0, or errno of the failure (the old one then stays whole).
int WriteManifest(const std::string& folder, const std::vector<ManifestEntry>& entries);

// The entry of that name, or null.
const ManifestEntry* FindEntry(const std::vector<ManifestEntry>& entries, std::string_view name);

// Whether folder + entry.name is a regular file, not a link, of the entry's size and digest.
bool IsAsInstalled(const std::string& folder, const ManifestEntry& entry);
// The same for the file at path.
bool IsFileAsRecorded(const std::string& path, const ManifestEntry& entry);

}  // namespace setup
