// The price record of "daily" and "weekly": what the conduit writes, the handheld program and the
// conduit read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"

namespace stockdata {
namespace {

// Declared in the unnamed namespace, this operator is out of reach of gtest's own templates, so
// the tests write the comparison out inside EXPECT_TRUE instead of using EXPECT_EQ on bars.
bool operator==(const PriceBar& a, const PriceBar& b) {
  return a.volume == b.volume && a.volumeAverage == b.volumeAverage && a.date == b.date &&
         a.open == b.open && a.close == b.close && a.high == b.high && a.low == b.low &&
         a.averageA == b.averageA && a.averageB == b.averageB && a.strengthA == b.strengthA &&
         a.spare == b.spare && a.strengthB == b.strengthB && a.markers == b.markers;
}

StockRecordHeader Header() {
  StockRecordHeader header;
  header.dateAdded = MakePackedDate(103, 12, 1);
  header.barCount = 2;
  // Four different bytes, so a wrong byte order would show: they are expected as 1, 2, 3, 4 at
  // offsets 4 to 7.
  header.volumeMax = 0x01020304;
  header.volumeMin = 7;
  header.symbol = "BRK A";
  header.settingA = 0x0A0B0C0D;
  header.settingB = 1500;
  header.settingC = 30;
  header.settingD = 4;
  header.kindFlags = 0x2101;
  header.priceMax = 0xBEEF;
  header.priceMin = 12;
  header.strengthScale = 1000;
  return header;
}

std::vector<PriceBar> Bars() {
  PriceBar first;
  first.volume = 0x11223344;
  first.volumeAverage = 5;
  first.date = MakePackedDate(103, 12, 1);
  first.open = 100;
  first.close = 0x0102;
  first.high = 300;
  first.low = 50;
  first.averageA = 110;
  first.averageB = 120;
  first.strengthA = 200;
  first.spare = 9;
  first.strengthB = 201;
  first.markers = kNotedBarMarker;
  // Only the date and the close differ from the first bar, which is enough to show bars that come
  // back swapped or read twice from one place.
  PriceBar second = first;
  second.date = MakePackedDate(103, 12, 2);
  second.close = 0xFFFF;
  return {first, second};
}

TEST(StockRecordTest, AHeaderAndItsBarsComeBackAsWritten) {
  const std::vector<PriceBar> bars = Bars();
  const std::vector<std::uint8_t> bytes = StockRecordBytes(Header(), bars);
  // 92 bytes of header and 26 for each bar: 92 + 52 = 144.
  ASSERT_EQ(bytes.size(), 92u + 2 * 26);

  StockRecord read;
  ASSERT_TRUE(ReadStockRecord(bytes, read));
  EXPECT_EQ(static_cast<const StockRecordHeader&>(read), Header());
  ASSERT_EQ(read.bars.size(), 2u);
  EXPECT_TRUE(read.bars[0] == bars[0]);
  EXPECT_TRUE(read.bars[1] == bars[1]);
  EXPECT_TRUE(read.SizeMatchesBarCount());

  // The fields at their places, big-endian; the bytes the header does not name are zero.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 8),
            (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // The length 6 takes in the terminator after the five characters; without it the literal would
  // end before its zero.
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 18), std::string("BRK A\0", 6));
  // Byte 18 lies within the symbol's 16 bytes, 12 to 27, just past the terminator, so it checks
  // the padding of that field.
  for (std::size_t at : {18u, 40u, 63u, 68u, 71u}) EXPECT_EQ(bytes[at], 0) << "byte " << at;
  EXPECT_EQ(bytes[84], 0x21);
  EXPECT_EQ(bytes[85], 0x01);
  EXPECT_EQ(bytes[92 + 12], 0x01);  // the first bar's close
  EXPECT_EQ(bytes[92 + 13], 0x02);
  EXPECT_EQ(bytes[92 + 23], 9);  // the spare byte travels too
  // 92 + 26 + 25 = 143 is the last byte of the record: the marker of the second bar, which was
  // copied from the first.
  EXPECT_EQ(bytes[92 + 26 + 25], kNotedBarMarker);
}

TEST(StockRecordTest, TheHeaderOfAnEntryIsItsFirstFields) {
  StockEntry entry("IBM", kWeeklyKind | kHandheldValueDefault, 77, 0);
  entry.dateAdded = MakePackedDate(100, 1, 3);
  entry.barCount = 1;
  entry.settingA = 1;
  entry.settingB = 2;
  entry.settingC = 3;
  entry.settingD = 4;
  entry.priceMax = 500;
  entry.strengthScale = 999;
  StockRecordHeader read;
  const std::vector<PriceBar> bars = {Bars()[0]};
  ASSERT_TRUE(ReadStockRecordHeader(StockRecordBytes(RecordHeaderOf(entry), bars), read));
  EXPECT_EQ(read, RecordHeaderOf(entry));
  // Both sides of the comparison above depend on RecordHeaderOf, so a field it failed to carry
  // over would still compare equal. The literal values from here on catch that.
  EXPECT_EQ(read.symbol, "IBM");
  EXPECT_EQ(read.kindFlags, kWeeklyKind | kHandheldValueDefault);
  EXPECT_EQ(read.settingD, 4u);
  EXPECT_EQ(read.strengthScale, 999);
}

TEST(StockRecordTest, WholeBarsUpToTheCountAndWhatIsLeftOver) {
  const std::vector<std::uint8_t> whole = StockRecordBytes(Header(), Bars());
  struct Case {
    std::size_t size;
    std::size_t bars;
    std::size_t after;
  };
  // Cut inside the second bar, exactly after the first, and grown beyond the count.
  for (const Case& c :
       {Case{92 + 26 + 10, 1, 10}, Case{92 + 26, 1, 0}, Case{92 + 52 + 3, 2, 3}, Case{92, 0, 0}}) {
    // A size of 128 leaves 36 bytes after the header: one whole bar of 26 and 10 left over. A size
    // of 147 leaves 55, but the count of 2 ends the bars after 52, so 3 are left over.
    std::vector<std::uint8_t> bytes = whole;
    bytes.resize(c.size, 0xAA);
    StockRecord read;
    ASSERT_TRUE(ReadStockRecord(bytes, read)) << c.size;
    EXPECT_EQ(read.barCount, 2) << c.size;
    EXPECT_EQ(read.bars.size(), c.bars) << c.size;
    EXPECT_EQ(read.bytesAfterBars, c.after) << c.size;
    // Either a missing bar or bytes beyond the last one is enough for a mismatch; the 147-byte
    // case has both its bars and still fails.
    EXPECT_FALSE(read.SizeMatchesBarCount()) << c.size;
  }
  StockRecord read;
  // One byte short of the header is refused, while the bare 92 bytes above are accepted with no
  // bars.
  EXPECT_FALSE(ReadStockRecord(std::vector<std::uint8_t>(whole.begin(), whole.begin() + 91), read));
}

TEST(StockRecordTest, TheSymbolFieldWholeOrNothing) {
  std::vector<std::uint8_t> bytes = StockRecordBytes(Header());
  EXPECT_EQ(RecordSymbol(bytes), "BRK A");
  // A symbol that fills its field without a terminator is read to the field's end.
  for (std::size_t i = 0; i < 16; ++i) bytes[12 + i] = static_cast<std::uint8_t>('A' + i);
  EXPECT_EQ(RecordSymbol(bytes), "ABCDEFGHIJKLMNOP");
  StockRecordHeader header;
  ASSERT_TRUE(ReadStockRecordHeader(bytes, header));
  // Writing the header back must reproduce all 16 letters, with no terminator forced over the last
  // one.
  EXPECT_EQ(StockRecordBytes(header), bytes);
  // A record that ends inside the field names no stock.
  bytes.resize(27);
  // 27 bytes end at offset 26, one short of the field's last byte, so the result is empty and not
  // the 15 letters that are there.
  EXPECT_EQ(RecordSymbol(bytes), "");
}

}  // namespace
}  // namespace stockdata
