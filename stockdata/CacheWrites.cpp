/*
 * Routes each cache file write by a thread-local pointer to the innermost scope: its background
 * commits when set, a direct commit when null.
 */
#include "stockdata/CacheWrites.h"

#include <utility>

#include "stockdata/CacheFolder.h"

namespace stockdata {

namespace {

thread_local CacheWriteScope* currentScope = nullptr;

}  // namespace

CacheWriteScope::CacheWriteScope() : outer_(currentScope) { currentScope = this; }

CacheWriteScope* CacheWriteScope::Current() { return currentScope; }

CacheWriteScope::~CacheWriteScope() {
  commits_.Settle();
  // Scopes nest, so they must end on their own thread in reverse order of creation.
  currentScope = outer_;
}

bool CreateCacheFile(platform::TextWriter& file, const std::string& path) {
  return currentScope != nullptr ? file.Create(path, currentScope->Commits()) : file.Create(path);
}

void CommitCacheFile(platform::TextWriter& file, const std::function<void()>& onFailure) {
  if (currentScope == nullptr) {
    if (!file.Commit(kCacheFolderSync) && onFailure) onFailure();
    return;
  }
  platform::BackgroundCommits::Failure failure;
  // Copies the callback, which may run after the caller's reference has gone.
  if (onFailure) failure = [told = onFailure](int) { told(); };
  // A result of 0 is reported here at once; later failures arrive through the copy.
  if (file.CommitIn(currentScope->Commits(), kCacheFolderSync, std::move(failure)) == 0 &&
      onFailure) {
    onFailure();
  }
}

// A mark belongs to the scope current now; settle it before that scope changes.
std::uint64_t CacheWritesSoFar() {
  return currentScope != nullptr ? currentScope->Commits().LastTicket() : 0;
}

void SettleCacheWrites(std::uint64_t mark) {
  if (currentScope != nullptr) currentScope->Commits().Settle(mark);
}

}  // namespace stockdata
