/*
 * Holds the registered creators, their named values, the users, their sync choices and the
 * settings in memory; none of the methods here reads or writes a file. Registrations and values
 * are kept apart, so a creator can have values without being registered. Lookups of something
 * absent answer with null, an empty list or a default and add no entry.
 */
#include "palm/store/Store.h"

#include <algorithm>
#include <charconv>

#include "palm/store/StoreFile.h"

namespace palm {

// The newline keeps the two parts apart; a name that passes IsValidUserName cannot contain one, so
// two pairs never share a key.
std::string StoreSyncKey(std::string_view user, std::string_view creator) {
  return std::string(user) + "\n" + std::string(creator);
}

bool IsValidCreator(std::string_view creator) {
  return creator.size() == 4 &&
         std::all_of(creator.begin(), creator.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool Store::IsRegistered(std::string_view creator) const {
  return std::find(registered_.begin(), registered_.end(), creator) != registered_.end();
}

// Registering again keeps the creator's place in the list and only overwrites its type.
void Store::Register(std::string_view creator, int32_t type) {
  if (!IsRegistered(creator)) registered_.emplace_back(creator);
  SetDword(creator, kTypeValue, static_cast<uint32_t>(type));
}

// True when either a registration or values were removed. The users' sync choices for the creator
// stay, and apply again if it is registered later.
bool Store::Unregister(std::string_view creator) {
  bool removed = false;
  auto registration = std::find(registered_.begin(), registered_.end(), creator);
  if (registration != registered_.end()) {
    registered_.erase(registration);
    removed = true;
  }
  if (auto values = values_.find(creator); values != values_.end()) {
    values_.erase(values);
    removed = true;
  }
  return removed;
}

std::vector<std::string> Store::RegisteredCreators() const { return registered_; }

// The pointer leads into the store itself, so it must not be used after Unregister removes the
// creator.
const CreatorValue* Store::FindValue(std::string_view creator, std::string_view name) const {
  auto values = values_.find(creator);
  if (values == values_.end()) return nullptr;
  auto value = values->second.find(std::string(name));
  return value == values->second.end() ? nullptr : &value->second;
}

void Store::SetString(std::string_view creator, std::string_view name, std::string_view text) {
  CreatorValue& value = values_[std::string(creator)][std::string(name)];
  // The field of the other kind is reset, so a value that changes kind keeps nothing of its old
  // content.
  value.isDword = false;
  value.text = std::string(text);
  value.dword = 0;
}

void Store::SetDword(std::string_view creator, std::string_view name, uint32_t number) {
  CreatorValue& value = values_[std::string(creator)][std::string(name)];
  value.isDword = true;
  value.text.clear();
  value.dword = number;
}

std::vector<std::pair<std::string, CreatorValue>> Store::Values(std::string_view creator) const {
  auto values = values_.find(creator);
  if (values == values_.end()) return {};
  return {values->second.begin(), values->second.end()};
}

bool Store::HasUser(std::string_view name) const {
  return std::find(users_.begin(), users_.end(), name) != users_.end();
}

void Store::AddUser(std::string_view name) {
  if (!HasUser(name)) users_.emplace_back(name);
}

int32_t Store::SyncTypeFor(std::string_view user, std::string_view creator) const {
  const UserSyncType choice = SyncChoice(user, creator);
  // nextType wins while it is set; reading it here does not clear it.
  return choice.nextType ? *choice.nextType : choice.defaultType;
}

UserSyncType Store::SyncChoice(std::string_view user, std::string_view creator) const {
  auto found = syncChoices_.find(StoreSyncKey(user, creator));
  return found == syncChoices_.end() ? UserSyncType{} : found->second;
}

void Store::SetSyncChoice(std::string_view user, std::string_view creator,
                          const UserSyncType& choice) {
  // Replaces the whole choice, nextType included; to change one part, start from what SyncChoice
  // answers.
  syncChoices_[StoreSyncKey(user, creator)] = choice;
}

uint32_t Store::LinkTimeoutMs() const {
  auto found = settings_.find(kLinkTimeoutSetting);
  if (found == settings_.end()) return kDefaultLinkTimeoutMs;
  uint32_t milliseconds = kDefaultLinkTimeoutMs;
  // from_chars leaves the number untouched when the text has no leading digits or is too large, so
  // the default stands; "250x" still gives 250.
  std::from_chars(found->second.data(), found->second.data() + found->second.size(), milliseconds);
  return milliseconds;
}

void Store::SetLinkTimeoutMs(uint32_t milliseconds) {
  settings_[kLinkTimeoutSetting] = std::to_string(milliseconds);
}

}  // namespace palm
