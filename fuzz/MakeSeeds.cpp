// Writes the seed corpora of the harnesses: one folder a harness under the folder given, each
// input in the layout its harness reads. The price tables and the page come from testdata/real
// (cut to a size the fuzzers work with); handheld databases are built with the PDB writer the
// way the handheld application writes them.
//
//   fuzz_seeds OUTPUT_FOLDER TESTDATA_FOLDER
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/FundamentalsFile.h"
#include "stockdata/StockNote.h"
#include "stockdata/StockRecord.h"

namespace {

namespace fs = std::filesystem;
namespace record = stockdata::record;

constexpr std::uint32_t kCreator = 0x51564D5A;  // "QVMZ" as the handheld stores it
constexpr std::uint32_t kDataType = 0x64617461;
constexpr std::string_view kEndOfNote = "<<--end of note -->>";

// Both are set by main before any seed is built; Seed and Testdata resolve their paths against
// them, so neither may run earlier.
fs::path output;
fs::path testdata;

// Overwrites an existing seed of the same name. The bytes come as a view with its own length, so
// NUL bytes inside an input are written too. A file that cannot be opened also ends here, since
// the write on a failed stream leaves it failed, and the program exits with 1.
void Seed(const std::string& harness, const std::string& name, std::string_view bytes) {
  fs::create_directories(output / harness);
  std::ofstream out(output / harness / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", harness.c_str(), name.c_str());
    std::exit(1);
  }
}

// The first lines of a file of testdata, at most about maxBytes of them.
std::string Testdata(const std::string& name, std::size_t maxBytes) {
  std::ifstream in(testdata / name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file and an empty one look the same here, and both stop the run, so no seed is
  // silently built without its real data.
  if (bytes.empty()) {
    std::fprintf(stderr, "fuzz_seeds: no testdata %s\n", name.c_str());
    std::exit(1);
  }
  if (bytes.size() <= maxBytes) return bytes;
  // The search may match at index maxBytes itself, so the result can be one byte over the limit:
  // with 2000 and a line feed at index 2000, 2001 bytes come back. Without a line feed in that
  // range the cut falls mid-line at maxBytes.
  const std::size_t lineEnd = bytes.rfind('\n', maxBytes);
  return bytes.substr(0, lineEnd == std::string::npos ? maxBytes : lineEnd + 1);
}

// Takes text with bare line feeds. A carriage return already there is not recognised, so "\r\n"
// would come out as "\r\r\n".
std::string CrLf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void Put8(std::string& out, std::uint8_t value) { out += static_cast<char>(value); }
// High byte first, whatever the machine's own order: 0x0700 becomes the bytes 07 00. Put32 builds
// on this and keeps the same order.
void Put16(std::string& out, std::uint16_t value) {
  Put8(out, static_cast<std::uint8_t>(value >> 8));
  Put8(out, static_cast<std::uint8_t>(value));
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value >> 16));
  Put16(out, static_cast<std::uint16_t>(value));
}
// A length byte and the text, as FuzzInput::Text reads it.
void PutText(std::string& out, std::string_view text) {
  // The length has a single byte, so the text must be at most 255 bytes; with a longer one the
  // reader would take the rest of the text for the next fields.
  Put8(out, static_cast<std::uint8_t>(text.size()));
  out += text;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A stock record as the handheld writes it: the 92-byte header, no bars.
std::vector<std::uint8_t> StockRecord(std::string_view symbol, std::uint16_t date,
                                      std::uint16_t flags, std::uint32_t settingB) {
  // The zero fill matters: it ends a symbol shorter than its field with a NUL and leaves zero in
  // whatever header bytes are not set below.
  std::vector<std::uint8_t> data(stockdata::kRecordHeaderSize, 0);
  platform::WriteBigEndian16(data.data() + record::kDateAddedOffset, date);
  std::memcpy(data.data() + record::kSymbolOffset, symbol.data(),
              std::min<std::size_t>(symbol.size(), 16));
  platform::WriteBigEndian32(data.data() + record::kSettingAOffset, 7);
  platform::WriteBigEndian32(data.data() + record::kSettingBOffset, settingB);
  platform::WriteBigEndian32(data.data() + record::kSettingCOffset, 30);
  platform::WriteBigEndian32(data.data() + record::kSettingDOffset, 4);
  platform::WriteBigEndian16(data.data() + record::kKindFlagsOffset, flags);
  return data;
}

// Lays the notes end to end as raw StockNote structures, the form in which ValidNotes in the
// harnesses steps through a record. An empty list gives an empty record.
std::vector<std::uint8_t> NotesRecord(
    const std::vector<std::pair<std::uint16_t, std::string>>& notes, bool weekly = false) {
  std::vector<std::uint8_t> data;
  for (const auto& [date, text] : notes) {
    stockdata::StockNote note;
    note.SetFlags(stockdata::kNoteValid | (weekly ? stockdata::kNoteWeekly : 0));
    note.SetDate(date);
    // Copies at most one byte less than the field holds, so a text that is too long is cut and
    // never reaches the field's last byte.
    std::memcpy(note.text, text.data(), std::min(text.size(), sizeof note.text - 1));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&note);
    data.insert(data.end(), bytes, bytes + sizeof note);
  }
  return data;
}

