/*
 * Holds a location as an owned reference to a folder plus a name inside it, and runs file
 * operations on the path joined from the two. An empty name stands for the folder itself, so
 * operations branch on IsDirectory before they choose a path. Locations made from a path or a node
 * reference go through SetAndNormalizeByFSRef, which splits the canonical path; those made from a
 * parent and a name are stored unchecked. Operations such as DeleteFile therefore test existence
 * again before they act.
 */
#include "VKRLib_MacFileSpec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The root already ends in a slash, so "/" and "a" give "/a", not "//a". An empty name leaves a
// trailing slash: "/a" and "" give "/a/".
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "/a/b" gives "/a". For "/a" the slash is at 0 and cutting there would leave an empty path, so
// the root is returned.
std::string FolderOf(const std::string& canonical) {
  const std::size_t slash = canonical.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return canonical.substr(0, slash);
}

std::string LeafOf(const std::string& canonical) {
  const std::size_t slash = canonical.rfind('/');
  return slash == std::string::npos ? canonical : canonical.substr(slash + 1);
}

// A name that stays inside its folder: not empty, no separator, not "." or "..".
bool IsPlainName(const char* name) {
  // Names that pass are joined to a folder path, where a separator or ".." would lead to a node
  // outside that folder.
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

// "archive.tar.gz" gives 11, so its extension is "gz". A name that ends in a dot has a position
// too, with an empty extension.
std::size_t VKRLib_MacFileSpec::FindExtensionDot(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0) ? std::string::npos : dot;
}

// realpath resolves symbolic links, so a link yields a reference to its target. The fields are
// written after both calls succeed; a failure leaves the earlier reference as it was.
bool VKRLib_FSRef::Make(const std::string& nodePath) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (nodePath.empty() || realpath(nodePath.c_str(), resolved) == nullptr ||
      stat(resolved, &st) != 0) {
    return false;
  }
  path = resolved;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

