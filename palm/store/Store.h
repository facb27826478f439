// The HotSync installation's store: conduit registrations, creator values, users, each user's
// sync type per conduit, and the manager's settings. One plain-text file in the installation,
// replaced atomically; changes are made under a lock so that several processes can share it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palm {

// Names of the values that the Conduit Manager keeps for a registered creator.
inline constexpr const char* kConduitValue = "Conduit";      // path of the conduit library
inline constexpr const char* kDirectoryValue = "Directory";  // creator directory in each user's
inline constexpr const char* kIntegrateValue = "Integrate";
inline constexpr const char* kTypeValue = "Type";

// Manager settings.
inline constexpr const char* kLinkTimeoutSetting = "LinkTimeoutMs";
inline constexpr uint32_t kDefaultLinkTimeoutMs = 20000;

struct CreatorValue {
  bool isDword = false;
  std::string text;    // when !isDword
  uint32_t dword = 0;  // when isDword
};

struct UserSyncType {
  int32_t defaultType = 0;          // what the user chose as the default
  std::optional<int32_t> nextType;  // chosen for the next HotSync only
};

class StoreReader;

class Store {
 public:
  // Reads the store of the installation. A store edited into nonsense gives false and a
  // message naming the file and line; nothing is changed.
  static bool Load(std::string_view hotSyncDir, Store& store, std::string& error);
  // Replaces the file atomically. Callers that change the store use UpdateStore instead.
  bool Save(std::string& error) const;

  // Registration: a creator is registered once CmInstallCreator has run for it.
  bool IsRegistered(std::string_view creator) const;
  void Register(std::string_view creator, int32_t type);
  // Removes the registration and every value of the creator; false when it had none.
  bool Unregister(std::string_view creator);
  std::vector<std::string> RegisteredCreators() const;

  // Creator values; a creator need not be registered to hold values.
  const CreatorValue* FindValue(std::string_view creator, std::string_view name) const;
  void SetString(std::string_view creator, std::string_view name, std::string_view text);
  void SetDword(std::string_view creator, std::string_view name, uint32_t value);
  std::vector<std::pair<std::string, CreatorValue>> Values(std::string_view creator) const;

  // Users, in the order they were added.
  const std::vector<std::string>& Users() const { return users_; }
  bool HasUser(std::string_view name) const;
  void AddUser(std::string_view name);

  // The sync type in force for a user's conduit (the next-only choice when one is set).
  int32_t SyncTypeFor(std::string_view user, std::string_view creator) const;
  UserSyncType SyncChoice(std::string_view user, std::string_view creator) const;
  void SetSyncChoice(std::string_view user, std::string_view creator, const UserSyncType& choice);

  uint32_t LinkTimeoutMs() const;
  void SetLinkTimeoutMs(uint32_t milliseconds);

  const std::string& HotSyncDir() const { return hotSyncDir_; }

 private:
  friend class StoreReader;  // Load's reading of each statement

  std::string hotSyncDir_;
  std::vector<std::string> registered_;
  std::map<std::string, std::map<std::string, CreatorValue>, std::less<>> values_;
  std::vector<std::string> users_;
  std::map<std::string, UserSyncType, std::less<>> syncChoices_;  // key "user\ncreator"
  std::map<std::string, std::string, std::less<>> settings_;
};

// A creator is four printable ASCII characters ("QVMZ"); the store keeps no other.
bool IsValidCreator(std::string_view creator);

// Creates an empty store in a new installation.
bool CreateStore(std::string_view hotSyncDir, std::string& error);

// Loads the store under the installation's lock, lets change edit it, and saves it when change
// answers true; the lock keeps two processes from losing each other's changes.
bool UpdateStore(std::string_view hotSyncDir, const std::function<bool(Store&)>& change,
                 std::string& error);

}  // namespace palm
