#include "stockdata/CreatorValues.h"

#include "stockdata/CreatorSettings.h"

namespace stockdata {

ConduitManagerValues::ConduitManagerValues(const ConduitManagerEntryPoints& entryPoints,
                                           const char* creator)
    : entryPoints_(entryPoints), creator_(creator != nullptr ? creator : kCreator) {}

std::int32_t ConduitManagerValues::GetText(const char* name, char* text, std::int32_t size,
                                           const char* fallback) const {
  if (entryPoints_.getString == nullptr || size <= 0) return kCmErrBadArgument;
  std::int32_t length = size;
  const std::int32_t result = entryPoints_.getString(creator_, name, text, &length, fallback);
  // Terminated whatever the library did.
  text[size - 1] = '\0';
  return result;
}

std::int32_t ConduitManagerValues::GetNumber(const char* name, std::uint32_t& value,
                                             std::uint32_t fallback) const {
  value = fallback;
  if (entryPoints_.getDword == nullptr) return kCmErrBadArgument;
  return entryPoints_.getDword(creator_, name, &value, fallback);
}

std::int32_t ConduitManagerValues::SetText(const char* name, const char* text) {
  if (entryPoints_.setString == nullptr) return kCmErrBadArgument;
  return entryPoints_.setString(creator_, name, text);
}

std::int32_t ConduitManagerValues::SetNumber(const char* name, std::uint32_t value) {
  if (entryPoints_.setDword == nullptr) return kCmErrBadArgument;
  return entryPoints_.setDword(creator_, name, value);
}

}  // namespace stockdata
