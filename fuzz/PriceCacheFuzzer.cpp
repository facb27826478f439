// The split reader and the price cache parser over fuzzed files. The splits come either from a
// fuzzed historical-prices page, fetched from the loopback peer and turned into the split file
// by the split download, or from a fuzzed split file; then a fuzzed price cache file is parsed
// into the bars of a daily or a weekly entry, adjusted for those splits. The reader fills no
// more records than it has room for, each a dated split of two usable terms; the parser answers
// true (nothing cancels), leaves exactly the entry's number of slots, and never makes the price
// unit finer than it was.
//
// Input: a byte of options (bit 0 weekly, bits 1-2 the entry's price unit, bit 3 splits from a
// page), a 16-bit big-endian length, that many bytes of page or split file, then the cache file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/LoopbackPeer.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/PriceCache.h"
#include "stockdata/PriceCacheParser.h"
#include "stockdata/Splits.h"

namespace {

using fuzzing::FuzzInput;

// Unit classes in their order from fine to coarse (6 counts as whole units, like 4).
int Coarseness(std::uint16_t kindFlags) {
  const int unit = kindFlags & stockdata::kPriceUnitBits;
  return unit == stockdata::kUnitHundredths ? 0 : unit == stockdata::kUnitTenths ? 1 : 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = fuzzing::ScratchFolder::Fresh();
  FuzzInput input(data, size);
  const std::uint8_t options = input.Byte();
  const bool weekly = (options & 1) != 0;
  const auto kind = static_cast<std::uint16_t>((weekly ? stockdata::kWeeklyKind : 0) |
                                               (options & stockdata::kPriceUnitBits));
  const std::string_view splitSource = input.Bytes(input.Word());
  stockdata::StockEntry entry("IBM", kind, 0, 0);

  if ((options & 8) != 0) {
    fuzzing::LoopbackPeer& peer = fuzzing::LoopbackPeer::Shared();
    peer.SetReply("HTTP/1.0 200 OK\r\n\r\n" + std::string(splitSource));
    stockdata::MarketHosts hosts;
    hosts.splitHost.Assign("127.0.0.1:" + std::to_string(peer.Port()));
    const std::int32_t result = stockdata::DownloadSplits(hosts, folder, entry, nullptr, 0);
    peer.LastRequest();
    FUZZ_CHECK(result == stockdata::kDownloadFetched,
               "a page sent with status 200 answered " + std::to_string(result));
  } else {
    fuzzing::WriteBytes(stockdata::SplitFileName(folder, entry).str(), splitSource);
  }
  stockdata::SplitRecord splits[stockdata::kMaxSplits];
  int count = stockdata::kMaxSplits;
  FUZZ_CHECK(stockdata::ReadSplits(folder, entry, splits, count, nullptr), "splits canceled");
  FUZZ_CHECK(count >= 0 && count <= stockdata::kMaxSplits, std::to_string(count) + " splits");
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(
        splits[i].first != 0 && splits[i].second != 0 && !stockdata::IsNoDate(splits[i].date),
        "split " + std::to_string(i) + " of " + std::to_string(splits[i].first) + " : " +
            std::to_string(splits[i].second) + " on " + std::to_string(splits[i].date));
  }

  fuzzing::WriteBytes(stockdata::PriceCacheFileName(folder, entry).str(), input.Rest());
  const int before = Coarseness(entry.kindFlags);
  FUZZ_CHECK(
      stockdata::ParsePriceCache(folder, entry, count > 0 ? splits : nullptr, count, nullptr),
      "the parse answered false without a cancel");
  const int slots = weekly ? stockdata::kWeeklySlots : stockdata::kDailySlots;
  FUZZ_CHECK(entry.bars.Size() == slots, std::to_string(entry.bars.Size()) + " slots");
  FUZZ_CHECK(Coarseness(entry.kindFlags) >= before, "the price unit became finer");
  FUZZ_CHECK((entry.kindFlags & ~stockdata::kPriceUnitBits) == (kind & ~stockdata::kPriceUnitBits),
             "the parse changed flags other than the price unit");
  return 0;
}
