// What a bundle holds, written down and signed, so that Velupdate installs only what was
// released. The manifest lives inside the bundle at _signature/manifest, its Ed25519
// signature beside it at _signature/manifest.sig (64 bytes). It is UTF-8 text, one line each,
// LF ends:
//
//   VKR-MANIFEST 1
//   bundle Velmora.app
//   version 5.02
//   key 0123456789abcdef            (the signing key's fingerprint)
//   d 0755 Resources
//   f 0644 1234 <sha256 hex> Resources/Velmora.qm
//   f 0755 56789 <sha256 hex> Velmora
//
// The entries are every directory ("d") and regular file ("f") below the bundle folder except
// the _signature folder itself, with the permission bits as four octal digits, sorted by path
// bytewise. A bundle may hold nothing else: no symbolic link, device, FIFO or socket, and no
// setuid, setgid or world-writable item; the tree is walked without following any link.
#pragma once

#include "updater/BundleSignature.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

inline constexpr const char* kSignatureFolder = "_signature";
inline constexpr const char* kManifestFile = "manifest";
inline constexpr const char* kManifestSignatureFile = "manifest.sig";
// A manifest lists a few hundred files; anything near this is not one of ours.
inline constexpr std::size_t kMaxManifestSize = 1024 * 1024;
// Bundles are shallow and a few hundred entries big; a tree beyond these is refused.
inline constexpr int kMaxBundleDepth = 32;
inline constexpr std::size_t kMaxBundleEntries = 100000;

struct ManifestEntry {
  enum class Type { Directory, File };
  Type type = Type::File;
  unsigned mode = 0;       // permission bits, st_mode & 07777
  std::uint64_t size = 0;  // files only
  Sha256 sha256{};         // files only
  std::string path;        // relative to the bundle folder, "/" between components

  bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
  std::string bundle;   // the bundle folder's name, "Velmora.app"
  std::string version;  // the release the bundle belongs to
  std::string key;      // fingerprint of the signing key
  std::vector<ManifestEntry> entries;

  std::string text() const;
  // The manifest of a text; none, with the reason in error, when it is not a well-formed one.
  static std::optional<Manifest> parse(std::string_view text, std::string& error);
};

// A relative path a manifest may name: components that are neither empty, "." nor "..", and
// no control character.
bool isManifestPath(std::string_view path);

struct BundleScan {
  bool ok = false;
  std::string error;                   // why the tree is refused
  std::vector<ManifestEntry> entries;  // sorted by path
};

// The entries of the bundle folder as a manifest would list them, each file hashed from the
// descriptor it was opened with (never through a link). Refuses a root that is a link or not
// a folder and every item a bundle may not hold.
BundleScan scanBundle(const std::filesystem::path& root);

// Writes the signed manifest of the bundle folder for the release version; empty on success,
// otherwise why it could not. The folder must already be as it will be released.
std::string signBundle(const std::filesystem::path& root, std::string_view version,
                       const SigningKey& key);

// The check of an unpacked bundle before it may be installed.
class BundleVerifier {
public:
  enum class Outcome {
    Accepted,
    NoManifest,    // _signature missing, malformed, too big, or not plain files
    BadSignature,  // no trusted key made the signature
    WrongBundle,   // signed for another bundle name
    WrongVersion,  // signed for another release
    BadTree,       // an item a bundle may not hold
    Mismatch,      // the tree differs from the manifest
  };
  struct Result {
    Outcome outcome = Outcome::NoManifest;
    std::string detail;
    bool ok() const { return outcome == Outcome::Accepted; }
  };

  // The keys whose signatures count; the program passes the keys built into it.
  explicit BundleVerifier(std::vector<PublicKey> trustedKeys);

  // Accepted only when the bundle folder's manifest is signed by a trusted key, names this
  // folder's name and the version, and lists exactly what the folder holds.
  Result verify(const std::filesystem::path& bundle, std::string_view version) const;

private:
  std::vector<PublicKey> _trusted;
};

}  // namespace updater
