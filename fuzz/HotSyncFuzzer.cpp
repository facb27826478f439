// Two whole HotSyncs, in-process, over a fuzzed handheld: its "daily" database (the stock list)
// and its "notes" database. The first HotSync meets no PC files yet and reads every record; the
// second starts from the stocks.txt and notes files the first wrote. No stock may be lost on
// the way: every stock record of the fuzzed daily database that is a valid stock (a live record
// of at least the 92-byte header, with a symbol, and an id no other record carries) is in
// stocks.txt and back on the handheld after the first, stocks.txt lists the handheld's stocks,
// and the second HotSync writes the same stock records and the same notes again (as a stay in a
// notes file leaves them).
//
// Input: a 16-bit big-endian length, that many bytes of daily.pdb, then notes.pdb (none when
// nothing is left).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "conduit/HotSync.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HandheldStocks.h"
#include "fuzz/HotSyncRun.h"
#include "palm/ConduitManager.h"
#include "stockdata/StockBackup.h"
#include "stockdata/TextFields.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::Visible;

// One HotSync as the conduit runs it. Without a HotSync installation there is no cache folder,
// so the download step has nowhere to keep tables and does nothing; no market is needed, and
// the stocks and notes do not depend on one.
void HotSync(const std::string& root) {
  fuzzing::HotSyncRun run(root);
  dravolt::RunHotSync(run.Context());
  FUZZ_CHECK(run.Context().cacheFolder.empty(), "a cache folder was made");
}

std::vector<std::string> SymbolsOf(const palm::PdbDatabase& database) {
  std::vector<std::string> symbols;
  for (const palm::PdbRecord& stock : database.records) {
    symbols.push_back(fuzzing::RecordSymbol(stock.data));
  }
  return symbols;
}

// stocks.txt as the next HotSync reads it.
std::vector<std::string> StocksFile(const std::string& root) {
  stockdata::StockList daily;
  stockdata::StockList weekly;
  stockdata::ReadStockBackup(root + "user/Pellor/", nullptr, daily, &weekly);
  std::vector<std::string> symbols;
  for (const stockdata::StockEntry& entry : daily) symbols.push_back(entry.symbol.str());
  return symbols;
}

std::string Listed(const std::vector<std::string>& symbols) {
  std::string text;
  for (const std::string& symbol : symbols) text += " " + Visible(symbol);
  return text.empty() ? " (none)" : text;
}

bool Contains(const std::vector<std::string>& symbols, const std::string& symbol) {
  for (const std::string& listed : symbols) {
    if (stockdata::EqualsIgnoringCase(listed, symbol)) return true;
  }
  return false;
}

// The notes of each stock of the daily database, found under the stock's record id.
std::vector<std::vector<stockdata::StockNote>> NotesOf(const palm::PdbDatabase& daily,
                                                       const palm::PdbDatabase& notes) {
  std::vector<std::vector<stockdata::StockNote>> all;
  for (const palm::PdbRecord& stock : daily.records) {
    std::vector<stockdata::StockNote> own;
    for (const palm::PdbRecord& record : notes.records) {
      if (record.uniqueId == stock.uniqueId) own = fuzzing::ValidNotes(record.data);
    }
    all.push_back(own);
  }
  return all;
}

