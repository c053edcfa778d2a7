#include "platform/Preferences.h"

#include "platform/AtomicFile.h"
#include "platform/OwnedFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;
using Value = Preferences::Value;
using Dictionary = Preferences::Dictionary;

// The folder under the configuration home that the three programs share.
constexpr const char* kVendorFolder = "BRIVANT";
constexpr const char* kDomainExtension = ".json";
constexpr const char* kLockExtension = ".lock";
// A domain file that cannot be read is renamed to this name (plus ".1", ".2"... when taken)
// before a write replaces it, so whatever it held can still be recovered by hand.
constexpr const char* kSetAsideExtension = ".bad";
constexpr int kMaxSetAsideNames = 1000;
// Preference domains are small; a larger file is not one of ours and is treated as bad.
constexpr std::uintmax_t kMaxDomainFileSize = 16u * 1024u * 1024u;
// Data values are stored as an object with this single key holding base64 text.
constexpr const char* kDataTag = "$data";

std::atomic<Preferences*> g_shared{nullptr};

void consoleLine(const fs::path& path, const std::string& what) {
  std::fprintf(stderr, "Preferences: %s: %s\n", path.c_str(), what.c_str());
}

std::string errnoText(int error) {
  return std::system_category().message(error);
}

// ----- base64 for data values -----

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out.push_back(kBase64[(n >> shift) & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = bytes[i] << 16;
    if (rest == 2) n |= bytes[i + 1] << 8;
    out.push_back(kBase64[(n >> 18) & 63]);
    out.push_back(kBase64[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kBase64[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int v;
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v = 0;
        ++padding;
      } else if (padding > 0) {
        return std::nullopt;  // data after padding
      } else if (const char* p = std::strchr(kBase64, c); p != nullptr && c != '\0') {
        v = static_cast<int>(p - kBase64);
      } else {
        return std::nullopt;
      }
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

// ----- values in memory and on disk -----

bool isDataTag(const Value& v) {
  return v.is_object() && v.size() == 1 && v.contains(kDataTag);
}

// Whether a value can be stored and read back as the same type. depth is the nesting level
// the value takes in the file if it is an array, a dictionary or data (the domain is level 1).
bool storable(const Value& v, std::string& why, int depth) {
  if ((v.is_structured() || v.is_binary()) && depth > Preferences::kMaxNestingDepth) {
    why = "a value nested deeper than " + std::to_string(Preferences::kMaxNestingDepth) +
          " levels cannot be stored";
    return false;
  }
  switch (v.type()) {
    case Value::value_t::string:
    case Value::value_t::boolean:
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::binary:
      return true;
    case Value::value_t::number_float:
      if (std::isfinite(v.get<double>())) return true;
      why = "a real that is not finite cannot be stored";
      return false;
    case Value::value_t::array:
      return std::all_of(v.begin(), v.end(),
                         [&](const Value& e) { return storable(e, why, depth + 1); });
    case Value::value_t::object:
      if (isDataTag(v)) {
        why =
            std::string("a dictionary holding only the key \"") + kDataTag + "\" cannot be stored";
        return false;
      }
      return std::all_of(v.begin(), v.end(),
                         [&](const Value& e) { return storable(e, why, depth + 1); });
    default:
      why = "a value without a type cannot be stored";
      return false;
  }
}

Value toDisk(const Value& v) {
  if (v.is_binary()) return Value{{kDataTag, encodeBase64(v.get_binary())}};
  if (v.is_array()) {
    Value out = Value::array();
    for (const auto& e : v) out.push_back(toDisk(e));
    return out;
  }
  if (v.is_object()) {
    Value out = Value::object();
    for (const auto& [k, e] : v.items()) out[k] = toDisk(e);
    return out;
  }
  return v;
}

bool fromDisk(Value& v) {
  if (isDataTag(v)) {
    const Value& text = v[kDataTag];
    if (!text.is_string()) return false;
    auto bytes = decodeBase64(text.get<std::string>());
    if (!bytes) return false;
    v = Value::binary(std::move(*bytes));
    return true;
  }
  if (v.is_null()) return false;
  if (v.is_array() || v.is_object()) {
    for (auto& e : v) {
      if (!fromDisk(e)) return false;
    }
  }
  return true;
}

// ----- the domain file -----

// Whether the JSON text nests arrays and dictionaries deeper than a domain may. Checked
// before parsing: reading, checking and writing values walk them recursively, and a file
// nested many thousands of levels deep would exhaust the stack.
bool nestedTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > Preferences::kMaxNestingDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Missing: there is no file. Bad: the file is not a domain of ours (or never readable by
// us); a write keeps it aside. Unavailable: the file could not be read this time (out of
// descriptors or memory, a failing disk); nothing is concluded about it and nothing written.
enum class ReadResult { Missing, Read, Bad, Unavailable };

// The read of a file that failed with the error.
ReadResult readFailure(const fs::path& path, int error) {
  const bool passing = error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS ||
                       error == EAGAIN || error == EINTR || error == EIO;
  consoleLine(path, "cannot be read (" + errnoText(error) + "); using an empty domain");
  return passing ? ReadResult::Unavailable : ReadResult::Bad;
}

ReadResult readDomainFile(const fs::path& path, Dictionary& values) {
  values.clear();
  // Without O_NONBLOCK a pipe in place of the file would hold the reader until some writer
  // came; opened at once, it fails the regular-file check below.
  OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    return readFailure(path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return readFailure(path, errno);
  if (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxDomainFileSize) {
    consoleLine(path, "is not a preferences file; using an empty domain");
    return ReadResult::Bad;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return readFailure(path, errno);
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxDomainFileSize) {
      consoleLine(path, "is not a preferences file; using an empty domain");
      return ReadResult::Bad;
    }
  }
  if (nestedTooDeep(text)) {
    consoleLine(path, "is nested too deeply; using an empty domain");
    return ReadResult::Bad;
  }
  Value parsed = Value::parse(text, nullptr, false);
  bool decoded = !parsed.is_discarded() && parsed.is_object();
  // The domain itself is always a dictionary; only its values may be data.
  for (auto it = parsed.begin(); decoded && it != parsed.end(); ++it) decoded = fromDisk(*it);
  if (!decoded) {
    consoleLine(path, "is damaged; using an empty domain");
    return ReadResult::Bad;
  }
  values = std::move(parsed.get_ref<Dictionary&>());
  return ReadResult::Read;
}

// Domain files are private to the user, whatever a replaced one had.
constexpr AtomicFileOptions kDomainFileOptions{0600, false};

bool replaceFile(const fs::path& path, const std::string& text) {
  const AtomicFileResult written = writeFileAtomically(path, text, kDomainFileOptions);
  if (!written) consoleLine(path, "cannot be written (" + written.message() + ")");
  return written.ok();
}

// Keeps a bad domain file under a free name beside it.
bool setAside(const fs::path& path) {
  for (int i = 0; i < kMaxSetAsideNames; ++i) {
    std::string aside = path.string() + kSetAsideExtension;
    if (i > 0) aside += "." + std::to_string(i);
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), aside.c_str()) == 0) {
      consoleLine(path, "kept aside as " + aside);
      return true;
    }
    if (errno == ENOENT) return true;  // gone meanwhile: nothing to keep
    consoleLine(path, "cannot be kept aside (" + errnoText(errno) + "); not replaced");
    return false;
  }
  consoleLine(path, "cannot be kept aside (no free name); not replaced");
  return false;
}

bool ensureFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    consoleLine(folder, "cannot be created (" + ec.message() + ")");
    return false;
  }
  return true;
}

