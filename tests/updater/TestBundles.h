// Bundles and release archives for the updater's tests and benchmark: folder bundles in the
// shape the build makes, signed with throw-away keys, and zip archives written here byte by
// byte, so that a test can put in an archive whatever unzip must cope with ("../" names,
// links, setuid bits).
#pragma once

#include "updater/BundleManifest.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vkr_test {

// A bundle folder named name (e.g. "Velmora.app") in folder: its executable (0755), a
// Resources/ folder with a strings table and a picture (0644). fileBytes sizes the picture.
std::filesystem::path makeBundle(const std::filesystem::path& folder, const std::string& name,
                                 std::size_t fileBytes = 4096);

// Writes a file of size bytes of a repeatable pattern (seeded) with the given mode.
void writePatternFile(const std::filesystem::path& path, std::size_t size, unsigned seed,
                      unsigned mode);

// One member of a test archive.
struct ZipMember {
  enum class Kind { File, Directory, Symlink };
  std::string name;  // as stored, "/" for folders appended by the writer
  Kind kind = Kind::File;
  unsigned mode = 0644;  // permission bits stored as Unix attributes
  std::string data;      // file content, or the link's target
};

// A stored (uncompressed) zip archive of the members, with Unix attributes.
void writeZip(const std::filesystem::path& archive, const std::vector<ZipMember>& members);

// The members of a zip holding the folder tree under root as it lies on disk, names prefixed
// by root's own name.
std::vector<ZipMember> zipMembersOf(const std::filesystem::path& root);

}  // namespace vkr_test
