// What the handheld user does in the handheld application: add, edit and remove stocks, write
// notes, rename watch lists. Each change goes into the databases as dirty or deleted records,
// for the conduit to pick up at the next HotSync. The arguments have been checked already.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "stockdata/StockNote.h"

namespace handheld {

struct StockChange {
  std::optional<int> list;
  std::optional<uint16_t> date;
};

bool AddStock(const std::string& handheldFolder, const std::string& symbol,
              const StockChange& change, std::ostream& out, std::string& error);
bool EditStock(const std::string& handheldFolder, const std::string& symbol,
               const StockChange& change, std::ostream& out, std::string& error);
bool RemoveStock(const std::string& handheldFolder, const std::string& symbol, std::ostream& out,
                 std::string& error);
bool AddNote(const std::string& handheldFolder, const std::string& symbol,
             const stockdata::StockNote& note, std::ostream& out, std::string& error);
bool RenameList(const std::string& handheldFolder, int list, const std::string& name,
                std::ostream& out, std::string& error);

}  // namespace handheld
