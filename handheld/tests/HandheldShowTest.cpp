// `handheld show`: every database as a person reads it, and the same as one JSON document for
// scripts.
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "handheld/tests/HandheldFixture.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"

namespace {

using namespace handheldtest;
using Json = nlohmann::json;

// ---- show ----------------------------------------------------------------------------------

class HandheldShowTest : public HandheldTest {
 protected:
  // Writes five databases that lean on each other. Records in "weekly" and "notes" take their
  // watch list names from the block in "daily", a note finds its stock by record id, and the
  // "fundies" record finds its stock by position. A change to the order, ids or names in "daily"
  // therefore changes the expected output of the other databases too.
  void SetUp() override {
    HandheldTest::SetUp();
    palm::PdbDatabase daily = PellorDatabase("daily");
    // The flag value 1 brings out the remark about renamed lists. The empty second name leaves a
    // gap, so the text must keep the number 2 for "Tech" and count 16 - 2 = 14 lists without a
    // name.
    daily.appInfo = WatchListBlock(0x0001, {"Main", "", "Tech"});
    // IBM sits in watch list 2 through the low bits of its attributes, and its settings all differ
    // so that their order shows. BRK.A covers the other side: deleted and dirty, no date, list 0,
    // and prices in whole units. Its close of 65000 is above 32767 and would come out negative if
    // it were read as a signed number.
    daily.records = {
        Record(
            0x000010, 2,
            StockRecord("IBM", Date(2024, 3, 5), 0x2000,
                        {{Date(2024, 3, 4), 12345}, {Date(2024, 3, 5), 12400}}, {1, 1500, 3, 4})),
        Record(0x000011, kDeleted | kDirty,
               StockRecord("BRK.A", 0, 0x2704, {{Date(2024, 3, 5), 65000}})),
    };
    WriteDatabase(daily);

    palm::PdbDatabase weekly = PellorDatabase("weekly");
    // The flags 0x2003 make the bar weekly with prices in tenths: the close 1234 is shown as
    // 123.4, and the open that StockRecord derives, 1229, as 122.9. The weekly flag also changes
    // the headings to averages of 10 and 40 weeks.
    weekly.records = {Record(
        0x000020, 2, StockRecord("IBM", Date(2024, 3, 5), 0x2003, {{Date(2024, 3, 1), 1234}}))};
    WriteDatabase(weekly);

    palm::PdbDatabase notes = PellorDatabase("notes");
    // The text has a line break inside and one at its end. The text output indents the second line
    // under the first and adds no empty line for the last break, while the JSON keeps both.
    std::vector<uint8_t> ibmNotes = NoteBytes(1, Date(2024, 3, 5), "Breakout\non volume\n");
    const std::vector<uint8_t> weeklyNote = NoteBytes(3, Date(2024, 3, 1), "Weekly high");
    // The two notes become one record of 512 bytes, which show must split again every 256 bytes.
    ibmNotes.insert(ibmNotes.end(), weeklyNote.begin(), weeklyNote.end());
    // The first record has IBM's id, 0x10, and so is listed under its symbol. The id 0x99 belongs
    // to no stock, and with flags of 0 its one note is shown as not valid.
    notes.records = {Record(0x000010, kDirty | 2, ibmNotes),
                     Record(0x000099, 0, NoteBytes(0, 0, ""))};
    WriteDatabase(notes);

    palm::PdbDatabase fundies = PellorDatabase("fundies");
    std::vector<uint8_t> block(268, 0);
    platform::WriteBigEndian32(&block[0], 1);
    // Fills the 33 four-byte fields from offset 4 up to 135 with the value that show prints as "-"
    // and gives as null in JSON. The writes below must come after this loop, or it would wipe them
    // out.
    for (std::size_t offset = 4; offset < 136; offset += 4) {
      platform::WriteBigEndian32(&block[offset], 0x10000000);
    }
    platform::WriteBigEndian32(&block[4], 123);                         // quarterEps[0]
    // A negative value is stored in two's complement: -45 becomes 0xFFFFFFD3 and has to come back
    // as -0.45 in the text, which a reader taking it as unsigned would miss.
    platform::WriteBigEndian32(&block[8], static_cast<uint32_t>(-45));  // quarterEps[1]
    // In hundredths of a million: 1234567 is shown as 12345.67.
    platform::WriteBigEndian32(&block[36], 1234567);                    // quarterSales[0]
    platform::WriteBigEndian32(&block[108], 1234);                      // annualMargin[0]
    platform::WriteBigEndian32(&block[128], 2345);                      // returnOnEquity
    // This ratio has four decimals, unlike the percentages above with two: 5000 is shown as
    // 0.5000.
    platform::WriteBigEndian32(&block[132], 5000);                      // debtToEquity
    platform::WriteBigEndian32(&block[136], 123);                       // netPositionChange
    platform::WriteBigEndian16(&block[144], 456);                       // totalPositions
    // The other three quarter dates stay zero, and a zero date is shown as "-". Dates thus need no
    // filler value of their own.
    platform::WriteBigEndian16(&block[150], Date(2007, 12, 31));        // quarterDates[0]
    // Only the letters are copied, with their number written out, here 9 and 31 for the name
    // below. The zeros already in the block end each text.
    std::memcpy(&block[168], "Computers", 9);
    std::memcpy(&block[216], "International Business Machines", 31);
    block[266] = 0xFF;
    // The conduit writes "fundies" as new records, in the order of "daily".
    fundies.records = {Record(0x000077, 2, block)};
    // The record's id, 0x77, is that of no stock in "daily". Being the first record, it must still
    // be matched to IBM, the first stock there.
    WriteDatabase(fundies);

    // A database with another creator and type. Its records have no layout that show knows, so
    // only the header and the count of three are expected.
    palm::PdbDatabase memo;
    memo.name = "MemoDB";
    memo.type = 0x44415441;     // 'DATA'
    memo.creator = 0x6D656D6F;  // 'memo'
    memo.version = 1;
    memo.records = {Record(1, 0, Bytes("a")), Record(2, 0, Bytes("b")), Record(3, 0, Bytes("c"))};
    WriteDatabase(memo);
  }
};

// Compares the whole output, so a change in wording, spacing or order has to be made here as well.
// The order is part of the expectation and not alphabetical: daily, weekly, notes, fundies, then
// the database of the other application.
TEST_F(HandheldShowTest, ShowPrintsEveryDatabaseAsAPersonReadsIt) {
  EXPECT_EQ(
      Shown({"show"}),
      "Handheld of Alice (<root>/H/Handhelds/Alice/)\n"
      "\n"
      "daily: 2 records (type data, creator QVMZ, version 0x0300)\n"
      "  IBM\n"
      "    record id:   16\n"
      "    watch list:  2 Tech\n"
      "    date added:  2024-03-05\n"
      "    app values:  1, 1500, 3, 4 (the handheld application's own, kept unchanged)\n"
      "    flags:       0x2000 (daily, prices in hundredths)\n"
      "    bars:        2, newest 2024-03-05 close 124.00\n"
      "    first bar:   2024-03-04 close 123.45\n"
      "    ranges:      price 0.00 to 0.00, volume 0 to 0 shares, up/down volume ratio up to "
      "0.00\n"
      "    columns:     avg50, avg200: 50- and 200-day averages of the close; avgvol: 50-day "
      "average volume\n"
      "                 RS: strength against ^GSPC, 0 the weakest of these bars, 255 the "
      "strongest\n"
      "                 U/D: up/down volume ratio, 255 for 0.00\n"
      "      date           open     high      low    close   volume/100   avgvol/100"
      "    avg50   avg200    RS   U/D  markers\n"
      "      2024-03-04   123.40     0.00     0.00   123.45         1000            0"
      "     0.00     0.00     0     0  0x00\n"
      "      2024-03-05   123.95     0.00     0.00   124.00         1001            0"
      "     0.00     0.00     0     0  0x00\n"
      "  BRK.A [deleted, dirty]\n"
      "    record id:   17\n"
      "    watch list:  0 Main\n"
      "    date added:  no date\n"
      "    app values:  0, 0, 0, 0 (the handheld application's own, kept unchanged)\n"
      "    flags:       0x2704 (daily, prices in whole units)\n"
      "    bars:        1, newest 2024-03-05 close 65000\n"
      "    first bar:   2024-03-05 close 65000\n"
      "    ranges:      price 0 to 0, volume 0 to 0 shares, up/down volume ratio up to 0.00\n"
      "    columns:     avg50, avg200: 50- and 200-day averages of the close; avgvol: 50-day "
      "average volume\n"
      "                 RS: strength against ^GSPC, 0 the weakest of these bars, 255 the "
      "strongest\n"
      "                 U/D: up/down volume ratio, 255 for 0.00\n"
      "      date           open     high      low    close   volume/100   avgvol/100"
      "    avg50   avg200    RS   U/D  markers\n"
      "      2024-03-05    64995        0        0    65000         1000            0"
      "        0        0     0     0  0x00\n"
      "  watch lists (renamed on the handheld: the next HotSync keeps these names):\n"
      "     0  Main\n"
      "     2  Tech\n"
      "        (14 others without a name)\n"
      "  proxy: proxy.example port 8080\n"
      "\n"
      "weekly: 1 record (type data, creator QVMZ, version 0x0300)\n"
      "  IBM\n"
      "    record id:   32\n"
      "    watch list:  2 Tech\n"
      "    date added:  2024-03-05\n"
      "    app values:  0, 0, 0, 0 (the handheld application's own, kept unchanged)\n"
      "    flags:       0x2003 (weekly, prices in tenths)\n"
      "    bars:        1, newest 2024-03-01 close 123.4\n"
      "    first bar:   2024-03-01 close 123.4\n"
      "    ranges:      price 0.0 to 0.0, volume 0 to 0 shares, up/down volume ratio up to 0.00\n"
      "    columns:     avg10, avg40: 10- and 40-week averages of the close; avgvol: 10-week "
      "average volume\n"
      "                 RS: strength against ^GSPC, 0 the weakest of these bars, 255 the "
      "strongest\n"
      "                 U/D: up/down volume ratio, 255 for 0.00\n"
      "      date           open     high      low    close   volume/100   avgvol/100"
      "    avg10    avg40    RS   U/D  markers\n"
      "      2024-03-01    122.9      0.0      0.0    123.4         1000            0"
      "      0.0      0.0     0     0  0x00\n"
      "\n"
      "notes: 2 records (type data, creator QVMZ, version 0x0300)\n"
      "  IBM (record id 16, watch list 2 Tech) [dirty]\n"
      "    2024-03-05 daily  Breakout\n"
      "                      on volume\n"
      "    2024-03-01 weekly Weekly high\n"
      "  (no stock has this id) (record id 153, watch list 0 Main)\n"
      "    no date    daily  (not valid)\n"
      "\n"
      "fundies: 1 record (type data, creator QVMZ, version 0x0300)\n"
      "  IBM (record id 119, watch list 2 Tech, the stock at its place in daily)\n"
      "    company:           International Business Machines\n"
      "    industry:          Computers\n"
      "    loaded:            yes\n"
      "    quarter ends:      2007-12-31, -, -, -\n"
      "    quarterly EPS:     1.23, -0.45, -, -, -, -, -, -\n"
      "    quarterly sales:   12345.67, -, -, -, -, -, -, - (millions)\n"
      "    annual margin %:   12.34, -, -, -, -\n"
      "    return on equity:  23.45%\n"
      "    debt to equity:    0.5000\n"
      "    institutions:      456 positions, net change 123 thousand\n"
      "\n"
      "MemoDB: 3 records (type DATA, creator memo, version 0x0001)\n");

  // One database alone (a missing one is an error, tested with the empty handheld).
  EXPECT_EQ(Shown({"show", "MemoDB"}),
            "Handheld of Alice (<root>/H/Handhelds/Alice/)\n"
            "\n"
            "MemoDB: 3 records (type DATA, creator memo, version 0x0001)\n");
}

TEST_F(HandheldShowTest, ShowJsonGivesTheSameForScripts) {
  // The path is replaced before parsing, which leaves the document valid because the replacement
  // holds no quote or backslash.
  const Json document = Json::parse(Shown({"show", "--json"}));
  EXPECT_EQ(document["user"], "Alice");
  EXPECT_EQ(document["handheld"], "<root>/H/Handhelds/Alice/");
  const Json& databases = document["databases"];
  // Spot checks of each database; the whole of a document is checked on a small fixture below.
  const Json& daily = databases["daily"];
  EXPECT_EQ(daily["name"], "daily");
  EXPECT_EQ(daily["type"], "data");
  EXPECT_EQ(daily["creator"], "QVMZ");
  // JSON has no hexadecimal numbers, so the 0x0300 of the text is 768 here.
  EXPECT_EQ(daily["version"], 768);
  ASSERT_EQ(daily["stocks"].size(), 2u);
  EXPECT_EQ(daily["stocks"][0]["newestBar"],
            Json::parse(R"({"date": "2024-03-05", "close": 12400, "closeText": "124.00"})"));
  EXPECT_EQ(daily["stocks"][1]["symbol"], "BRK.A");
  // A stored date of zero becomes null, where the text says "no date".
  EXPECT_TRUE(daily["stocks"][1]["dateAdded"].is_null());
  const Json& lists = daily["watchLists"];
  EXPECT_EQ(lists["nameChangeFlags"], 1);
  // All sixteen names are given, empty ones too, so that the index of a name is the number of its
  // watch list. The text leaves the empty ones out and counts them.
  ASSERT_EQ(lists["names"].size(), 16u);
  EXPECT_EQ(lists["names"][0], "Main");
  EXPECT_EQ(lists["names"][1], "");
  EXPECT_EQ(lists["names"][2], "Tech");
  EXPECT_EQ(lists["proxyHost"], "proxy.example");
  EXPECT_EQ(lists["proxyPort"], 8080);
  EXPECT_EQ(databases["notes"]["records"][0]["notes"][0]["text"], "Breakout\non volume\n");
  const Json& fundies = databases["fundies"]["records"][0];
  EXPECT_EQ(fundies["symbol"], "IBM");
  // Tells a script that the symbol was found by the record's place in "daily" and not by its id.
  EXPECT_EQ(fundies["matchedBy"], "position");
  // Values stay as stored, in hundredths: 123 where the text shows 1.23. The six quarters without
  // a figure are null, so the array keeps its eight places.
  EXPECT_EQ(fundies["quarterEps"], Json::parse("[123, -45, null, null, null, null, null, null]"));
  // A database of another application: its header alone.
  EXPECT_EQ(databases["MemoDB"], Json::parse(R"({"name": "MemoDB", "type": "DATA",
      "creator": "memo", "version": 1, "resourceDatabase": false, "recordCount": 3})"));
}

// Quotes, backslashes, control characters and the handheld's own characters come out as what
// they are: the document parses, and its texts are the records' texts in UTF-8 (the note's é is
// one byte, 0xE9, on the handheld).
TEST_F(HandheldTest, ShowJsonEscapesWhatTheRecordsHold) {
  // The symbol holds a quote and a backslash, the two printable characters that JSON must escape.
  // This command also creates the "daily" database, which does not exist before it.
  ASSERT_EQ(Handheld({"add-stock", "A\"B\\", "--list", "1", "--date", "2024-03-05"}).status, 0);
  // The symbol is typed in lower case and must still find the stock; the expected note record
  // carries it as "A"B\" in capitals.
  ASSERT_EQ(Handheld({"note", "a\"b\\", "2024-03-06", "tab\there\x01 caf\xC3\xA9"}).status, 0);
  // Read back only for the record id, which the program chooses itself and the expected document
  // cannot know in advance.
  palm::PdbDatabase daily = ReadDatabase("daily");
  // A raw string, so the backslashes reach the JSON parser as written. The sizes follow from the
  // layouts: 92 bytes is a stock header without bars, 256 a single note. No watch list block has
  // been written, hence the null for "watchLists" and the empty "watchList" although the category
  // is 1.
  Json expected = Json::parse(R"({
    "user": "Alice",
    "handheld": "<root>/H/Handhelds/Alice/",
    "databases": {
      "daily": {
        "name": "daily", "type": "data", "creator": "QVMZ", "version": 768,
        "resourceDatabase": false, "recordCount": 1,
        "stocks": [{
          "recordId": 0, "category": 1, "dirty": true, "deleted": false, "size": 92,
          "watchList": "", "symbol": "A\"B\\", "dateAdded": "2024-03-05",
          "settings": [0, 0, 0, 0], "flags": 0, "weekly": false, "priceUnit": "hundredths",
          "barCount": 0, "barsPresent": 0, "newestBar": null
        }],
        "watchLists": null
      },
      "notes": {
        "name": "notes", "type": "data", "creator": "QVMZ", "version": 768,
        "resourceDatabase": false, "recordCount": 1,
        "records": [{
          "recordId": 0, "category": 1, "dirty": true, "deleted": false, "size": 256,
          "symbol": "A\"B\\",
          "notes": [{"valid": true, "weekly": false, "date": "2024-03-06",
                     "text": "tab\there\u0001 caf\u00e9"}]
        }]
      }
    }
  })");
  expected["databases"]["daily"]["stocks"][0]["recordId"] = daily.records[0].uniqueId;
  // The note record must have the same id as its stock, since that is how the two are matched.
  expected["databases"]["notes"]["records"][0]["recordId"] = daily.records[0].uniqueId;
  // Here the option stands before the command, in the other tests after it; both orders must work.
  EXPECT_EQ(Json::parse(Shown({"--json", "show"})), expected);
  // The text form shows the same bytes readably: Windows-1252 as UTF-8, control bytes escaped.
  EXPECT_NE(Shown({"show", "notes"}).find("2024-03-06 daily  tab\\x09here\\x01 caf\xC3\xA9\n"),
            std::string::npos);
}

