// What the harnesses share: a check that stops the run with a message when an invariant breaks
// (the fuzzer then saves the input that broke it), a reader that takes structured values from the
// fuzzer's bytes, and a scratch folder that every input starts with empty.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzing {

// Hundreds of thousands of loopback connections a minute use up the machine's ephemeral ports
// (each closed connection waits a minute before its port comes back), and a connection to the
// local peer then fails for reasons that say nothing of the code under test.
inline bool LoopbackExhausted(int errorKind, const std::string& errorText) {
  return errorKind == 1 && errorText.find("Could not connect") != std::string::npos;
}

// The scratch folder of the run once it is made (see ScratchFolder).
inline std::string& ScratchPath() {
  static std::string path;
  return path;
}

inline void RemoveScratch() {
  std::error_code ignored;
  if (!ScratchPath().empty()) std::filesystem::remove_all(ScratchPath(), ignored);
}

// The input that broke the invariant is what the fuzzer keeps; the scratch folder goes.
[[noreturn]] inline void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n%s:%d: invariant broken: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  RemoveScratch();
  std::abort();
}

// The message is built only when the check fails.
#define FUZZ_CHECK(condition, what)                                \
  do {                                                             \
    if (!(condition)) ::fuzzing::Fail(__FILE__, __LINE__, (what)); \
  } while (0)

// Bytes as a person can read them in a message: printable ASCII as it is, the rest as \xNN.
inline std::string Visible(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out + "\"";
}

// Takes values from the front of the fuzzer's bytes; once they run out every value is 0 or
// empty, so a harness never has to test for the end.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return rest_.empty(); }
  std::size_t Left() const { return rest_.size(); }

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }
  // Big-endian; the bytes are taken one statement after the other, in order.
  std::uint16_t Word() {
    const std::uint16_t high = Byte();
    return static_cast<std::uint16_t>(high << 8 | Byte());
  }
  std::uint32_t Long() {
    const std::uint32_t high = Word();
    return high << 16 | Word();
  }
  bool Flag() { return (Byte() & 1) != 0; }

  std::string_view Bytes(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  // A length byte (taken modulo maxLength + 1), then that many bytes.
  std::string_view Text(std::size_t maxLength) { return Bytes(Byte() % (maxLength + 1)); }
  std::string_view Rest() { return Bytes(rest_.size()); }

 private:
  std::string_view rest_;
};

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail(__FILE__, __LINE__, "cannot write " + path);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, got);
  }
  std::fclose(file);
  return bytes;
}

// One temporary folder for the whole run, emptied at the start of every input and removed when
// the process ends or an invariant breaks (a sanitizer's report ends it before that).
class ScratchFolder {
 public:
  // Empties the folder (made at the first call) and answers its path, ending in "/".
  static const std::string& Fresh() {
    static const std::string root = Make();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
      std::filesystem::remove_all(entry.path(), ignored);
    }
    return root;
  }

 private:
  // Files are replaced with an fsync each, so a memory file system is taken when there is one:
  // on a disk the syncs would cost more than the code under test.
  static std::string Base() {
    const char* chosen = std::getenv("PELLOR_FUZZ_TMPDIR");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* temporary = std::getenv("TMPDIR");
    return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
  }

  // A run that a sanitizer ended left its folder behind; the next run removes it. Folders are
  // named after their process, so one of a run still going is left alone.
  static void RemoveLeftovers(const std::string& base) {
    constexpr std::string_view kPrefix = "pellor-fuzz-";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(kPrefix)) continue;
      const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
  }

  static std::string Make() {
    const std::string base = Base();
    RemoveLeftovers(base);
    std::string pattern = base + "/pellor-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail(__FILE__, __LINE__, "no scratch folder");
    ScratchPath() = pattern;
    std::atexit(RemoveScratch);
    return pattern + "/";
  }
};

}  // namespace fuzzing
