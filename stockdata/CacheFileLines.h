// A cache file read whole through one descriptor and handed out line by line as the PC's text
// files read (see platform/TextFile.h): CR LF, LF and a lone CR each end a line, and a line longer
// than a reader's buffer comes in pieces, each read as a line of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stockdata {

class CacheFileLines {
 public:
  // The file as OpenCacheFile opens it; false (and no lines) when it is no cache file this
  // process reads. A read that fails part way keeps the lines before it.
  bool Open(const std::string& path);

  // The next piece: the line up to its end, or its next pieceSize - 1 characters, without the
  // line end. False at the end of the file.
  bool Next(std::size_t pieceSize, std::string_view& piece);

  // The text not yet handed out, for a reader that takes a line of a form it knows by itself;
  // Skip then moves past what it took (at most the whole rest).
  std::string_view Rest() const { return text_.substr(at_); }
  void Skip(std::size_t count) { at_ += count < text_.size() - at_ ? count : text_.size() - at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace stockdata
