// The source's answers the bridge keeps, in its cache folder ($XDG_CACHE_HOME/marketbridge/ by
// default): one file an answer, replaced atomically, readable by its owner alone, read without
// following a link. A file holds one header line, then the answer's body as the source sent it:
//
//   marketbridge-chart 1 status=200 fetched=1721080000 until=1721160000 from=1594771200
//
// The word names what the answer is ("chart", "sec"); status is the source's; fetched and until
// are seconds since 1970 (the answer is used until "until"); "from" is what the store keeping it
// makes of it (the chart's first second asked for), 0 when nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bridge {

struct KeptAnswer {
  int status = 0;
  std::int64_t fetched = 0;
  std::int64_t until = 0;
  std::int64_t from = 0;
  std::string body;
};

class KeptAnswers {
 public:
  explicit KeptAnswers(std::string folder);

  // Makes the folder (mode 0700, and each missing parent) when it is not there; false with a
  // message when it cannot be had or is not the user's own. Removes the kept files that ran out
  // more than a week ago.
  bool Prepare(std::string* error);

  // The file of a name ("chart_IBM.json"), in the folder.
  std::string PathOf(std::string_view name) const { return folder_ + std::string(name); }

  // The answer kept under the name with the word, whatever its time; nothing when there is no
  // such file or it is not one of the bridge's.
  std::optional<KeptAnswer> Read(std::string_view name, std::string_view word) const;
  // False when the file could not be written, which costs a fetch next time and nothing else.
  bool Write(std::string_view name, std::string_view word, const KeptAnswer& answer) const;

 private:
  std::string folder_;  // ends with "/"
};

}  // namespace bridge
