// `handheld show` with the bars of the price records: what the handheld would chart, bar by bar,
// in text and in JSON; and the handheld's characters as a person reads them.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "handheld/tests/HandheldFixture.h"

namespace {

using namespace handheldtest;
using Json = nlohmann::json;

// Checks what the show command prints for stocks that hold price bars, and how characters pass
// between the handheld's one-byte set and UTF-8. Bar takes prices and volume as stored integers,
// PriceRecord turns bars into record bytes, and SetUp writes them as a "daily" database with a
// whole stock, one without bars and one cut short. The bar tests run the program on that file
// through Shown and compare text or parsed JSON; the test of price units replaces the file for
// each case. The two character tests start from the plain fixture instead and make their own data.
stockdata::PriceBar Bar(uint16_t date, uint16_t open, uint16_t high, uint16_t low, uint16_t close,
                        uint32_t volume, uint8_t markers = 0) {
  stockdata::PriceBar bar;
  bar.date = date;
  bar.open = open;
  bar.high = high;
  bar.low = low;
  bar.close = close;
  bar.volume = volume;
  bar.markers = markers;
  return bar;
}

class HandheldShowBarsTest : public HandheldTest {
 protected:
  void SetUp() override {
    HandheldTest::SetUp();
    // Prices are in hundredths here and volume in hundreds of shares, so 12345 is shown as 123.45
    // while 41000 stays as it is in the volume/100 column.
    first_ = Bar(Date(2024, 3, 1), 12000, 12500, 11900, 12345, 41000);
    // The averages and strengths get different values, so that two columns exchanged by mistake
    // would change the expected line.
    first_.volumeAverage = 38000;
    first_.averageA = 12100;
    first_.averageB = 11000;
    first_.strengthA = 17;
    first_.strengthB = 255;
    second_ = Bar(Date(2024, 3, 4), 12345, 12400, 11800, 11850, 52000, 0x21);
    newest_ = Bar(Date(2024, 3, 5), 11850, 12600, 11850, 12599, 65000, 0x18);
    newest_.strengthA = 255;
    // In the order of PriceRanges: highest and lowest price, highest and lowest volume, scale. The
    // highest volume, 95000, is above the 65000 of the largest bar, so the expected ranges can
    // only come from the header and not from a sum over the bars.
    ranges_ = {12600, 11800, 95000, 0, 2350};

    palm::PdbDatabase daily = PellorDatabase("daily");
    daily.records = {
        Record(0x10, 0, PriceRecord("IBM", 0x2000, ranges_, {first_, second_, newest_})),
        Record(0x11, kDirty, StockRecord("NEW", Date(2024, 3, 5), 0x2000, {})),
    };
    // A record cut short: it counts three bars but holds two and a half.
    std::vector<uint8_t> cut = PriceRecord("CUT", 0x2000, ranges_, {first_, second_, newest_});
    // Three bars make 92 + 3 * 26 = 170 bytes; without the last 13, half a bar, 157 remain. After
    // the header that is 65 bytes: two whole bars and 13 left over, the number the JSON test
    // expects in bytesAfterBars.
    cut.resize(cut.size() - 13);
    daily.records.push_back(Record(0x12, 0, cut));
    WriteDatabase(daily);
  }

