// The part of `show` for each kind of database, in text and in JSON. The JSON writers add the
// members of the database's object that is already open.
#pragma once

#include <cstddef>
#include <ostream>

#include "handheld/JsonWriter.h"
#include "handheld/ShowSupport.h"

namespace handheld {

// "daily" and "weekly": the stocks with their bars (in text the newest lastBars, 0 = all).
void TextPrices(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup,
                std::size_t lastBars);
void JsonPrices(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup);

// The application info block of "daily".
void TextWatchLists(std::ostream& out, const palm::PdbDatabase& daily);
void JsonWatchLists(JsonWriter& json, const palm::PdbDatabase& daily);

void TextNotes(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup);
void JsonNotes(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup);

void TextFundies(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup);
void JsonFundies(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup);

}  // namespace handheld
