// The values the Conduit Manager keeps for one creator, as the programs reach them: the conduit
// links the Conduit Manager, Kestrun, setup and marketbridge load it and hand over its entry
// points, and a test can hold values of its own. Results are the Conduit Manager's: 0 is
// success.
#pragma once

#include <cstdint>

#include "palm/ConduitManager.h"

namespace stockdata {

class CreatorValues {
 public:
  virtual ~CreatorValues() = default;

  // The value (or the default when there is none) into text, cut to size - 1 characters and
  // terminated; not 0 when it could not be read whole.
  virtual std::int32_t GetText(const char* name, char* text, std::int32_t size,
                               const char* fallback) const = 0;
  // The value, or the default when there is none.
  virtual std::int32_t GetNumber(const char* name, std::uint32_t& value,
                                 std::uint32_t fallback) const = 0;
  virtual std::int32_t SetText(const char* name, const char* text) = 0;
  virtual std::int32_t SetNumber(const char* name, std::uint32_t value) = 0;
};

// The Conduit Manager's entry points, linked or loaded. A program that has not got one of them
// gets kCmErrBadArgument from the calls that need it.
struct ConduitManagerEntryPoints {
  decltype(&CmGetCreatorValueString) getString = nullptr;
  decltype(&CmGetCreatorValueDword) getDword = nullptr;
  decltype(&CmSetCreatorValueString) setString = nullptr;
  decltype(&CmSetCreatorValueDword) setDword = nullptr;
};

// The values of one creator (Pellor's unless told otherwise) through the Conduit Manager.
class ConduitManagerValues final : public CreatorValues {
 public:
  explicit ConduitManagerValues(const ConduitManagerEntryPoints& entryPoints,
                                const char* creator = nullptr);

  std::int32_t GetText(const char* name, char* text, std::int32_t size,
                       const char* fallback) const override;
  std::int32_t GetNumber(const char* name, std::uint32_t& value,
                         std::uint32_t fallback) const override;
  std::int32_t SetText(const char* name, const char* text) override;
  std::int32_t SetNumber(const char* name, std::uint32_t value) override;

 private:
  ConduitManagerEntryPoints entryPoints_;
  const char* creator_;
};

}  // namespace stockdata