// An exclusive lock on the domain's lock file, held while the domain file is read, changed
// and replaced. Other programs' writers of the same domain wait for it.
class DomainLock {
public:
  explicit DomainLock(const fs::path& domainPath) {
    const std::string lockPath = domainPath.string() + kLockExtension;
    OwnedFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      consoleLine(lockPath, "cannot be opened (" + errnoText(errno) + ")");
      return;
    }
    int rc;
    do {
      rc = ::flock(fd.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      consoleLine(lockPath, "cannot be locked (" + errnoText(errno) + ")");
      return;
    }
    _fd = std::move(fd);
  }
  bool held() const { return _fd.valid(); }

private:
  OwnedFd _fd;  // closing it drops the lock
};

// Read-modify-write of one domain; with remove, the domain file is deleted instead.
bool modifyDomain(const fs::path& path, const std::function<void(Dictionary&)>& change,
                  bool remove) {
  if (path.empty()) {
    std::fprintf(stderr, "Preferences: a domain name must be usable as a file name\n");
    return false;
  }
  if (!ensureFolder(path.parent_path())) return false;
  DomainLock lock(path);
  if (!lock.held()) return false;
  Dictionary values;
  const ReadResult read = readDomainFile(path, values);
  if (read == ReadResult::Unavailable) {
    // Its keys are unknown: a write now would drop them.
    consoleLine(path, "not changed, as it could not be read");
    return false;
  }
  if (remove) {
    if (read == ReadResult::Missing) return true;
    if (read == ReadResult::Bad) return setAside(path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      consoleLine(path, "cannot be removed (" + errnoText(errno) + ")");
      return false;
    }
    syncFolder(path.parent_path());
    return true;
  }
  change(values);
  for (const auto& [key, value] : values) {
    std::string why = "a null value cannot be stored";
    if (value.is_null() || !storable(value, why, 2)) {
      consoleLine(path, "not written: key " + key + ": " + why);
      return false;
    }
  }
  std::string text;
  try {
    text = toDisk(Value(std::move(values))).dump(2, ' ', false, Value::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    consoleLine(path, std::string("not written: ") + e.what());
    return false;
  }
  text.push_back('\n');
  // A bad file is replaced only once it is kept aside.
  if (read == ReadResult::Bad && !setAside(path)) return false;
  return replaceFile(path, text);
}

bool validDomainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= 200 &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

template <class T>
std::optional<T> numberFromText(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

// ----- Preferences -----

fs::path Preferences::defaultRoot() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return fs::path(config) / kVendorFolder;
  const char* home = std::getenv("HOME");
  std::string homeFolder = home != nullptr && home[0] != '\0' ? home : "";
  if (homeFolder.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
      homeFolder = pw->pw_dir;
  }
  return fs::path(homeFolder) / ".config" / kVendorFolder;
}

Preferences::Preferences(std::string domain, fs::path root)
    : _domain(std::move(domain)), _root(std::move(root)) {}

fs::path Preferences::pathForDomain(std::string_view name) const {
  if (!validDomainName(name)) return {};
  return _root / (std::string(name) + kDomainExtension);
}

void Preferences::registerDefaults(const Dictionary& defaults) {
  std::lock_guard lock(_mutex);
  for (const auto& [key, value] : defaults) _registered[key] = value;
}

const Dictionary& Preferences::ownDomain() const {
  const fs::path path = pathForDomain(_domain);
  struct stat st {};
  Snapshot now;
  now.valid = true;
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
    now.device = st.st_dev;
    now.inode = st.st_ino;
    now.size = static_cast<std::uint64_t>(st.st_size);
    now.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  const bool same = _cache.valid && _cache.device == now.device && _cache.inode == now.inode &&
                    _cache.size == now.size && _cache.modifiedNs == now.modifiedNs;
  if (!same) {
    // A file that could not be read this time is read again at the next look-up.
    if (now.inode != 0 && readDomainFile(path, now.values) == ReadResult::Unavailable)
      now.valid = false;
    _cache = std::move(now);
  }
  return _cache.values;
}

std::optional<Value> Preferences::objectForKey(std::string_view key) const {
  std::lock_guard lock(_mutex);
  const Dictionary& own = ownDomain();
  if (auto it = own.find(std::string(key)); it != own.end()) return it->second;
  if (auto it = _registered.find(std::string(key)); it != _registered.end()) return it->second;
  return std::nullopt;
}

std::optional<std::string> Preferences::stringForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<Preferences::Data> Preferences::dataForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v || !v->is_binary()) return std::nullopt;
  const auto& bytes = v->get_binary();
  return Data(bytes.begin(), bytes.end());
}