palm::PdbRecord Record(std::uint32_t id, std::uint8_t attributes, std::vector<std::uint8_t> data) {
  palm::PdbRecord made;
  made.uniqueId = id;
  made.attributes = attributes;
  made.data = std::move(data);
  return made;
}

palm::PdbDatabase Database(const std::string& name) {
  palm::PdbDatabase database;
  database.name = name;
  database.type = kDataType;
  database.creator = kCreator;
  database.version = 0x0300;
  return database;
}

// The watch list block of "daily": flags, 16 names, ids, the last id, the proxy settings.
std::vector<std::uint8_t> WatchListBlock(std::uint16_t flags, const std::vector<std::string>& names,
                                         std::string_view proxy, std::uint16_t port) {
  // The offsets follow from the sizes: flags at 0, 16 names of 16 bytes from 2 to 257, 16 ids from
  // 258 to 273, the last id at 274, the proxy name from 276 and its port at 340.
  std::vector<std::uint8_t> block(344, 0);
  platform::WriteBigEndian16(block.data(), flags);
  for (std::size_t i = 0; i < names.size() && i < 16; ++i) {
    // Name i starts at 2 + 16 * i, so "Banks", the second one, stands at 18. A name of 16 bytes or
    // more fills its slot and has no NUL; slots without a name stay zero.
    std::memcpy(block.data() + 2 + 16 * i, names[i].data(),
                std::min<std::size_t>(names[i].size(), 16));
  }
  for (int i = 0; i < 16; ++i) block[258 + i] = static_cast<std::uint8_t>(i);
  block[274] = 15;
  // The length is not limited here: the proxy name has the 64 bytes from 276 to 339, and the port
  // is written right behind them. "proxy.example" takes 13.
  std::memcpy(block.data() + 276, proxy.data(), proxy.size());
  platform::WriteBigEndian16(block.data() + 340, port);
  return block;
}

// Palm's packed date: years since 1904 in the top seven bits, the month in the next four, the day
// in the low five. 103 is 2007, and the whole is 52736 + 384 + 4 = 53124. Adding a small number
// moves the day, as NotesDatabase does with + 3 for 7 December.
constexpr std::uint16_t kDate2007 = (103u << 9) | (12u << 5) | 4u;  // 4 December 2007

// The ids are distinct, which the HotSync harness requires before it expects a stock to survive,
// and NotesDatabase refers to them. In a PDB record's attributes 0x80 marks a deleted record and
// the low four bits are the category, so CSCO is a stock the harness does not expect back.
palm::PdbDatabase DailyDatabase() {
  palm::PdbDatabase daily = Database("daily");
  daily.records.push_back(Record(1, 0x40 | 2, StockRecord("IBM", kDate2007, 0x2100, 1500)));
  daily.records.push_back(Record(2, 0x40, StockRecord("MSFT", 0, 0, 0)));
  daily.records.push_back(Record(3, 0x40 | 1, StockRecord("BRK A", kDate2007, 0x0700, 250)));
  daily.records.push_back(Record(4, 0x80, StockRecord("CSCO", kDate2007, 0, 0)));
  daily.records.push_back(Record(5, 0x40, StockRecord("^GSPC", kDate2007, 0x3800, 9)));
  daily.appInfo = WatchListBlock(1, {"Tech", "Banks", "Watch"}, "proxy.example", 8080);
  return daily;
}

