/*
 * Walks a bundle folder into a list of typed, sized and hashed entries and uses that list in two
 * directions: signBundle writes it into the bundle as signed text, and BundleVerifier::verify
 * reads such a text back and compares it with a fresh scan. Items are opened through the
 * descriptor of their parent folder, so paths are not resolved anew at each level. The walk stops
 * at the first refusal and hands its reason up as text. In verify the signature is checked over
 * the raw text before that text is parsed, and the tree is scanned last.
 */
#include "updater/BundleManifest.h"

#include "platform/AtomicFile.h"
#include "platform/OwnedFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

namespace {

namespace fs = std::filesystem;
using platform::OwnedFd;

constexpr std::string_view kMagic = "VKR-MANIFEST 1";
// Large reads keep the hashing close to what the disk and SHA-256 allow.
constexpr std::size_t kHashBuffer = 256 * 1024;

std::string errnoText(int error) {
  return std::system_category().message(error);
}

// Four octal digits, zero-padded, which is the width parse() insists on: 0755 gives "0755" and 5
// gives "0005". The mask caps the value at 7777, so the text and its end byte fit the buffer.
std::string modeText(unsigned mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", mode & 07777u);
  return buf;
}

// Why an item of this kind and these permission bits may not be in a bundle; empty when it may.
std::string refusedItem(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (!S_ISDIR(mode) && !S_ISREG(mode)) return "a device, FIFO or socket";
  if (mode & (S_ISUID | S_ISGID)) return "setuid or setgid";
  if (mode & S_IWOTH) return "writable by others";
  return {};
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Names in a folder, sorted bytewise, without "." and "..".
bool folderNames(int dirFd, std::vector<std::string>& names, std::string& error) {
  // closedir also closes the descriptor the stream was made from, so the stream gets a copy and
  // the caller keeps its own. Both share one read position, which the loop leaves at the end, so a
  // descriptor should be listed just once.
  const int copy = ::dup(dirFd);
  if (copy < 0) {
    error = errnoText(errno);
    return false;
  }
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(copy));
  if (!dir) {
    error = errnoText(errno);
    ::close(copy);
    return false;
  }
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is cleared before the loop and tested after it.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) {
    error = errnoText(errno);
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

// Reads to the end of the file rather than to the expected size, so growth shows up as well as
// shrinking: a file of 100 bytes at fstat that yields 120 is refused. The digest is set only on
// success; an empty file gives the SHA-256 of no bytes.
bool hashFile(int fd, std::uint64_t expectedSize, Sha256& digest, std::string& error) {
  Sha256Hasher hasher;
  std::unique_ptr<char[]> buffer(new char[kHashBuffer]);
  std::uint64_t total = 0;
  while (true) {
    const ssize_t n = ::read(fd, buffer.get(), kHashBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errnoText(errno);
      return false;
    }
    if (n == 0) break;
    hasher.add(buffer.get(), static_cast<std::size_t>(n));
    total += static_cast<std::uint64_t>(n);
  }
  if (total != expectedSize) {
    error = "changed while read";
    return false;
  }
  digest = hasher.finish();
  return true;
}

// Walks the tree depth first, holding each parent folder's descriptor open while its children are
// visited. Entries go into the caller's scan, which must outlive the walker. The first refusal
// writes scan.error, and its false return unwinds every level, leaving the entries gathered so far
// for scanBundle to drop.
class Walker {
public:
  explicit Walker(BundleScan& scan) : _scan(scan) {}

  bool walk(int dirFd, const std::string& prefix, int depth) {
    // The root is depth 0, so a folder whose path has 32 components is still read and one with 33
    // is refused, even when empty. This bounds both the recursion and the number of descriptors
    // held open.
    if (depth > kMaxBundleDepth) return refuse(prefix, "nested too deeply");
    std::vector<std::string> names;
    std::string error;
    if (!folderNames(dirFd, names, error)) return refuse(prefix, error);
    for (const auto& name : names) {
      // Skipped only at the top: the manifest cannot list its own folder, since its digest would
      // have to be inside itself. A folder of the same name further down is listed like any other.
      if (depth == 0 && name == kSignatureFolder) continue;
      const std::string path = prefix.empty() ? name : prefix + "/" + name;
      // A line end in a file name would split its manifest line in two, so such a name stops the
      // scan here.
      if (!isManifestPath(path)) return refuse(path, "a name a bundle may not hold");
      if (_scan.entries.size() >= kMaxBundleEntries) return refuse(path, "too many items");
      struct stat st {};
      if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(path, errnoText(errno));
      if (const auto why = refusedItem(st.st_mode); !why.empty()) return refuse(path, why);
      // Opened without following a link, and checked again on the descriptor, so what is
      // hashed or entered is the item that was looked at.
      const int flags =
          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
      // Should the name have become a FIFO since fstatat, O_NONBLOCK keeps the open from waiting
      // for a writer.
      OwnedFd fd(::openat(dirFd, name.c_str(), flags));
      if (!fd) return refuse(path, errnoText(errno));
      struct stat opened {};
      if (::fstat(fd.get(), &opened) != 0) return refuse(path, errnoText(errno));
      // Inode and device number together identify an item, so a name replaced between the two
      // calls shows up here. The type is compared as well because a freed inode number can be
      // reused.
      if (opened.st_ino != st.st_ino || opened.st_dev != st.st_dev ||
          (opened.st_mode & S_IFMT) != (st.st_mode & S_IFMT))
        return refuse(path, "changed while read");
      if (const auto why = refusedItem(opened.st_mode); !why.empty()) return refuse(path, why);
      ManifestEntry entry;
      entry.path = path;
      entry.mode = opened.st_mode & 07777u;
      if (S_ISDIR(opened.st_mode)) {
        entry.type = ManifestEntry::Type::Directory;
        _scan.entries.push_back(entry);
        if (!walk(fd.get(), path, depth + 1)) return false;
      } else {
        entry.type = ManifestEntry::Type::File;
        entry.size = static_cast<std::uint64_t>(opened.st_size);
        if (!hashFile(fd.get(), entry.size, entry.sha256, error)) return refuse(path, error);
        _scan.entries.push_back(entry);
      }
    }
    return true;
  }

private:
  bool refuse(const std::string& path, const std::string& why) {
    _scan.error = (path.empty() ? std::string(".") : path) + ": " + why;
    return false;
  }
  BundleScan& _scan;
};

// The bundle folder, opened without following a link; refused when not a folder we may install.
OwnedFd openBundleRoot(const fs::path& root, std::string& error) {
  OwnedFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    error = root.filename().string() + ": " +
            (errno == ELOOP || errno == ENOTDIR ? "not a folder" : errnoText(errno));
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    error = errnoText(errno);
    return OwnedFd();
  }
  if (const auto why = refusedItem(st.st_mode); !why.empty()) {
    error = root.filename().string() + ": " + why;
    return OwnedFd();
  }
  return fd;
}

// A plain file of at most maxSize bytes in the folder, read without following a link.
std::optional<std::string> readPlainFile(int dirFd, const char* name, std::size_t maxSize) {
  OwnedFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !refusedItem(st.st_mode).empty() || static_cast<std::uint64_t>(st.st_size) > maxSize)
    return std::nullopt;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  char extra;
  // One more byte would mean the file grew after fstat; only end of file, 0, is accepted.
  if (::read(fd.get(), &extra, 1) != 0) return std::nullopt;
  return bytes;
}