std::optional<Preferences::Array> Preferences::arrayForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v || !v->is_array()) return std::nullopt;
  return std::move(v->get_ref<Array&>());
}

std::optional<Dictionary> Preferences::dictionaryForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(v->get_ref<Dictionary&>());
}

long long Preferences::integerForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v) return 0;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
               ? std::numeric_limits<long long>::max()
               : static_cast<long long>(u);
  }
  if (v->is_number_integer()) return v->get<long long>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // Out-of-range reals would be undefined to convert; they answer 0 like other non-numbers.
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    return static_cast<long long>(d);
  }
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) return numberFromText<long long>(v->get<std::string>()).value_or(0);
  return 0;
}

double Preferences::doubleForKey(std::string_view key) const {
  auto v = objectForKey(key);
  if (!v) return 0.0;
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (v->is_string()) return numberFromText<double>(v->get<std::string>()).value_or(0.0);
  return 0.0;
}

bool Preferences::boolForKey(std::string_view key) const {
  auto v = objectForKey(key);
  return v && boolValue(*v);
}

bool Preferences::boolValue(const Value& value) {
  const Value* v = &value;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) {
    std::string text = v->get<std::string>();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
      return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    if (text == "yes" || text == "true") return true;
    return numberFromText<long long>(text).value_or(0) != 0;
  }
  return false;
}