// Each record carries the id of its stock in DailyDatabase: 1 is IBM, 3 is BRK A and 5 is ^GSPC.
// MSFT, id 2, has no notes record, so a stock without notes is covered too. Change the ids in both
// functions together.
palm::PdbDatabase NotesDatabase() {
  palm::PdbDatabase notes = Database("notes");
  notes.records.push_back(
      Record(1, 0x40 | 2, NotesRecord({{kDate2007, "Breakout\non volume"}, {kDate2007 + 3, "x"}})));
  // The first note holds an end-of-note line in its own text, in capitals, so a notes file made
  // from it has that marker in the middle of a note. The second has no date and no text.
  notes.records.push_back(
      Record(3, 0x40 | 1,
             NotesRecord({{kDate2007, "first line\n<<--END OF NOTE -->>\nlast line\n"}, {0, ""}})));
  notes.records.push_back(Record(5, 0x40, NotesRecord({{kDate2007, "weekly\n"}}, true)));
  return notes;
}

void PdbSeeds() {
  Seed("pdb_file", "daily.pdb", AsText(palm::SerializePdb(DailyDatabase())));
  Seed("pdb_file", "notes.pdb", AsText(palm::SerializePdb(NotesDatabase())));
  Seed("pdb_file", "empty.pdb", AsText(palm::SerializePdb(Database("fundies"))));
  palm::PdbDatabase resources = Database("Pellor");
  resources.attributes = palm::kResourceDatabase;
  palm::PdbRecord code;
  code.resourceType = 0x636F6465;  // 'code'
  code.resourceId = 1;
  code.data = {0x4E, 0x75, 0x00, 0x01};
  resources.records.push_back(code);
  // push_back stored a copy, so the same variable can be changed for the second resource, which
  // has no data at all.
  code.resourceId = 2;
  code.data = {};
  resources.records.push_back(code);
  Seed("pdb_file", "resources.prc", AsText(palm::SerializePdb(resources)));
}

// The id takes three bytes, so its top eight bits are not written. IBM's record starts 42 00 00 01
// 00 5C: attributes, id 1 and the size 92, then the 92 bytes.
void PutRecord(std::string& out, const palm::PdbRecord& made) {
  Put8(out, made.attributes);
  Put8(out, static_cast<std::uint8_t>(made.uniqueId >> 16));
  Put16(out, static_cast<std::uint16_t>(made.uniqueId));
  Put16(out, static_cast<std::uint16_t>(made.data.size()));
  out += AsText(made.data);
}

// Options, watchlists.txt, the daily block, the daily records, the notes records.
std::string HandheldRecords(const std::string& watchLists, const std::vector<std::uint8_t>& block,
                            const palm::PdbDatabase& daily, const palm::PdbDatabase& notes) {
  std::string out;
  // Bit 0 announces the watch list text and bit 1 the block. A part that is empty writes nothing,
  // not even a length, so the bits and the parts below must agree or everything after them is read
  // shifted.
  Put8(out, static_cast<std::uint8_t>((watchLists.empty() ? 0 : 1) | (block.empty() ? 0 : 2)));
  if (!watchLists.empty()) PutText(out, watchLists);
  if (!block.empty()) {
    Put16(out, static_cast<std::uint16_t>(block.size()));
    out += AsText(block);
  }
  // The record counts have one byte each, so a database given here may hold at most 255 records.
  Put8(out, static_cast<std::uint8_t>(daily.records.size()));
  for (const palm::PdbRecord& made : daily.records) PutRecord(out, made);
  Put8(out, static_cast<std::uint8_t>(notes.records.size()));
  for (const palm::PdbRecord& made : notes.records) PutRecord(out, made);
  return out;
}

