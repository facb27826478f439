// The other PC files: watchlists.txt, prefs.txt and a stock's fundamentals file, each written
// and read by the system's own routines.
// - Values as their sources make them, written and read back, are the same values: watch list
//   names as the handheld keeps them, preferences as the configuration dialog takes them, a
//   fundamentals block as the accelerator fills it from the pages.
// - Whatever a fuzzed file reads as is written and read again the same.
//
// Input: a mode byte (modulo 6): names, watchlists.txt, preferences, prefs.txt, a fundamentals
// block, a fundamentals file; values in the order the harness takes them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conduit/SyncContext.h"
#include "conduit/WatchLists.h"
#include "fuzz/FuzzSupport.h"
#include "palm/Conduit.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/FundamentalsFile.h"
#include "stockdata/Preferences.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::Visible;

std::string Without(std::string_view text, std::string_view unwanted) {
  std::string kept;
  for (const char c : text) {
    if (unwanted.find(c) == std::string_view::npos) kept += c;
  }
  return kept;
}

// A context that only reads and writes the user's files.
struct UserFolder {
  explicit UserFolder(const std::string& root) : folder(root + "user/Pellor/") {
    std::filesystem::create_directories(folder);
    std::snprintf(properties.userFolder, sizeof properties.userFolder, "%s", folder.c_str());
  }
  std::string folder;
  SyncProperties properties{};
};

void CheckSameNames(const dravolt::WatchListNames& a, const dravolt::WatchListNames& b) {
  for (int i = 0; i < dravolt::kWatchLists; ++i) {
    FUZZ_CHECK(a.name[i] == b.name[i], "watch list " + std::to_string(i) + " written as " +
                                           Visible(a.name[i].view()) + ", read back as " +
                                           Visible(b.name[i].view()));
  }
}

dravolt::WatchListNames WrittenAndRead(const UserFolder& user,
                                       const dravolt::WatchListNames& names) {
  dravolt::SyncContext writer(nullptr, user.properties, 0, false);
  writer.watchLists = names;
  dravolt::WriteWatchLists(writer);
  dravolt::SyncContext reader(nullptr, user.properties, 0, false);
  dravolt::ReadWatchLists(reader);
  return reader.watchLists;
}

void GeneratedWatchLists(FuzzInput& input, const UserFolder& user) {
  dravolt::WatchListNames names;
  for (auto& name : names.name) {
    // A line end in a name is written as a blank, so that the later names keep their lines.
    name.Assign(Without(input.Text(dravolt::kWatchListNameSize - 1), std::string("\0\r\n", 3)));
  }
  CheckSameNames(names, WrittenAndRead(user, names));
}

void FuzzedWatchLists(FuzzInput& input, const UserFolder& user) {
  fuzzing::WriteBytes(user.folder + "watchlists.txt", input.Rest());
  dravolt::SyncContext reader(nullptr, user.properties, 0, false);
  dravolt::ReadWatchLists(reader);
  CheckSameNames(reader.watchLists, WrittenAndRead(user, reader.watchLists));
}

stockdata::Preferences PreferencesWrittenAndRead(const UserFolder& user,
                                                 const stockdata::Preferences& prefs) {
  FUZZ_CHECK(stockdata::WritePreferences(user.folder, prefs) == platform::S_OK,
             "prefs.txt not written");
  stockdata::Preferences read;
  FUZZ_CHECK(stockdata::ReadPreferences(user.folder, read) == platform::S_OK, "prefs.txt not read");
  return read;
}

void CheckSamePreferences(const stockdata::Preferences& a, const stockdata::Preferences& b) {
  FUZZ_CHECK(a.flags == b.flags && a.bowFile == b.bowFile,
             "preferences " + std::to_string(a.flags) + " " + Visible(a.bowFile.view()) +
                 " read back as " + std::to_string(b.flags) + " " + Visible(b.bowFile.view()));
}

void GeneratedPreferences(FuzzInput& input, const UserFolder& user) {
  stockdata::Preferences prefs;
  prefs.flags = input.Byte() & (stockdata::kCanslim | stockdata::kMergeBow);
  // An edit field takes no line end and no tab.
  prefs.bowFile.Assign(Without(input.Rest(), std::string("\0\r\n\t", 4)));
  CheckSamePreferences(prefs, PreferencesWrittenAndRead(user, prefs));
}