bool Preferences::setObject(std::string_view key, Value value) {
  if (value.is_null()) return removeObjectForKey(key);
  return update([&](Dictionary& values) { values[std::string(key)] = std::move(value); });
}

bool Preferences::setData(std::string_view key, const Data& data) {
  return setObject(key, Value::binary(Data(data)));
}

bool Preferences::removeObjectForKey(std::string_view key) {
  return update([&](Dictionary& values) { values.erase(std::string(key)); });
}

bool Preferences::update(const std::function<void(Dictionary&)>& change) {
  return updatePersistentDomain(_domain, change);
}

Dictionary Preferences::persistentDomainForName(std::string_view name) const {
  if (name == _domain) {
    std::lock_guard lock(_mutex);
    return ownDomain();
  }
  Dictionary values;
  const fs::path path = pathForDomain(name);
  if (!path.empty()) readDomainFile(path, values);
  return values;
}

bool Preferences::setPersistentDomain(const Dictionary& domain, std::string_view name) {
  return updatePersistentDomain(name, [&](Dictionary& values) { values = domain; });
}

bool Preferences::removePersistentDomainForName(std::string_view name) {
  std::lock_guard lock(_mutex);
  return modifyDomain(pathForDomain(name), {}, true);
}

bool Preferences::updatePersistentDomain(std::string_view name,
                                         const std::function<void(Dictionary&)>& change) {
  // One writer per object at a time; other objects and processes are kept out by the file lock.
  std::lock_guard lock(_mutex);
  return modifyDomain(pathForDomain(name), change, false);
}

Preferences& Preferences::shared() {
  Preferences* current = g_shared.load(std::memory_order_acquire);
  if (current == nullptr) throw std::logic_error("no preferences installed");
  return *current;
}

Preferences* Preferences::install(Preferences* preferences) {
  return g_shared.exchange(preferences, std::memory_order_acq_rel);
}

}  // namespace platform
