// bench_add_stocks HANDHELD_FOLDER: adds the stocks named on standard input (one symbol a line)
// to the handheld's "daily" database as that many `handheld add-stock SYMBOL` commands would
// (watch list 0, no date), in one pass. Thousands of separate commands each rewrite the whole
// database; a benchmark needs the handheld they leave, not the minutes they take.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"

namespace {

constexpr uint32_t kPellorCreator = 0x51564D5A;  // 'QVMZ'
constexpr uint32_t kDataType = 0x64617461;       // 'data'
constexpr uint16_t kDatabaseVersion = 0x0300;
constexpr std::size_t kMaxSymbolLength = stockdata::kSymbolSize - 1;

// The header of a stock just added on the handheld: zero but for the symbol (and no date).
std::vector<uint8_t> NewStockRecord(const std::string& symbol) {
  std::vector<uint8_t> data(stockdata::kRecordHeaderSize, 0);
  std::memcpy(data.data() + stockdata::record::kSymbolOffset, symbol.data(), symbol.size());
  return data;
}

bool IsValidSymbol(const std::string& symbol) {
  if (symbol.empty() || symbol.size() > kMaxSymbolLength) return false;
  for (unsigned char c : symbol) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_add_stocks HANDHELD_FOLDER < symbols\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string path = folder + "daily.pdb";

  palm::PdbDatabase daily;
  std::string error;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (!palm::ReadPdbFile(path, daily, error)) {
      std::fprintf(stderr, "bench_add_stocks: %s\n", error.c_str());
      return 1;
    }
  } else {
    daily.name = "daily";
    daily.type = kDataType;
    daily.creator = kPellorCreator;
    daily.version = kDatabaseVersion;
    daily.creationTime = daily.modificationTime = palm::PalmTimeNow();
  }

  std::unordered_set<std::string> symbols;
  for (const palm::PdbRecord& record : daily.records) {
    const char* text =
        reinterpret_cast<const char*>(record.data.data() + stockdata::record::kSymbolOffset);
    if (record.data.size() >= stockdata::kRecordHeaderSize &&
        (record.attributes & palm::kRecordDeleted) == 0) {
      symbols.insert(Folded(std::string(text, ::strnlen(text, stockdata::kSymbolSize))));
    }
  }
  std::string symbol;
  while (std::getline(std::cin, symbol)) {
    if (!IsValidSymbol(symbol)) {
      std::fprintf(stderr, "bench_add_stocks: \"%s\" is no symbol a handheld takes\n",
                   symbol.c_str());
      return 1;
    }
    if (!symbols.insert(Folded(symbol)).second) {
      std::fprintf(stderr, "bench_add_stocks: the handheld already has %s\n", symbol.c_str());
      return 1;
    }
    palm::PdbRecord record;
    record.attributes = palm::kRecordDirty;  // watch list 0
    record.uniqueId = daily.NewUniqueId();
    record.data = NewStockRecord(symbol);
    daily.records.push_back(record);
    // One save a command.
    ++daily.modificationNumber;
  }
  daily.modificationTime = palm::PalmTimeNow();
  if (!palm::WritePdbFile(path, daily, error)) {
    std::fprintf(stderr, "bench_add_stocks: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