// The fixture has made Alice's folder but no database in it. That is a valid state: one heading
// line in the text, and in JSON an empty object for "databases", not null.
TEST_F(HandheldTest, ShowOfAnEmptyHandheld) {
  EXPECT_EQ(Shown({"show"}), "Handheld of Alice (<root>/H/Handhelds/Alice/)\n");
  EXPECT_EQ(Json::parse(Shown({"show", "--json"})),
            Json::parse(R"({"user": "Alice", "handheld": "<root>/H/Handhelds/Alice/",
                            "databases": {}})"));
  // A database that is not there is an error, not an empty listing.
  for (const bool json : {false, true}) {
    std::vector<std::string> arguments = {"--dir", hotSyncDir_, "--user",
                                          "Alice", "show",      "nosuchdb"};
    if (json) arguments.push_back("--json");
    // Calls RunProgram directly because Shown would itself fail the test on a status other than 0.
    const RunResult unknown = RunProgram(arguments);
    // A missing database gives status 1, while text that cannot be stored gives 2 in the character
    // tests.
    EXPECT_EQ(unknown.status, 1);
    // Nothing may reach the standard output, even with --json, so a script is not handed something
    // to parse. The message is the same plain text on the error stream in both rounds.
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "handheld: the handheld has no database named \"nosuchdb\"\n");
  }
}

}  // namespace