  stockdata::PriceBar first_;
  stockdata::PriceBar second_;
  stockdata::PriceBar newest_;
  PriceRanges ranges_;
};

TEST_F(HandheldShowBarsTest, TextShowsTheRangesAndABarALine) {
  const std::string shown = Shown({"show", "daily"});
  const std::string ibm =
      "  IBM\n"
      "    record id:   16\n"
      "    watch list:  0\n"
      "    date added:  no date\n"
      "    app values:  0, 0, 0, 0 (the handheld application's own, kept unchanged)\n"
      "    flags:       0x2000 (daily, prices in hundredths)\n"
      "    bars:        3, newest 2024-03-05 close 125.99\n"
      "    first bar:   2024-03-01 close 123.45\n"
      "    ranges:      price 118.00 to 126.00, volume 0 to 9,500,000 shares, up/down volume ratio "
      "up to 2.35\n"
      "    columns:     avg50, avg200: 50- and 200-day averages of the close; avgvol: 50-day "
      "average volume\n"
      "                 RS: strength against ^GSPC, 0 the weakest of these bars, 255 the "
      "strongest\n"
      "                 U/D: up/down volume ratio, 255 for 2.35\n"
      "      date           open     high      low    close   volume/100   avgvol/100    avg50"
      "   avg200    RS   U/D  markers\n"
      "      2024-03-01   120.00   125.00   119.00   123.45        41000        38000   121.00"
      "   110.00    17   255  0x00\n"
      "      2024-03-04   123.45   124.00   118.00   118.50        52000            0     0.00"
      "     0.00     0     0  0x21 lowest-low note\n"
      "      2024-03-05   118.50   126.00   118.50   125.99        65000            0     0.00"
      "     0.00   255     0  0x18 breakout\n";
  // The block is looked for as one piece, so a line added, lost or moved within IBM's listing
  // fails the test.
  EXPECT_NE(shown.find(ibm), std::string::npos) << shown;
  // A stock without bars shows what it always showed; a cut record shows the bars it holds.
  EXPECT_NE(shown.find("    flags:       0x2000 (daily, prices in hundredths)\n"
                       "    bars:        0\n"
                       "  CUT\n"),
            std::string::npos)
      << shown;
  // The count of 3 comes from the header, but the newest bar must be the last whole one,
  // 2024-03-04, and not the broken third.
  EXPECT_NE(shown.find("    bars:        3 (the record holds only 2), newest 2024-03-04 close "
                       "118.50\n    first bar:   2024-03-01 close 123.45\n"),
            std::string::npos)
      << shown;
}

// With three bars and a limit of one, the table has to say that 2 older bars were left out.
TEST_F(HandheldShowBarsTest, LastKeepsOnlyTheNewestBarsOfEachStock) {
  const std::string shown = Shown({"show", "daily", "--last", "1"});
  EXPECT_NE(shown.find("   avg200    RS   U/D  markers\n"
                       "      ... 2 older bars\n"
                       "      2024-03-05   118.50"),
            std::string::npos)
      << shown;
  // IBM's second bar is gone; the cut record's newest (its second) stays.
  const std::size_t second = shown.find("2024-03-04   123.45");
  // find gives the first match, so a bar of that day still listed under IBM would stand before the
  // CUT heading and fail here. The three spaces in the pattern keep it from matching the summary
  // line, which has "close" after the date.
  EXPECT_GT(second, shown.find("  CUT\n")) << shown;
}

TEST_F(HandheldShowBarsTest, JsonGivesEveryBarForScripts) {
  const Json document = Json::parse(Shown({"show", "daily", "--json"}));
  const Json& stocks = document["databases"]["daily"]["stocks"];
  ASSERT_EQ(stocks.size(), 3u);

  const Json& ibm = stocks[0];
  // barCount is the number in the header, barsPresent the number of whole bars in the record. They
  // agree here and differ in the cut record below.
  EXPECT_EQ(ibm["barCount"], 3);
  EXPECT_EQ(ibm["barsPresent"], 3);
  // In firstBar and newestBar the close is the stored integer with its text beside it, while the
  // entries of "bars" give prices as decimal numbers: 12345 here, 123.45 there.
  EXPECT_EQ(ibm["firstBar"], Json::parse(R"({"date": "2024-03-01", "close": 12345,
                                             "closeText": "123.45"})"));
  EXPECT_EQ(ibm["newestBar"], Json::parse(R"({"date": "2024-03-05", "close": 12599,
                                              "closeText": "125.99"})"));
  EXPECT_DOUBLE_EQ(ibm["priceMax"].get<double>(), 126.00);
  EXPECT_DOUBLE_EQ(ibm["priceMin"].get<double>(), 118.00);
  EXPECT_EQ(ibm["volumeMaxHundreds"], 95000);
  EXPECT_EQ(ibm["volumeMinHundreds"], 0);
  // The scale is given as stored, in thousandths, where the text shows 2.35.
  EXPECT_EQ(ibm["strengthScale"], 2350);
  EXPECT_EQ(ibm["bytesAfterBars"], 0);
  ASSERT_EQ(ibm["bars"].size(), 3u);
  const Json& bar = ibm["bars"][0];
  EXPECT_EQ(bar["date"], "2024-03-01");
  const std::vector<std::pair<const char*, double>> prices = {
      {"open", 120.00},  {"high", 125.00},     {"low", 119.00},
      {"close", 123.45}, {"averageA", 121.00}, {"averageB", 110.00},
  };
  for (const auto& [field, price] : prices) {
    EXPECT_DOUBLE_EQ(bar[field].get<double>(), price) << field;
  }
  EXPECT_EQ(bar["volumeHundreds"], 41000);
  EXPECT_EQ(bar["volumeAverageHundreds"], 38000);
  EXPECT_EQ(bar["strengthA"], 17);
  EXPECT_EQ(bar["strengthB"], 255);
  EXPECT_EQ(bar["markers"], "0x00");
  // An empty array must be asked for by name, since a default Json is null and would not compare
  // equal.
  EXPECT_EQ(bar["markerNames"], Json::array());
  EXPECT_EQ(ibm["bars"][1]["markers"], "0x21");
  EXPECT_EQ(ibm["bars"][1]["markerNames"], Json({"lowest-low", "note"}));
  // 0x18 has two bits set but gives a single name, while 0x21 above gives two.
  EXPECT_EQ(ibm["bars"][2]["markerNames"], Json({"breakout"}));

  // Without bars, the members stay those it always had.
  const Json& fresh = stocks[1];
  EXPECT_EQ(fresh["barCount"], 0);
  EXPECT_TRUE(fresh["newestBar"].is_null());
  // contains is used because operator[] on a const Json must not be given a key that is absent.
  EXPECT_FALSE(fresh.contains("bars"));
  EXPECT_FALSE(fresh.contains("firstBar"));

  const Json& cut = stocks[2];
  EXPECT_EQ(cut["barCount"], 3);
  EXPECT_EQ(cut["barsPresent"], 2);
  EXPECT_EQ(cut["bars"].size(), 2u);
  EXPECT_EQ(cut["bytesAfterBars"], 13);
  EXPECT_EQ(cut["newestBar"]["date"], "2024-03-04");
}

TEST_F(HandheldShowBarsTest, PricesAreShownInTheirRecordsUnit) {
  struct Case {
    uint16_t flags;
    const char* text;  // 12345 stored
    double value;
  };
  // Bits 1 and 2 of the flags choose the unit: 0 is hundredths, 2 tenths, 4 and 6 whole units. For
  // 0x2003, 0x2003 & 6 is 2, so 12345 reads as 1234.5; bit 0, which marks a weekly record, does
  // not change the unit.
  const Case cases[] = {
      {0x2000, "123.45", 123.45},  // hundredths
      {0x2002, "1234.5", 1234.5},  // tenths
      {0x2004, "12345", 12345},    // whole units
      {0x2006, "12345", 12345},    // whole units too
      {0x2003, "1234.5", 1234.5},  // a weekly record in tenths
  };
  for (const Case& test : cases) {
    palm::PdbDatabase daily = PellorDatabase("daily");
    daily.records = {Record(0x10, 0,
                            PriceRecord("IBM", test.flags, {12345, 12345, 1000, 0, 1000},
                                        {Bar(Date(2024, 3, 5), 12345, 12345, 12345, 12345, 7)}))};
    // Replaces the file of the round before, so that each run sees one stock with the flags under
    // test.
    WriteDatabase(daily);
    const std::string text = Shown({"show", "daily"});
    // Pads the price to its column of nine characters: "123.45" gets three spaces, "12345" four.
    // All four prices of the bar are equal, so the same piece serves for each column.
    const std::string price = std::string(9 - std::string(test.text).size(), ' ') + test.text;
    EXPECT_NE(text.find("2024-03-05" + price + price + price + price), std::string::npos)
        << test.flags << "\n"
        << text;
    // Held by value, because the parsed document is a temporary and a reference into it would be
    // left dangling.
    const Json bar = Json::parse(
        Shown({"show", "daily", "--json"}))["databases"]["daily"]["stocks"][0]["bars"][0];
    EXPECT_DOUBLE_EQ(bar["close"].get<double>(), test.value) << test.flags;
    EXPECT_DOUBLE_EQ(bar["low"].get<double>(), test.value) << test.flags;
  }
}

TEST_F(HandheldTest, HandheldTextIsReadAsWindows1252) {
  // The euro sign and curly quotes of Windows-1252, an accented letter, and 0x81, which the
  // character set leaves undefined.
  palm::PdbDatabase daily = PellorDatabase("daily");
  // The literal is split after \x93 because a hex escape takes in all hex digits that follow, and
  // c, a and f are such digits. The name is ten bytes long and fits its slot of sixteen.
  daily.appInfo = WatchListBlock(0, {"\x80 \x93"
                                     "caf\xE9\x94 \x81"});
  WriteDatabase(daily);
  // The text form escapes the undefined byte visibly as \x81; the JSON below carries it as the
  // character U+0081.
  EXPECT_NE(Shown({"show"}).find("     0  \u20AC \u201Ccaf\u00E9\u201D \\x81\n"),
            std::string::npos);
  const Json names =
      Json::parse(Shown({"show", "--json"}))["databases"]["daily"]["watchLists"]["names"];
  EXPECT_EQ(names[0].get<std::string>(), "\u20AC \u201Ccaf\u00E9\u201D \u0081");
}

// What a person types is UTF-8; the handheld keeps one byte a character of its own set, and a
// character the set cannot hold is refused before the handheld is touched.
TEST_F(HandheldTest, TypedTextIsStoredInTheHandheldsCharacterSet) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  ASSERT_EQ(Handheld({"note", "IBM", "2026-12-02", "caf\u00E9 \u20AC5"}).status, 0);
  ASSERT_EQ(Handheld({"rename-list", "1", "\u00D6lwerte"}).status, 0);
  const std::string notes = ReadFile(DatabaseName("notes"));
  // The seven characters typed were ten bytes of UTF-8 and must be seven here, with 0xE9 and 0x80
  // for the two outside ASCII. The "5" stands apart so that it does not become part of the escape
  // \x80.
  EXPECT_NE(notes.find("caf\xE9 \x80"
                       "5"),
            std::string::npos);
  EXPECT_NE(ReadFile(DatabaseName("daily")).find("\xD6lwerte"), std::string::npos);
  const std::string shown = Shown({"show"});
  EXPECT_NE(shown.find("caf\u00E9 \u20AC5"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\u00D6lwerte"), std::string::npos) << shown;

  // Taken after the accepted note, to prove at the end that the refused commands left the file the
  // same byte for byte.
  const std::string before = ReadFile(DatabaseName("notes"));
  // Four ways to fail: a character outside the set, a UTF-8 sequence that breaks off, a name with
  // no character that fits, and a symbol where one character fits and the other does not. Only the
  // first element names its type, from which the type of the list is deduced.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"note", "IBM", "2026-12-03", "tick \u2713"},
        {"note", "IBM", "2026-12-03", "bad \xC3"},
        {"rename-list", "2", "\u65E5\u672C"},
        {"add-stock", "\u00C6\u2713"}}) {
    const RunResult result = Handheld(refused);
    EXPECT_EQ(result.status, 2) << refused.back();
    EXPECT_NE(result.err.find("handheld: "), std::string::npos) << result.err;
  }
  // The message must name the character by its code point, so that the person can find it in the
  // text.
  EXPECT_NE(Handheld({"note", "IBM", "2026-12-03", "tick \u2713"}).err.find("U+2713"),
            std::string::npos);
  EXPECT_EQ(ReadFile(DatabaseName("notes")), before);
}

}  // namespace