void HandheldSeeds() {
  const palm::PdbDatabase daily = DailyDatabase();
  const palm::PdbDatabase notes = NotesDatabase();
  Seed("handheld_records", "flags-take-handheld-names",
       HandheldRecords("Mine\nOthers\n", daily.appInfo, daily, notes));
  Seed("handheld_records", "no-block-pc-names",
       HandheldRecords("Tech\n\nLater\n", {}, daily, notes));
  // Ends the block just before the proxy name at 276: the names, the ids and the last id remain,
  // the proxy settings are gone.
  std::vector<std::uint8_t> shortBlock(daily.appInfo.begin(), daily.appInfo.begin() + 276);
  platform::WriteBigEndian16(shortBlock.data(), 2);
  palm::PdbDatabase same = daily;
  // Repeats both the id and, but for its case, the symbol of the IBM record.
  same.records.push_back(Record(1, 0x40, StockRecord("ibm", 0, 0, 0)));
  same.records.push_back(Record(9, 0x40, StockRecord("SHORT", 0, 0, 0)));
  // Cuts the record just added, so this must directly follow its push_back. 60 bytes are less than
  // the 92 of a whole header.
  same.records.back().data.resize(60);
  Seed("handheld_records", "short-block-repeats", HandheldRecords("", shortBlock, same, notes));

  std::string hotsync;
  const std::string dailyImage = AsText(palm::SerializePdb(daily));
  // The length tells the harness where daily.pdb ends and notes.pdb begins; it has 16 bits, so the
  // daily image must stay below 65536 bytes.
  Put16(hotsync, static_cast<std::uint16_t>(dailyImage.size()));
  hotsync += dailyImage + AsText(palm::SerializePdb(notes));
  Seed("hotsync", "stocks-and-notes", hotsync);
  // Nothing follows the daily image, so the harness finds no rest and puts no notes.pdb on the
  // handheld.
  std::string noNotes;
  Put16(noNotes, static_cast<std::uint16_t>(dailyImage.size()));
  Seed("hotsync", "stocks-only", noNotes + dailyImage);
}

// The generated stocks of the stock list files harness: their fields in its reading order.
std::string GeneratedStock(std::string_view symbol, std::vector<std::string> notes) {
  // There are no separators or tags: only the order and the widths tell the fields apart, so an
  // inserted or resized field shifts all that follow.
  std::string out;
  PutText(out, symbol);
  Put8(out, 3);           // category
  Put16(out, kDate2007);  // date
  Put32(out, 12);         // record id
  Put16(out, 0x0700);     // flags
  Put32(out, 0);          // settingB
  Put32(out, 7);          // settingA
  Put32(out, 30);         // settingC
  Put32(out, 4);          // settingD
  Put8(out, static_cast<std::uint8_t>(notes.size()));
  for (const std::string& text : notes) {
    Put32(out, 1);
    Put16(out, kDate2007);
    PutText(out, text);
  }
  return out;
}

void StockListSeeds() {
  std::string generated;
  Put8(generated, 0);
  Put8(generated, 3);
  generated += GeneratedStock("IBM", {"Breakout\non volume", ""});
  // The middle line of this note is exactly the marker that ends a note in a notes file.
  generated += GeneratedStock("BRK A", {"a\n" + std::string(kEndOfNote) + "\nb"});
  generated += GeneratedStock("VOD.L", {});
  Seed("stock_list_files", "generated", generated);

  // Lines of different lengths: two with all nine fields, a symbol alone, and one that stops after
  // five.
  const std::string stocks =
      CrLf("IBM 3 0 12 1792 0 0 0 0\nMSFT 16 52100 -2 10240 30 4 1500 7\nAAPL\nORCL -2 1 2 3\n");
  // Two heading lines, a row of 18 fields, a row that breaks off after three, then a blank line
  // with one more row behind it.
  const std::string bow = CrLf(
      "heading one\nheading two\n"
      "\"IBM\",\"x\",\"x\",\"x\",\"7\",\"x\",\"x\",\"x\",\"x\",\"12.345\",\"-0.5\",\"x\",\"x\","
      "\"x\",\"Computer Services\",\"3\",\"x\",\"250\"\n"
      "\"NEW\",\"a\",\"b\"\n\n\"LATE\"\n");
  std::string file;
  Put8(file, 1);
  Put8(file, 1);  // with a BoW file
  // Counts the bytes after CrLf, carriage returns included. The second file needs no length, as it
  // runs to the end of the input.
  Put16(file, static_cast<std::uint16_t>(stocks.size()));
  Seed("stock_list_files", "stocks-and-bow", file + stocks + bow);

  std::string notes;
  Put8(notes, 2);
  // The second note is empty and ends with the marker in capitals; the last one has neither a
  // marker nor a line end, like a file cut short.
  Seed("stock_list_files", "notes-file",
       notes + CrLf("52100 16777216\nBreakout\non volume\n<<--end of note -->>\n"
                    "0 50331648\n\n<<--END OF NOTE -->>\n17 16777216\nunfinished"));
}