// Looks the path up afresh and compares identity: a different node that has taken over the same
// path does not count.
bool VKRLib_FSRef::IsKnown() const {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

VKRLib_MacFileSpec::VKRLib_MacFileSpec() = default;

VKRLib_MacFileSpec::VKRLib_MacFileSpec(const char* utf8Path) {
  InitializeWithUTF8String(utf8Path);
}

VKRLib_MacFileSpec::VKRLib_MacFileSpec(const VKRLib_FSRef& ref) {
  InitializeWithFSRef(ref);
}

VKRLib_MacFileSpec::VKRLib_MacFileSpec(const VKRLib_FSRef& parent, const char* utf8Name) {
  InitializeWithFSRefAndUTF8Name(parent, utf8Name);
}

VKRLib_MacFileSpec::VKRLib_MacFileSpec(const VKRLib_MacFileSpec& other) {
  *this = other;
}

// The parent is copied, not shared, because renaming or entering a folder changes *m_parent in
// place and must not move another location.
VKRLib_MacFileSpec& VKRLib_MacFileSpec::operator=(const VKRLib_MacFileSpec& other) {
  if (this == &other) return *this;
  if (other.m_parent == nullptr) {
    Clear();
  } else {
    m_parent = std::make_unique<VKRLib_FSRef>(*other.m_parent);
    m_name = other.m_name;
  }
  return *this;
}

VKRLib_MacFileSpec::~VKRLib_MacFileSpec() = default;

// Old units stay in the name's array; readers go by the length, so 0 is enough to empty it.
void VKRLib_MacFileSpec::Clear() {
  m_parent.reset();
  m_name.length = 0;
}

bool VKRLib_MacFileSpec::InitializeWithUTF8String(const char* utf8Path) {
  VKRLib_FSRef ref;
  if (utf8Path == nullptr || !ref.Make(utf8Path)) {
    Clear();
    return false;
  }
  return SetAndNormalizeByFSRef(ref);
}

bool VKRLib_MacFileSpec::InitializeWithFSRef(const VKRLib_FSRef& ref) {
  return SetAndNormalizeByFSRef(ref);
}

// A folder becomes the parent with an empty name; another node is split into its folder and its
// leaf. Failure empties the location. The root is a folder and returns early, so it never reaches
// the split.
bool VKRLib_MacFileSpec::SetAndNormalizeByFSRef(const VKRLib_FSRef& ref) {
  struct stat st {};
  if (!ref.IsKnown() || stat(ref.path.c_str(), &st) != 0) {
    Clear();
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    m_parent = std::make_unique<VKRLib_FSRef>(ref);
    m_name.length = 0;
    return true;
  }
  VKRLib_FSRef parent;
  const std::string leaf = LeafOf(ref.path);
  HFSUniStr255 name;
  VKRLib_MacTextConvert convert;
  // This conversion reports no status, so loss is found by converting back and comparing bytes.
  // That also catches a name cut at 255 units.
  convert.UTF8StringToHFSUniStr255(leaf, name);
  std::string back;
  // A stored name that is not UTF-8 cannot be carried as a Unicode name: the location
  // would name another file, so none is made.
  if (!parent.Make(FolderOf(ref.path)) || convert.HFSUniStr255ToUTF8String(name, back) != 0 ||
      back != leaf) {
    Clear();
    return false;
  }
  m_parent = std::make_unique<VKRLib_FSRef>(parent);
  m_name = name;
  return true;
}

bool VKRLib_MacFileSpec::InitializeWithFSRefAndUTF8Name(const VKRLib_FSRef& parent,
                                                        const char* utf8Name) {
  m_parent = std::make_unique<VKRLib_FSRef>(parent);
  SetFileNameUTF8String(utf8Name);
  return true;
}

// An empty location equals nothing, not even another empty one. Names are compared unit by unit,
// so case matters, and a composed letter differs from its decomposed form.
bool VKRLib_MacFileSpec::operator==(const VKRLib_MacFileSpec& other) const {
  if (m_parent == nullptr || other.m_parent == nullptr) return false;
  if (!m_parent->IsSameNode(*other.m_parent) || m_name.length != other.m_name.length) return false;
  return std::equal(m_name.unicode, m_name.unicode + m_name.length, other.m_name.unicode);
}

bool VKRLib_MacFileSpec::IsExistParent() const {
  return m_parent != nullptr && m_parent->IsKnown();
}

bool VKRLib_MacFileSpec::IsExistFileOrDirectory() const {
  if (!IsExistParent()) return false;
  if (IsDirectory()) return true;
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link whose target is gone still exists here and
  // can be deleted or renamed.
  return lstat(GetFullPathUTF8String().c_str(), &st) == 0;
}

void VKRLib_MacFileSpec::SetParentFSRef(const VKRLib_FSRef& parent) {
  m_parent = std::make_unique<VKRLib_FSRef>(parent);
}

void VKRLib_MacFileSpec::SetFileNameUTF8String(const char* utf8Name) {
  VKRLib_MacTextConvert().UTF8StringToHFSUniStr255(
      utf8Name == nullptr ? std::string() : std::string(utf8Name), m_name);
}

std::string VKRLib_MacFileSpec::GetFileNameUTF8String() const {
  std::string name;
  VKRLib_MacTextConvert().HFSUniStr255ToUTF8String(m_name, name);
  return name;
}

std::string VKRLib_MacFileSpec::GetFileNameWithoutExtensionUTF8String() const {
  const std::string name = GetFileNameUTF8String();
  const std::size_t dot = FindExtensionDot(name);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string VKRLib_MacFileSpec::GetFileExtensionUTF8String() const {
  const std::string name = GetFileNameUTF8String();
  const std::size_t dot = FindExtensionDot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string VKRLib_MacFileSpec::GetFullPathUTF8String() const {
  if (m_parent == nullptr || m_parent->path.empty()) return std::string();
  return JoinPath(m_parent->path, GetFileNameUTF8String());
}

// Make follows links, so a location that names a symbolic link yields its target's reference.
bool VKRLib_MacFileSpec::GetFSRef(VKRLib_FSRef& ref) const {
  if (!IsExistParent()) return false;
  if (IsDirectory()) {
    ref = *m_parent;
    return true;
  }
  return ref.Make(GetFullPathUTF8String());
}

int VKRLib_MacFileSpec::CreateFile() {
  if (!IsExistParent()) return VKRLIB_FILE_NOT_FOUND;
  if (IsDirectory()) return VKRLIB_FILE_NOT_APPLICABLE;
  // An existing file counts as success and keeps its contents.
  if (IsExistFileOrDirectory()) return 0;
  const int fd =
      open(GetFullPathUTF8String().c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return -errno;
  close(fd);
  return 0;
}

int VKRLib_MacFileSpec::DeleteFile() {
  if (!IsExistFileOrDirectory()) return VKRLIB_FILE_NOT_FOUND;
  if (IsDirectory()) return VKRLIB_FILE_NOT_APPLICABLE;
  return unlink(GetFullPathUTF8String().c_str()) == 0 ? 0 : -errno;
}

// The node stays in its folder and only the last path component changes. The stored location
// follows after the file system has accepted the new name, so a failure leaves it valid.
int VKRLib_MacFileSpec::RenameFileUTF8String(const char* utf8Name) {
  if (!IsExistFileOrDirectory()) return VKRLIB_FILE_NOT_FOUND;
  if (!IsPlainName(utf8Name)) return -EINVAL;
  const std::string from = IsDirectory() ? m_parent->path : GetFullPathUTF8String();
  const std::string to = JoinPath(FolderOf(from), utf8Name);
  // Another file of the new name is never replaced.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return -errno;
  if (IsDirectory()) {
    // Device and inode stay: a rename within one folder keeps the node's identity, so IsKnown
    // holds under the new path.
    m_parent->path = to;
  } else {
    SetFileNameUTF8String(utf8Name);
  }
  return 0;
}

int VKRLib_MacFileSpec::GetLogicalFileLength(std::uint64_t& length) const {
  if (!IsExistFileOrDirectory()) return VKRLIB_FILE_NOT_FOUND;
  if (IsDirectory()) return VKRLIB_FILE_NOT_APPLICABLE;
  struct stat st {};
  // stat follows a link, so the length is the target's; a dangling link passes the existence test
  // and fails here. On failure `length` is left unset.
  if (stat(GetFullPathUTF8String().c_str(), &st) != 0) return -errno;
  length = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

// An existing node of that name gives -EEXIST. `created` may be null when the caller does not need
// the new location.
int VKRLib_MacFileSpec::CreateDirectoryWithUTF8String(const char* utf8Name,
                                                      VKRLib_MacFileSpec* created) {
  if (!IsDirectory()) return VKRLIB_FILE_NOT_APPLICABLE;
  if (!IsPlainName(utf8Name)) return -EINVAL;
  if (mkdir(JoinPath(m_parent->path, utf8Name).c_str(), 0777) != 0) return -errno;
  if (created != nullptr) {
    *created = *this;
    // `created` starts as a copy of this folder and then steps down into the new one.
    created->EnterDirectoryUTF8String(utf8Name);
  }
  return 0;
}

// Failure leaves the location where it was. A link to a folder can be entered, and the parent then
// holds the target's canonical path, not the link's.
bool VKRLib_MacFileSpec::EnterDirectoryUTF8String(const char* utf8Name) {
  if (!IsDirectory() || !IsPlainName(utf8Name)) return false;
  const std::string sub = JoinPath(m_parent->path, utf8Name);
  struct stat st {};
  VKRLib_FSRef ref;
  if (stat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ref.Make(sub)) return false;
  *m_parent = ref;
  return true;
}

int VKRLib_MacFileSpec::DeleteDirectory(bool deleteSelf) {
  if (!IsExistFileOrDirectory()) return VKRLIB_FILE_NOT_FOUND;
  if (!IsDirectory()) return VKRLIB_FILE_NOT_APPLICABLE;
  int result = 0;
  if (DIR* dir = opendir(m_parent->path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      // Without this test "." and ".." would be taken as children, and the recursion would delete
      // this folder again and climb above it.
      if (!IsPlainName(entry->d_name)) continue;
      const std::string child = JoinPath(m_parent->path, entry->d_name);
      struct stat st {};
      // lstat keeps a link to a folder out of the recursion: the link goes to DeleteFile and is
      // unlinked, while the tree it points to stays.
      if (lstat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        result = VKRLib_MacFileSpec(child.c_str()).DeleteDirectory(true);
      } else {
        result = VKRLib_MacFileSpec(*m_parent, entry->d_name).DeleteFile();
      }
    }
    closedir(dir);
  } else {
    return -errno;
  }
  // rmdir refuses a folder that is not empty, so with `deleteSelf` a child left behind shows up as
  // a failure here.
  if (deleteSelf) result = rmdir(m_parent->path.c_str()) == 0 ? 0 : -errno;
  return result;
}

std::unique_ptr<VKRLib_FSRef> VKRLib_MacFileSpec::GetAliasHandle() const {
  auto ref = std::make_unique<VKRLib_FSRef>();
  if (!GetFSRef(*ref)) return nullptr;
  return ref;
}
