/*
 * Keeps each answer in a file of its own, a header line followed by the body, and gives back only
 * files whose header it can read. Write and ParseHeader must agree on the prefix, the version and
 * the four fields. Prepare should run first: it makes and checks the folder the other methods work
 * in, and clears out old files. Read does not look at the times, so whether an answer is still
 * fresh is for the caller to judge.
 */
#include "tools/bridge/KeptAnswers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/StringFormat.h"
#include "tools/bridge/SourceTime.h"

namespace bridge {

namespace {

constexpr std::string_view kWordPrefix = "marketbridge-";
// Raising this makes Read ignore the files already kept, and the cleaning in Prepare passes them
// over as well.
constexpr int kFormatVersion = 1;
// Kept files whose time ran out more than this long ago are removed.
constexpr std::int64_t kRemovedAfter = 7 * kSecondsPerDay;

// The header line: the word, the version and the four numbers.
bool ParseHeader(const std::string& line, std::string* word, KeptAnswer* kept) {
  // May fill part of the output before it returns false, so callers must not use the word or the
  // fields then.
  std::istringstream words(line);
  int version = 0;
  if (!(words >> *word) || !word->starts_with(kWordPrefix) || !(words >> version) ||
      version != kFormatVersion)
    return false;
  word->erase(0, kWordPrefix.size());
  int seen = 0;
  std::string field;
  while (words >> field) {
    const std::size_t equals = field.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = field.substr(0, equals);
    long long value = 0;
    try {
      // Throws when the text does not start with a number or the number does not fit, which makes
      // the header invalid.
      value = std::stoll(field.substr(equals + 1));
    } catch (...) {
      return false;
    }
    // Other keys are passed over, though their values must be numbers too.
    if (key == "status") kept->status = static_cast<int>(value), ++seen;
    if (key == "fetched") kept->fetched = value, ++seen;
    if (key == "until") kept->until = value, ++seen;
    if (key == "from") kept->from = value, ++seen;
  }
  return seen == 4;
}

}  // namespace

KeptAnswers::KeptAnswers(std::string folder) : folder_(std::move(folder)) {
  // PathOf simply joins the folder and the name, so the slash has to be there.
  if (folder_.empty() || folder_.back() != '/') folder_.push_back('/');
}

bool KeptAnswers::Prepare(std::string* error) {
  // Without the final slash, as lstat below would follow a link named with one.
  const std::string folder = folder_.substr(0, folder_.size() - 1);
  // Each missing parent as well (~/.cache may not be there yet), private to the user.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  // Failures to make a parent are not looked at above; they show here, when the folder itself
  // cannot be made. EEXIST may still mean a plain file or a link, hence the next check.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = folder + ": cannot make the cache folder: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    *error = folder + ": the cache folder is not a folder";
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    *error = folder + ": the cache folder belongs to someone else";
    return false;
  }
  // Takes away the rights of group and others and leaves the owner's as they are: 0755 becomes
  // 0700.
  if ((status.st_mode & 077) != 0) ::chmod(folder.c_str(), status.st_mode & 0700);

  const std::int64_t now = NowSeconds();
  if (DIR* entries = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (!name.ends_with(".json")) continue;
      std::string word;
      KeptAnswer kept;
      const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      // The header comes first in the file, so its start is enough and large bodies are not read.
      char line[256];
      const ssize_t got = ::read(fd, line, sizeof line - 1);
      ::close(fd);
      if (got <= 0) continue;
      const std::string text(line, static_cast<std::size_t>(got));
      // A file whose header does not parse is left alone, as it may not be the bridge's. One with
      // until=1721160000 goes once the clock is past 1721764800, seven days later.
      if (ParseHeader(text.substr(0, text.find('\n')), &word, &kept) &&
          kept.until + kRemovedAfter < now) {
        ::unlink(PathOf(name).c_str());
      }
    }
    ::closedir(entries);
  }
  return true;
}

std::optional<KeptAnswer> KeptAnswers::Read(std::string_view name, std::string_view word) const {
  const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  ::close(fd);
  // A read that fails midway gives nothing, not a body cut short.
  if (got < 0) return std::nullopt;
  const std::size_t lineEnd = text.find('\n');
  KeptAnswer kept;
  std::string keptWord;
  if (lineEnd == std::string::npos || !ParseHeader(text.substr(0, lineEnd), &keptWord, &kept) ||
      keptWord != word)
    return std::nullopt;
  // Only the first line end divides header from body, so the body may have line ends of its own.
  kept.body = text.substr(lineEnd + 1);
  return kept;
}

bool KeptAnswers::Write(std::string_view name, std::string_view word,
                        const KeptAnswer& answer) const {
  const std::string header =
      std::string(kWordPrefix) + std::string(word) +
      platform::StringPrintf(" %d status=%d fetched=%lld until=%lld from=%lld\n", kFormatVersion,
                             answer.status, static_cast<long long>(answer.fetched),
                             static_cast<long long>(answer.until),
                             static_cast<long long>(answer.from));
  platform::AtomicFile file;
  // The chain stops at the first step that fails, so Commit is reached only when header and body
  // are both written.
  return file.Create(PathOf(name)) && file.Write(header.data(), header.size()) &&
         file.Write(answer.body.data(), answer.body.size()) && file.Commit();
}

}  // namespace bridge
