// Per-user preferences in named persistent domains, one JSON file per domain in a folder
// shared by the three programs, plus an in-memory registration domain of defaults that never
// reaches disk. Every change is a read-modify-write of the domain file under a file lock, and
// the file is replaced atomically, so programs writing different keys of one domain at the
// same time lose none of them.
//
// Values are typed: string, integer, real, boolean, data (bytes), array and dictionary,
// nested freely. In memory a value is a JSON value; data is a JSON binary value. An object
// may be used from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Preferences {
public:
  using Value = nlohmann::json;
  using Dictionary = Value::object_t;
  using Array = Value::array_t;
  using Data = std::vector<std::uint8_t>;

  // The deepest nesting of arrays and dictionaries a domain file may have, the domain itself
  // counting as the first level and a data value as one level of its own. Domains nest a few
  // levels; a deeper file is not one of ours and reads as a bad file, and a value that would
  // nest deeper is not stored.
  static constexpr int kMaxNestingDepth = 100;

  // The folder of the domain files: "$XDG_CONFIG_HOME/BRIVANT", or "~/.config/BRIVANT" when
  // XDG_CONFIG_HOME is unset or not absolute.
  static std::filesystem::path defaultRoot();

  // The preferences of one program: its own persistent domain in the folder root.
  explicit Preferences(std::string domain, std::filesystem::path root = defaultRoot());

  const std::string& domain() const { return _domain; }
  const std::filesystem::path& root() const { return _root; }
  // The file that holds a domain; empty for a name that cannot be a file name.
  std::filesystem::path pathForDomain(std::string_view name) const;

  // Registration domain: values answered for keys the persistent domain lacks. Later
  // registrations replace earlier ones key by key.
  void registerDefaults(const Dictionary& defaults);

  // Look-ups in the own domain, then the registration domain. The file is read again only
  // when it changed since the last look-up.
  std::optional<Value> objectForKey(std::string_view key) const;
  // Missing or of another type: none.
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<Data> dataForKey(std::string_view key) const;
  std::optional<Array> arrayForKey(std::string_view key) const;
  std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
  // Missing or not convertible: 0, 0.0, false. Numbers convert among themselves and from
  // booleans; a string converts when it is a whole number ("YES"/"true" for booleans).
  long long integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  // The boolean reading of a value, as boolForKey answers it.
  static bool boolValue(const Value& value);

  // Changes to the own domain, each written through at once; false when it could not be
  // written (the reason goes to the console) or the value cannot be stored (a real that is
  // not finite, text that is not UTF-8). A null value removes the key.
  bool setObject(std::string_view key, Value value);
  bool setData(std::string_view key, const Data& data);
  bool removeObjectForKey(std::string_view key);
  // Several changes in one read-modify-write of the own domain. The change runs with the
  // domain locked and must not call back into this object.
  bool update(const std::function<void(Dictionary&)>& change);

  // Whole domains by name (the own one or another program's).
  Dictionary persistentDomainForName(std::string_view name) const;
  bool setPersistentDomain(const Dictionary& domain, std::string_view name);
  bool removePersistentDomainForName(std::string_view name);
  bool updatePersistentDomain(std::string_view name,
                              const std::function<void(Dictionary&)>& change);

  // The program's own preferences, installed at start-up (not owned; nullptr removes them);
  // shared() throws std::logic_error when none are installed.
  static Preferences& shared();
  static Preferences* install(Preferences* preferences);

private:
  struct Snapshot {
    bool valid = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    Dictionary values;
  };
  const Dictionary& ownDomain() const;  // caller holds _mutex

  std::string _domain;
  std::filesystem::path _root;
  mutable std::mutex _mutex;
  Dictionary _registered;
  mutable Snapshot _cache;
};

}  // namespace platform
