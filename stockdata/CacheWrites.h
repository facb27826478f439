// The cache files that one thread's downloads write, put in place behind its back: while a
// CacheWriteScope lives on the thread, each table or split file written is synced and renamed on
// a thread of commits, so the next request goes out while the disk catches up. A reader of those
// files first settles the writes it needs (SettleCacheWrites); the scope's end settles them all.
// Without a scope a cache file is committed at once, as any atomic file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/TextFile.h"

namespace stockdata {

class CacheWriteScope {
 public:
  CacheWriteScope();
  ~CacheWriteScope();  // every file written in the scope has its name, or its failure was told
  CacheWriteScope(const CacheWriteScope&) = delete;
  CacheWriteScope& operator=(const CacheWriteScope&) = delete;

  // The scope alive on this thread, null when none.
  static CacheWriteScope* Current();
  platform::BackgroundCommits& Commits() { return commits_; }

 private:
  platform::BackgroundCommits commits_;
  CacheWriteScope* outer_;
};

// Starts the replacement of the cache file at path (see AtomicFile::Create).
bool CreateCacheFile(platform::TextWriter& file, const std::string& path);

// Puts the written cache file in place (see kCacheFolderSync): in the thread's scope, or at once
// without one. onFailure, when given, runs on this thread if the file could not take its name:
// at once, or when the write is settled.
void CommitCacheFile(platform::TextWriter& file, const std::function<void()>& onFailure = {});

// The mark of the writes so far on this thread (0 without a scope), for SettleCacheWrites.
std::uint64_t CacheWritesSoFar();

// Waits until the writes up to the mark (every one by default) have their names, and tells their
// failures. Does nothing without a scope.
void SettleCacheWrites(std::uint64_t mark = UINT64_MAX);

}  // namespace stockdata
