// `show` of "notes": the notes of each stock, whose record carries the stock's daily record id.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handheld/ShowSections.h"
#include "stockdata/NotesRecord.h"

namespace handheld {

// Each record gives a heading line and then its notes. The lookup is called with false where
// TextFundies passes true, and how is not looked at, as a note's stock is found by its record id.
void TextNotes(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const std::vector<palm::PdbRecord>& records = loaded.file.database.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const palm::PdbRecord& record = records[i];
    const char* how = nullptr;
    TextRecordLine(out, lookup.Symbol(record.uniqueId, i, false, how), "(no stock has this id)",
                   record, lookup);
    // The remainder is reported, and the notes that can be read are still shown below.
    if (record.data.size() % stockdata::kNoteSize != 0) {
      out << "    " << record.data.size() % stockdata::kNoteSize
          << " bytes after the last whole note\n";
    }
    for (const stockdata::StockNote& note : stockdata::ReadNotesRecord(record.data)) {
      char lead[64];
      std::snprintf(lead, sizeof lead, "    %-10s %-6s ", DateOrNone(note.Date()).c_str(),
                    note.IsWeekly() ? "weekly" : "daily");
      std::string_view text = note.Text();
      // A final line break would otherwise add an empty line after the note; just one is taken
      // off.
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      std::string line = lead;
      if (!note.IsValid()) line += "(not valid) ";
      // Later lines of a note start under its text. With a date of 10 characters the lead is 4 +
      // 10 + 1 + 6 + 1 = 22 characters, so they get 22 spaces; the "(not valid)" mark is not
      // counted.
      const std::string indent(std::string_view(lead).size(), ' ');
      for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        line += Display(text.substr(start, end - start));
        out << TrimmedLine(line);
        // On the last line end is npos, and substr above has cut the overlong length to what is
        // left. An empty note passes here once and still shows its date.
        if (end == std::string_view::npos) break;
        line = indent;
        start = end + 1;
      }
    }
  }
}

void JsonNotes(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  JsonStockRecords(
      json, loaded.file.database.records, lookup, false,
      [&](const palm::PdbRecord& record, const char*) {
        json.Key("notes");
        json.BeginArray();
        // The text goes out whole, with its line breaks and any final one, which TextNotes splits
        // at or removes.
        for (const stockdata::StockNote& note : stockdata::ReadNotesRecord(record.data)) {
          json.BeginObject();
          json.Key("valid");
          json.Bool(note.IsValid());
          json.Key("weekly");
          json.Bool(note.IsWeekly());
          json.Key("date");
          JsonDate(json, note.Date());
          json.Key("text");
          json.String(note.Text());
          json.EndObject();
        }
        json.EndArray();
      });
}

}  // namespace handheld
