/*
 * Fills bundle folders with repeatable bytes, lists a folder tree as archive members and writes
 * any such list as a zip archive. A tree on disk goes through zipMembersOf to writeZip, and a test
 * may change the list in between or write one by hand. The writer checks no names, and its fields
 * hold 32 bits for sizes and offsets and 16 bits for counts, so it suits small archives.
 */
#include "TestBundles.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>

namespace vkr_test {

namespace fs = std::filesystem;

void writePatternFile(const fs::path& path, std::size_t size, unsigned seed, unsigned mode) {
  std::string bytes(size, '\0');
  // The + 1 turns seed 0 into state 1, since the xorshift below would never leave a state of zero.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<char>(x);
  }
  // The unnamed stream closes at the end of this statement, so the bytes are written before the
  // mode changes.
  std::ofstream(path, std::ios::binary) << bytes;
  if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod " + path.string());
}

fs::path makeBundle(const fs::path& folder, const std::string& name, std::size_t fileBytes) {
  const fs::path root = folder / name;
  fs::create_directories(root / "Resources");
  ::chmod(root.c_str(), 0755);
  ::chmod((root / "Resources").c_str(), 0755);
  const std::string exe = fs::path(name).stem().string();
  writePatternFile(root / exe, 2048, 1, 0755);
  writePatternFile(root / "Resources" / (exe + ".qm"), 512, 2, 0644);
  writePatternFile(root / "Resources" / "picture.png", fileBytes, 3, 0644);
  return root;
}

namespace {

// The table is filled on the first call and kept. Empty data skips the loop over the bytes, so the
// two inversions cancel out and the result is 0.
std::uint32_t crc32(const std::string& data) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void le16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void le32(std::string& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

}  // namespace

void writeZip(const fs::path& archive, const std::vector<ZipMember>& members) {
  // The directory grows beside the members because each of its headers needs the offset of a local
  // header; it is appended once all members are out.
  std::string out, central;
  for (const auto& member : members) {
    std::string name = member.name;
    std::uint32_t type = 0100000;
    if (member.kind == ZipMember::Kind::Directory) {
      if (name.empty() || name.back() != '/') name += '/';
      type = 040000;
    } else if (member.kind == ZipMember::Kind::Symlink) {
      type = 0120000;
    }
    const std::string& data = member.data;
    const std::uint32_t crc = crc32(data);
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // Local header: version 1.0, no flags, stored, no time.
    le32(out, 0x04034b50);
    le16(out, 10);
    le16(out, 0);
    le16(out, 0);
    le16(out, 0);
    le16(out, 0x21);
    le32(out, crc);
    le32(out, static_cast<std::uint32_t>(data.size()));
    le32(out, static_cast<std::uint32_t>(data.size()));
    le16(out, static_cast<unsigned>(name.size()));
    le16(out, 0);
    out += name;
    out += data;
    // Central header, made by Unix (3) so the external attributes carry the mode.
    le32(central, 0x02014b50);
    le16(central, 0x031E);
    le16(central, 10);
    le16(central, 0);
    le16(central, 0);
    le16(central, 0);
    le16(central, 0x21);
    le32(central, crc);
    le32(central, static_cast<std::uint32_t>(data.size()));
    le32(central, static_cast<std::uint32_t>(data.size()));
    le16(central, static_cast<unsigned>(name.size()));
    le16(central, 0);
    le16(central, 0);
    le16(central, 0);
    le16(central, 0);
    // The upper half carries the Unix type and mode, setuid bits included, and the lower half the
    // DOS folder flag. A folder with mode 0755 gives 040755, which is 0x41ED, and so 0x41ED0010.
    le32(central, ((type | (member.mode & 07777)) << 16) |
                      (member.kind == ZipMember::Kind::Directory ? 0x10 : 0));
    le32(central, offset);
    central += name;
  }
  const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  le32(out, 0x06054b50);
  le16(out, 0);
  le16(out, 0);
  le16(out, static_cast<unsigned>(members.size()));
  le16(out, static_cast<unsigned>(members.size()));
  le32(out, static_cast<std::uint32_t>(central.size()));
  le32(out, centralOffset);
  le16(out, 0);
  std::ofstream(archive, std::ios::binary) << out;
}

std::vector<ZipMember> zipMembersOf(const fs::path& root) {
  std::vector<ZipMember> members;
  const fs::path base = root.parent_path();
  auto add = [&](const fs::path& path) {
    // lstat describes a link itself; stat would follow it, and the archive would hold a copy of
    // the target instead.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    ZipMember member;
    member.name = fs::relative(path, base).generic_string();
    member.mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) {
      member.kind = ZipMember::Kind::Directory;
    } else if (S_ISLNK(st.st_mode)) {
      member.kind = ZipMember::Kind::Symlink;
      member.data = fs::read_symlink(path).string();
    } else {
      std::ifstream in(path, std::ios::binary);
      member.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    members.push_back(std::move(member));
  };
  add(root);
  std::vector<fs::path> paths;
  // The iterator leaves out root, which is added above, and promises no order. Sorting makes the
  // archive repeatable and puts a folder before its contents, as its path is a prefix of theirs.
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) add(path);
  return members;
}

}  // namespace vkr_test