void FuzzedPreferences(FuzzInput& input, const UserFolder& user) {
  fuzzing::WriteBytes(user.folder + "prefs.txt", input.Rest());
  stockdata::Preferences read;
  stockdata::ReadPreferences(user.folder, read);
  CheckSamePreferences(read, PreferencesWrittenAndRead(user, read));
}

std::string Describe(const stockdata::Fundamentals& f) {
  std::string text = Visible(f.industry.view()) + " " + Visible(f.companyName.view());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&f);
  for (std::size_t i = 0; i < sizeof f; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%s%02X", i % 4 == 0 ? " " : "", bytes[i]);
    text += hex;
  }
  return text;
}

stockdata::Fundamentals FundamentalsWrittenAndRead(const std::string& file,
                                                   const stockdata::Fundamentals& written) {
  FUZZ_CHECK(stockdata::WriteFundamentalsFile(file, written), "fundamentals file not written");
  stockdata::Fundamentals read;
  FUZZ_CHECK(stockdata::LoadFundamentalsFile(file, read), "fundamentals file not read");
  return read;
}

void CheckSameFundamentals(stockdata::Fundamentals written, const stockdata::Fundamentals& read) {
  written.loaded = 1;  // set by reading a file
  FUZZ_CHECK(std::memcmp(&written, &read, sizeof written) == 0,
             "fundamentals written as" + Describe(written) + "\nread back as" + Describe(read));
}

void GeneratedFundamentals(FuzzInput& input, const std::string& file) {
  stockdata::Fundamentals f;
  for (auto& value : f.quarterEps) value = static_cast<std::int32_t>(input.Long());
  for (auto& value : f.quarterSales) value = static_cast<std::int32_t>(input.Long());
  for (auto& value : f.annualEps) value = static_cast<std::int32_t>(input.Long());
  for (auto& value : f.annualSales) value = static_cast<std::int32_t>(input.Long());
  for (auto& value : f.annualMargin) value = static_cast<std::int32_t>(input.Long());
  f.returnOnEquity = static_cast<std::int32_t>(input.Long());
  f.debtToEquity = static_cast<std::int32_t>(input.Long());
  f.netPositionChange = static_cast<std::int32_t>(input.Long());
  f.bowValueA = static_cast<std::int16_t>(input.Word());
  f.bowValueB = static_cast<std::int16_t>(input.Word());
  f.totalPositions = input.Word();
  f.reservedA = input.Word();
  f.reservedB = input.Word();
  for (auto& date : f.quarterDates) date = input.Word();
  for (auto& date : f.annualDates) date = input.Word();
  f.bowByteA = input.Byte();
  f.bowByteB = input.Byte();
  f.bowByteC = input.Byte();
  // Texts from the pages: one line, no field separator; a page without one gives "-".
  for (auto* text : {&f.industry, &f.companyName}) {
    const std::string value = Without(input.Text(47), std::string("\0\r\n;", 4));
    text->Assign(value.empty() ? "-" : value);
  }
  CheckSameFundamentals(f, FundamentalsWrittenAndRead(file, f));
}

void FuzzedFundamentals(FuzzInput& input, const std::string& file) {
  fuzzing::WriteBytes(file, input.Rest());
  stockdata::Fundamentals first;
  if (!stockdata::LoadFundamentalsFile(file, first)) return;
  FUZZ_CHECK(first.industry.size() <= 47 && first.companyName.size() <= 47, "a text too long");
  CheckSameFundamentals(first, FundamentalsWrittenAndRead(file, first));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const UserFolder user(fuzzing::ScratchFolder::Fresh());
  const std::string fundamentals = user.folder + "_IBMf.txt";
  FuzzInput input(data, size);
  switch (input.Byte() % 6) {
    case 0:
      GeneratedWatchLists(input, user);
      break;
    case 1:
      FuzzedWatchLists(input, user);
      break;
    case 2:
      GeneratedPreferences(input, user);
      break;
    case 3:
      FuzzedPreferences(input, user);
      break;
    case 4:
      GeneratedFundamentals(input, fundamentals);
      break;
    default:
      FuzzedFundamentals(input, fundamentals);
      break;
  }
  return 0;
}