void SettingsSeeds() {
  std::string names;
  Put8(names, 0);
  // Includes an unnamed list between named ones and a name of 19 characters, more than the 16
  // bytes a name has in the handheld's block.
  for (const char* name : {"Tech", "Banks", "", "A long name of 20 c"}) PutText(names, name);
  Seed("settings_files", "names", names);
  Seed("settings_files", "watchlists.txt",
       std::string(1, 1) + CrLf("Tech\nBanks\n\nA line of forty characters, longer than 31\n"));
  std::string prefs;
  Put8(prefs, 2);
  Put8(prefs, 3);
  Seed("settings_files", "prefs", prefs + "/home/user/My Documents/bow export.csv");
  Seed("settings_files", "prefs.txt",
       std::string(1, 3) + CrLf("canslim=yes\nMergeBow=YES\nbowfile= /x/=odd path.csv\n"));
  std::string block;
  Put8(block, 4);
  // Every third value, from the first on, is 0x10000000 and the others grow with the index:
  // 0x10000000, 1234, 2468, 0x10000000, 4936 and so on.
  for (int i = 0; i < 34; ++i) Put32(block, i % 3 == 0 ? 0x10000000u : 1234u * i);
  for (int i = 0; i < 14; ++i) Put16(block, kDate2007);
  for (int i = 0; i < 3; ++i) Put8(block, 255);
  PutText(block, "Computer Services");
  PutText(block, "International Business Machines Corp.");
  Seed("settings_files", "fundamentals", block);
  // The writer wants a path, so the default line goes through a temporary file that is read back
  // and removed. It lies beside the harness folders, not in one, and so is no seed. The output
  // folder must exist by now; the Seed calls above have created it.
  const fs::path file = output / "fundamentals-default.txt";
  stockdata::WriteFundamentalsFile(file.string(), stockdata::Fundamentals());
  std::ifstream in(file, std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  Seed("settings_files", "fundamentals-file", std::string(1, 5) + line);
}

// Only the split text has a length, of 16 bits; the cache is whatever remains. With no splits the
// length is 0 and the cache starts at the fourth byte.
std::string PriceCache(std::uint8_t options, std::string_view splits, std::string_view cache) {
  std::string out;
  Put8(out, options);
  Put16(out, static_cast<std::uint16_t>(splits.size()));
  return out + std::string(splits) + std::string(cache);
}

void PriceCacheSeeds() {
  // Stands in the place of the split text in the first seed. Its last row has the ratio 0 : 1,
  // from which no usable factor can be computed.
  const std::string page =
      "<html><body>At 4:00PM ET: 84.60<table><tr><td>9-Jun-14</td><td>7 : 1 Stock Split</td></tr>"
      "<tr><td>27-May-05</td><td>2:1 Stock Split</td></tr><tr><td>1-Jan-99</td><td>0 : 1 Stock "
      "Split</td></tr></table></body></html>";
  Seed("price_cache", "aapl-daily-page",
       PriceCache(8, page,
                  Testdata("yahoo-table-AAPL-daily-2013_2016-split-2014-7for1.csv", 48000)));
  Seed("price_cache", "ibm-daily-dmonyy",
       PriceCache(0, CrLf("27-May-05,2,1\n2005-06-10,3,2\n"),
                  Testdata("yahoo-table-IBM-daily-2005-06-01_2005-07-20-dMonyy.csv", 4000)));
  Seed("price_cache", "ftse-weekly-whole-units",
       PriceCache(1 | 4, CrLf("2016-05-11,1,2\n"),
                  Testdata("yahoo-table-FTSE-weekly-1984_2016.csv", 8000)));
  Seed("price_cache", "orcl-not-yahoo",
       PriceCache(0, "", Testdata("google-finance-ORCL-daily-2010-dMonyy-NOT-YAHOO.csv", 4000)));
}

// For http_client, bit 0 of the first byte has the answer read as a price table. A leading zero
// byte is written as std::string("\0", 1), because "\0" taken as a C string would be empty and the
// byte would be lost.
void HttpSeeds() {
  const std::string table =
      Testdata("yahoo-table-IBM-daily-2005-06-01_2005-07-20-dMonyy.csv", 2000);
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n";
  Seed("http_client", "table",
       "\x01" + head + "Content-Length: " + std::to_string(table.size()) + "\r\n\r\n" + table);
  // Announces far more than the 300 bytes that follow, so the connection closes before the
  // announced end.
  Seed("http_client", "table-cut-short",
       "\x01" + head + "Content-Length: 99999\r\n\r\n" + table.substr(0, 300));
  Seed("http_client", "no-headers", "\x01" + table);
  // The headers announce chunks, but the body is plain text without chunk sizes.
  Seed("http_client", "not-found",
       std::string("\0", 1) +
           "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n<html>No "
           "such ticker</html>");
  // No length is announced, so only the closing connection ends this answer. With its page cut to
  // about 3000 bytes it stays under the harness's limit of 4096.
  Seed("http_client", "page",
       std::string("\0", 1) + "HTTP/1.0 200 OK\r\n\r\n" +
           Testdata("yahoo-quote-summary-GSPC-2015-03-18.html", 3000));

  Seed("url_and_lines", "proxy-absolute",
       std::string("\0", 1) +
           "http://ichart.finance.yahoo.com/table.csv?s=IBM&a=00&b=2&c=1962&d=11&e=22&f=2011&g=d&"
           "ignore=.csv");
  Seed("url_and_lines", "proxy-host-port",
       std::string("\0", 1) + "finance.yahoo.com:81/q/hp?s=%5EGSPC");
  // A colon with no port number behind it.
  Seed("url_and_lines", "proxy-bad", std::string("\0", 1) + "host:/x");
  // The hex escape ends at "q", which is no hex digit. A text starting with a digit or a letter
  // from a to f would be drawn into the escape and change the first byte.
  Seed("url_and_lines", "direct-rest", "\x01q/hp?s=IBM&a=03&b=1&c=2003&d=03&e=1&f=2007&g=m");
  // Ends with blank lines and then a last line that has no line end.
  Seed("url_and_lines", "lines", "\x02" + CrLf(table) + "\r\n\r\nlast");
}

void MarketSeeds() {
  const std::string end = " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  Seed("market_requests", "daily",
       "GET /table.csv?a=0&b=1&c=2023&d=11&e=31&f=2024&s=IBM&y=0&g=d&ignore=.csv" + end);
  Seed("market_requests", "weekly-absolute",
       "GET http://ichart.finance.yahoo.com/table.csv?a=5&b=14&c=2021&d=11&e=14&f=2023&s=%5EGSPC&"
       "y=0&g=w&ignore=.csv" +
           end);
  Seed("market_requests", "splits", "GET /q/hp?s=AAPL&a=00&b=1&c=2020&d=06&e=15&f=2024&g=m" + end);
  // The only request here without an HTTP version, and its lines end in bare line feeds.
  Seed("market_requests", "highlights",
       "HEAD /investor/invsub/results/hilite.asp?Symbol=GB:VOD\n\n");
  Seed("market_requests", "ten-year",
       "GET /investor/invsub/results/statemnt.aspx?Symbol=MSFT&lstStatement=10YearSummary&"
       "stmtView=Ann" +
           end);
  Seed("market_requests", "profile", "GET /investor/research/profile.asp?Symbol=ORCL" + end);
  Seed("market_requests", "post", "POST /table.csv HTTP/1.0\r\n\r\n");

  // Has a ratio at the 16-bit maximum, 65535:1, and mixes line ends: the last line closes with CR
  // LF, the others with LF.
  Seed("market_files", "data",
       std::string("\0", 1) +
           "# splits\nsplit IBM 1999-05-27 2:1\nsplit IBM 2003-02-18 65535:1\n"
           "company IBM name=\"International Business Machines Corp.\" industry=\"Computer "
           "Services\" sector=Technology fyend=12 price=80 volume=6000000\n"
           "company GB:VOD name=\"Vodafone Group Plc\" fyend=3\r\n");
  // The star stands in for the symbol, the request or both, and the last rule gives no number
  // after "garbage", unlike the one before it.
  Seed("market_files", "rules",
       "\x01IBM  table-daily  reset times=1\n*    splits       500\nMSFT *            stall "
       "40000\nORCL table-weekly short 2\nAAPL highlights   truncate 120\nINTC table-daily  "
       "garbage 256\n* * garbage\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong call returns 2, while a file that cannot be read or written exits with 1 from inside
  // the helpers and leaves the seeds written until then in place.
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTPUT_FOLDER TESTDATA_FOLDER\n");
    return 2;
  }
  output = argv[1];
  testdata = argv[2];
  PdbSeeds();
  HandheldSeeds();
  StockListSeeds();
  SettingsSeeds();
  PriceCacheSeeds();
  HttpSeeds();
  MarketSeeds();
  return 0;
}