void CheckNotesKept(const std::string& symbol, const std::vector<stockdata::StockNote>& first,
                    const std::vector<stockdata::StockNote>& second) {
  FUZZ_CHECK(first.size() == second.size(),
             "the notes of " + Visible(symbol) + ": " + std::to_string(first.size()) +
                 " after the first HotSync, " + std::to_string(second.size()) +
                 " after the second");
  for (std::size_t i = 0; i < first.size(); ++i) {
    const std::string_view before = fuzzing::NoteText(first[i]);
    const std::string_view after = fuzzing::NoteText(second[i]);
    FUZZ_CHECK(std::memcmp(first[i].flags, second[i].flags, sizeof first[i].flags) == 0 &&
                   std::memcmp(first[i].date, second[i].date, sizeof first[i].date) == 0,
               "note " + std::to_string(i) + " of " + Visible(symbol) + " changed its bar");
    // A carriage return ends a line of a notes file where it stands, since the PC's text files
    // end their lines in CR LF and a lone CR reads as a line end too; the handheld writes none.
    if (before.find('\r') != std::string_view::npos) continue;
    FUZZ_CHECK(after == fuzzing::TextAfterNotesFile(before),
               "note " + std::to_string(i) + " of " + Visible(symbol) + " was " + Visible(before) +
                   " and became " + Visible(after));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::UseNoInstallation(fuzzing::ScratchFolder::Fresh());
  char path[512];
  std::int32_t length = sizeof path;
  FUZZ_CHECK(CmGetHotSyncExecPath(path, &length) != 0,
             "a HotSync installation is in reach, and with it a market");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzzing::ScratchFolder::Fresh();
  FuzzInput input(data, size);
  const std::string_view dailyImage = input.Bytes(input.Word());
  const std::string_view notesImage = input.Rest();
  std::filesystem::create_directories(root + "handheld");
  fuzzing::WriteBytes(root + "handheld/daily.pdb", dailyImage);
  if (!notesImage.empty()) fuzzing::WriteBytes(root + "handheld/notes.pdb", notesImage);

  std::vector<std::string> expected;
  palm::PdbDatabase given;
  std::string error;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(dailyImage.data());
  if (palm::ParsePdb(std::span(bytes, dailyImage.size()), given, error) &&
      !given.IsResourceDatabase()) {
    for (std::size_t i = 0; i < given.records.size(); ++i) {
      if (fuzzing::IsStockRecord(given.records[i]) && fuzzing::HasOwnId(given, i)) {
        expected.push_back(fuzzing::RecordSymbol(given.records[i].data));
      }
    }
  }

  HotSync(root);
  const palm::PdbDatabase daily = fuzzing::DatabaseOnHandheld(root, "daily");
  const std::vector<std::string> onHandheld = SymbolsOf(daily);
  const std::vector<std::string> inFile = StocksFile(root);
  for (const std::string& symbol : expected) {
    FUZZ_CHECK(
        Contains(onHandheld, symbol),
        "stock " + Visible(symbol) + " is not on the handheld, which lists" + Listed(onHandheld));
    FUZZ_CHECK(Contains(inFile, symbol),
               "stock " + Visible(symbol) + " is not in stocks.txt, which lists" + Listed(inFile));
  }
  // A HotSync that could not read the whole handheld leaves it as it was; one that rewrote it
  // left the same stocks on both sides.
  if (fuzzing::ReadBytes(root + "handheld/daily.pdb") != dailyImage) {
    FUZZ_CHECK(inFile == onHandheld,
               "stocks.txt lists" + Listed(inFile) + " and the handheld" + Listed(onHandheld));
    FUZZ_CHECK(SymbolsOf(fuzzing::DatabaseOnHandheld(root, "weekly")) == onHandheld,
               "the weekly database lists other stocks than the daily one");
  }
  const auto notes = NotesOf(daily, fuzzing::DatabaseOnHandheld(root, "notes"));

  HotSync(root);
  const palm::PdbDatabase dailyAgain = fuzzing::DatabaseOnHandheld(root, "daily");
  FUZZ_CHECK(SymbolsOf(dailyAgain) == onHandheld, "after the second HotSync the handheld lists" +
                                                      Listed(SymbolsOf(dailyAgain)) +
                                                      " instead of" + Listed(onHandheld));
  for (std::size_t i = 0; i < daily.records.size(); ++i) {
    const palm::PdbRecord& before = daily.records[i];
    const palm::PdbRecord& after = dailyAgain.records[i];
    FUZZ_CHECK(before.data == after.data && before.Category() == after.Category(),
               "the record of " + Visible(onHandheld[i]) + " changed in the second HotSync");
  }
  const auto notesAgain = NotesOf(dailyAgain, fuzzing::DatabaseOnHandheld(root, "notes"));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    CheckNotesKept(onHandheld[i], notes[i], notesAgain[i]);
  }
  return 0;
}