// Accepts exactly two lower-case digits per byte, the form toHex writes, so a digest has one
// spelling. "a7" gives 10 * 16 + 7 = 167. On failure out may be partly filled.
bool parseHex(std::string_view hex, std::uint8_t* out, std::size_t size) {
  if (hex.size() != size * 2) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

// Splits off the text up to the next blank.
std::string_view nextField(std::string_view& line) {
  const auto blank = line.find(' ');
  // "0755 Resources" gives "0755" and leaves "Resources"; without a blank the whole line is the
  // field and nothing is left. Only one blank is eaten, so two in a row give an empty next field,
  // which the mode, size and digest checks refuse.
  const std::string_view field = line.substr(0, blank);
  line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  return field;
}

template <typename T>
bool parseNumber(std::string_view text, T& value, int base) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

bool isHeaderValue(std::string_view value) {
  return !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
  });
}

}  // namespace

bool isManifestPath(std::string_view path) {
  if (path.empty()) return false;
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  std::string_view rest = path;
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // An empty part covers a leading, a doubled and a trailing slash: "/a", "a//b" and "a/" all
    // fail here.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// Writes the entries in the order they have and checks nothing: sorting and valid names are the
// caller's part, as parse() refuses the result otherwise. The path comes last on its line because
// it may hold blanks.
std::string Manifest::text() const {
  std::string out;
  out.append(kMagic).append("\n");
  out.append("bundle ").append(bundle).append("\n");
  out.append("version ").append(version).append("\n");
  out.append("key ").append(key).append("\n");
  for (const auto& entry : entries) {
    if (entry.type == ManifestEntry::Type::Directory) {
      out.append("d ").append(modeText(entry.mode));
    } else {
      out.append("f ").append(modeText(entry.mode)).append(" ");
      out.append(std::to_string(entry.size)).append(" ").append(toHex(entry.sha256));
    }
    out.append(" ").append(entry.path).append("\n");
  }
  return out;
}

std::optional<Manifest> Manifest::parse(std::string_view text, std::string& error) {
  Manifest manifest;
  std::size_t lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = "manifest line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  if (text.empty() || text.back() != '\n') return fail("does not end with a line end");
  std::string_view rest = text;
  while (!rest.empty()) {
    ++lineNo;
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (lineNo == 1) {
      if (line != kMagic) return fail("not a manifest");
      continue;
    }
    if (lineNo <= 4) {
      static constexpr const char* kHeaders[] = {"bundle", "version", "key"};
      const std::string_view name = nextField(line);
      if (name != kHeaders[lineNo - 2] || !isHeaderValue(line))
        return fail(std::string("expected ") + kHeaders[lineNo - 2]);
      std::string& field = lineNo == 2   ? manifest.bundle
                           : lineNo == 3 ? manifest.version
                                         : manifest.key;
      field = std::string(line);
      continue;
    }
    ManifestEntry entry;
    const std::string_view type = nextField(line);
    if (type != "d" && type != "f") return fail("unknown entry type");
    entry.type = type == "d" ? ManifestEntry::Type::Directory : ManifestEntry::Type::File;
    const std::string_view mode = nextField(line);
    if (mode.size() != 4 || !parseNumber(mode, entry.mode, 8)) return fail("bad mode");
    if (entry.type == ManifestEntry::Type::File) {
      if (!parseNumber(nextField(line), entry.size, 10)) return fail("bad size");
      if (!parseHex(nextField(line), entry.sha256.data(), entry.sha256.size()))
        return fail("bad digest");
    }
    if (!isManifestPath(line)) return fail("bad path");
    entry.path = std::string(line);
    // Strictly ascending order also rules out duplicates, and verify depends on it to compare both
    // lists position by position.
    if (!manifest.entries.empty() && !(manifest.entries.back().path < entry.path))
      return fail("entries out of order");
    manifest.entries.push_back(std::move(entry));
  }
  if (lineNo < 4) return fail("header incomplete");
  return manifest;
}

BundleScan scanBundle(const fs::path& root) {
  BundleScan scan;
  OwnedFd fd = openBundleRoot(root, scan.error);
  if (!fd) return scan;
  scan.ok = Walker(scan).walk(fd.get(), "", 0);
  // A refused tree gives no partial list that could pass for the whole.
  if (!scan.ok) scan.entries.clear();
  // The walk goes folder by folder, which is not the manifest's bytewise order where a name
  // continues with a byte below "/" ("Resources/x" after "Resources.txt").
  std::sort(scan.entries.begin(), scan.entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  return scan;
}

std::string signBundle(const fs::path& root, std::string_view version, const SigningKey& key) {
  if (!isHeaderValue(version)) return "not a version: " + std::string(version);
  const std::string bundle = root.filename().string();
  // A root given with a trailing slash has an empty filename() and ends here.
  if (!isHeaderValue(bundle)) return "not a bundle name: " + bundle;
  BundleScan scan = scanBundle(root);
  if (!scan.ok) return scan.error;
  Manifest manifest;
  manifest.bundle = bundle;
  manifest.version = std::string(version);
  manifest.key = keyFingerprint(key.publicKey());
  manifest.entries = std::move(scan.entries);
  const std::string text = manifest.text();
  const Signature signature = key.sign(text);

  const fs::path folder = root / kSignatureFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return folder.string() + ": " + ec.message();
  fs::permissions(folder, fs::perms(0755), ec);
  for (const auto& [name, bytes] :
       {std::pair<const char*, std::string_view>{kManifestFile, text},
        {kManifestSignatureFile,
         std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size())}}) {
    const auto written = platform::writeFileAtomically(folder / name, bytes, {0644, false});
    if (!written) return (folder / name).string() + ": " + written.message();
  }
  return {};
}

BundleVerifier::BundleVerifier(std::vector<PublicKey> trustedKeys)
    : _trusted(std::move(trustedKeys)) {}

// The first test that fails decides the outcome, so a bundle with a wrong version and a changed
// file reports WrongVersion. The tree is hashed last, after the signed names have matched.
BundleVerifier::Result BundleVerifier::verify(const fs::path& bundle,
                                              std::string_view version) const {
  auto result = [](Outcome outcome, std::string detail) {
    return Result{outcome, std::move(detail)};
  };
  std::string error;
  OwnedFd root = openBundleRoot(bundle, error);
  if (!root) return result(Outcome::BadTree, error);
  OwnedFd sigFolder(
      ::openat(root.get(), kSignatureFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!sigFolder || ::fstat(sigFolder.get(), &st) != 0 || !refusedItem(st.st_mode).empty())
    return result(Outcome::NoManifest, "no signature folder");
  // The signature folder holds the two files and nothing that could ride along unlisted.
  std::vector<std::string> names;
  if (!folderNames(sigFolder.get(), names, error) ||
      names != std::vector<std::string>{kManifestFile, kManifestSignatureFile})
    return result(Outcome::NoManifest, "signature folder holds other items");
  const auto text = readPlainFile(sigFolder.get(), kManifestFile, kMaxManifestSize);
  const auto sigBytes = readPlainFile(sigFolder.get(), kManifestSignatureFile, sizeof(Signature));
  if (!text || !sigBytes || sigBytes->size() != sizeof(Signature))
    return result(Outcome::NoManifest, "manifest or signature unreadable");

  Signature signature{};
  std::memcpy(signature.data(), sigBytes->data(), signature.size());
  const auto signer = std::find_if(_trusted.begin(), _trusted.end(), [&](const PublicKey& key) {
    return verifySignature(key, *text, signature);
  });
  if (signer == _trusted.end()) return result(Outcome::BadSignature, "not signed by a trusted key");

  const auto manifest = Manifest::parse(*text, error);
  if (!manifest) return result(Outcome::NoManifest, error);
  if (manifest->key != keyFingerprint(*signer))
    return result(Outcome::BadSignature, "key line names another key");
  if (manifest->bundle != bundle.filename().string())
    return result(Outcome::WrongBundle, "signed for " + manifest->bundle);
  if (manifest->version != version)
    return result(Outcome::WrongVersion, "signed for release " + manifest->version);

  const BundleScan scan = scanBundle(bundle);
  if (!scan.ok) return result(Outcome::BadTree, scan.error);
  const auto& listed = manifest->entries;
  // Both lists are sorted, and the four-iterator mismatch stops at the end of the shorter one, so
  // an extra item in either leaves one iterator short of its end. Entries compare by type, mode,
  // size, digest and path.
  const auto [found, expected] =
      std::mismatch(scan.entries.begin(), scan.entries.end(), listed.begin(), listed.end());
  if (found != scan.entries.end() || expected != listed.end()) {
    const std::string where = found != scan.entries.end() ? found->path : expected->path;
    return result(Outcome::Mismatch, where + ": differs from the manifest");
  }
  return result(Outcome::Accepted, {});
}

}  // namespace updater
