// The HTTP client against a loopback peer that answers with the fuzzer's bytes. Whatever comes
// back, a request either succeeds with the answer kept byte for byte (cut only where its
// headers announce its end, and taken only once they have ended when it begins as HTTP) and
// terminated, or fails as a network failure with nothing kept;
// the line splitter and the status reader then read it without stepping outside it. The same
// answer streamed passes on what Get keeps, and fails where Get fails short of its size limit.
//
// Input: a byte whose bit 0 has the answer read as a price table too, then the answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "fuzz/LoopbackPeer.h"
#include "stockdata/HttpClient.h"
#include "stockdata/PageReader.h"
#include "stockdata/QuoteTableReader.h"

namespace {

// A streamed answer, head and body as they were passed on.
struct Collected : stockdata::HttpAnswerSink {
  bool OnHead(std::string_view head) override {
    ++heads;
    bytes.append(head);
    return true;
  }
  bool OnBody(std::string_view body) override {
    FUZZ_CHECK(heads == 1, "a body passed on before its head");
    bytes.append(body);
    return true;
  }
  int heads = 0;
  std::string bytes;
};

using fuzzing::FuzzInput;
using fuzzing::LoopbackPeer;
using fuzzing::Visible;

// Small, so that the size limit is reached as well.
constexpr std::uint32_t kLargestAnswer = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const bool asTable = input.Flag();
  const std::string answer(input.Rest());

  LoopbackPeer& peer = LoopbackPeer::Shared();
  peer.SetReply(answer);
  stockdata::QuoteTableReader reader;
  reader.maxResponseBytes = kLargestAnswer;
  const std::string url = "127.0.0.1:" + std::to_string(peer.Port()) + "/table.csv?s=IBM";
  reader.Get(url.c_str());
  peer.LastRequest();  // the peer has closed: nothing of this input is left in flight
  if (fuzzing::LoopbackExhausted(reader.errorKind, reader.errorText.str())) return 0;

  peer.SetReply(answer);
  stockdata::PageReader streamer;
  streamer.maxResponseBytes = kLargestAnswer;
  streamer.maxHeadBytes = kLargestAnswer;
  Collected streamed;
  streamer.Stream(url.c_str(), streamed);
  peer.LastRequest();
  if (fuzzing::LoopbackExhausted(streamer.errorKind, streamer.errorText.str())) return 0;
  FUZZ_CHECK(streamer.data == nullptr, "a streamed answer was kept");
  FUZZ_CHECK(answer.starts_with(streamed.bytes),
             "what was passed on is not what was sent: " + Visible(streamed.bytes));

  const std::string failure = reader.errorText.str();
  if (failure.find("larger than") == std::string::npos || reader.errorKind == 0) {
    FUZZ_CHECK(streamer.errorText.str() == (reader.errorKind != 0 ? failure : ""),
               "streamed: " + streamer.errorText.str() + "; kept: " + failure);
  }
  if (reader.errorKind == 0) {
    FUZZ_CHECK(streamed.bytes == std::string_view(reader.data, reader.length),
               "streamed other bytes than were kept: " + Visible(streamed.bytes));
  }
  if (reader.errorKind != 0) {
    FUZZ_CHECK(reader.errorKind == stockdata::kHttpErrorNetwork,
               "kind " + std::to_string(reader.errorKind) + ": " + failure);
    FUZZ_CHECK(reader.data == nullptr && reader.length == 0, "a failed request kept data");
    // Only the client's own limits fail a request the peer answered and closed.
    const bool cutShort = failure.find("the connection closed") != std::string::npos;
    const bool tooLarge = failure.find("larger than") != std::string::npos;
    FUZZ_CHECK(cutShort || tooLarge, "failure: " + failure);
    // A status line begun (or no byte at all) whose headers never end is no answer.
    const bool begunAsHttp =
        answer.starts_with("HTTP/") || std::string_view("HTTP/").starts_with(answer);
    FUZZ_CHECK(begunAsHttp || tooLarge,
               "an answer without a status line was judged short: " + failure);
    FUZZ_CHECK(tooLarge || answer.size() <= kLargestAnswer || answer.starts_with("HTTP/"),
               "a large answer was not refused");
    return 0;
  }
  FUZZ_CHECK(!answer.empty(), "no answer at all was taken for one");
  FUZZ_CHECK(reader.data != nullptr,
             "no data from a " + std::to_string(answer.size()) + "-byte answer");
  const std::string_view kept(reader.data, reader.length);
  FUZZ_CHECK(reader.data[reader.length] == '\0', "the answer is not terminated");
  FUZZ_CHECK(answer.starts_with(kept), "what was kept is not what was sent: " + Visible(kept));
  // Only announced ends cut an answer, and they stand in its headers.
  FUZZ_CHECK(kept.size() == answer.size() || answer.starts_with("HTTP/"),
             "an answer without headers was cut at " + std::to_string(kept.size()));
  FUZZ_CHECK(kept.size() <= kLargestAnswer, "an answer past the size limit was kept");
  // An answer that begins as HTTP was taken only once its headers ended.
  FUZZ_CHECK(!answer.starts_with("HTTP/") || kept.find("\n\n") != std::string_view::npos ||
                 kept.find("\n\r\n") != std::string_view::npos,
             "an answer cut in its headers was taken: " + Visible(kept));

  const int status = reader.StatusCode();
  FUZZ_CHECK(status >= 0 && status <= 999, "status " + std::to_string(status));
  if (asTable) {
    reader.HasTable();
    reader.NewestDate();
    stockdata::CloseText close;
    reader.NewestClose(close);
  }
  std::size_t lines = 0;
  while (const char* line = reader.NextLine()) {
    FUZZ_CHECK(line >= reader.data && line <= reader.data + reader.length,
               "a line outside the answer");
    ++lines;
  }
  FUZZ_CHECK(lines <= reader.length + 1, "more lines than bytes");
  return 0;
}
