// A file location: a reference to an existing folder and a file name inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "VKRLib_MacTextConvert.h"

// A reference to an existing node of the file system: its canonical path and its identity
// (device and inode), so that two references name the same node even when the node was
// reached through different paths.
struct VKRLib_FSRef {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;

  // A reference to the node at `path`, resolved to its canonical path; false when the
  // file system does not know it.
  bool Make(const std::string& path);
  // True when the node still exists under its path with the same identity.
  bool IsKnown() const;
  bool IsSameNode(const VKRLib_FSRef& other) const {
    return device == other.device && inode == other.inode;
  }
};

// Status of a file operation on a node that does not exist.
inline constexpr int VKRLIB_FILE_NOT_FOUND = -43;
// Status of a file operation that does not apply to this kind of location.
inline constexpr int VKRLIB_FILE_NOT_APPLICABLE = 1;
// Every other failure of the file system answers the negated errno value.

class VKRLib_MacFileSpec {
public:
  VKRLib_MacFileSpec();
  explicit VKRLib_MacFileSpec(const char* utf8Path);
  explicit VKRLib_MacFileSpec(const VKRLib_FSRef& ref);
  VKRLib_MacFileSpec(const VKRLib_FSRef& parent, const char* utf8Name);
  VKRLib_MacFileSpec(const VKRLib_MacFileSpec& other);
  VKRLib_MacFileSpec& operator=(const VKRLib_MacFileSpec& other);
  ~VKRLib_MacFileSpec();

  void Clear();
  // Makes a reference from an existing path and normalises it; a path that does not
  // exist gives an empty location and false.
  bool InitializeWithUTF8String(const char* utf8Path);
  bool InitializeWithFSRef(const VKRLib_FSRef& ref);
  bool SetAndNormalizeByFSRef(const VKRLib_FSRef& ref);
  // Stores the parent and the name as given, without checking them.
  bool InitializeWithFSRefAndUTF8Name(const VKRLib_FSRef& parent, const char* utf8Name);

  bool operator==(const VKRLib_MacFileSpec& other) const;
  bool operator!=(const VKRLib_MacFileSpec& other) const { return !(*this == other); }

  bool IsEmpty() const { return m_parent == nullptr; }
  bool IsDirectory() const { return m_parent != nullptr && m_name.length == 0; }
  bool IsExistParent() const;
  bool IsExistFileOrDirectory() const;

  void SetParentFSRef(const VKRLib_FSRef& parent);
  void SetName(const HFSUniStr255& name) { m_name = name; }
  void ClearName() { m_name.length = 0; }
  void SetFileNameUTF8String(const char* utf8Name);

  std::string GetFileNameUTF8String() const;
  std::string GetFileNameWithoutExtensionUTF8String() const;
  std::string GetFileExtensionUTF8String() const;
  std::string GetFullPathUTF8String() const;
  bool GetFSRef(VKRLib_FSRef& ref) const;

  int CreateFile();
  int DeleteFile();
  int RenameFileUTF8String(const char* utf8Name);
  int GetLogicalFileLength(std::uint64_t& length) const;
  int CreateDirectoryWithUTF8String(const char* utf8Name, VKRLib_MacFileSpec* created);
  bool EnterDirectoryUTF8String(const char* utf8Name);
  // Deletes the folder's contents; with `deleteSelf` the emptied folder itself too.
  int DeleteDirectory(bool deleteSelf);
  // A record that finds the node again; null when it does not exist.
  std::unique_ptr<VKRLib_FSRef> GetAliasHandle() const;

  // The position of the dot that starts a name's extension, or npos when the name has
  // none (no dot, or only a leading one).
  static std::size_t FindExtensionDot(const std::string& name);

private:
  std::unique_ptr<VKRLib_FSRef> m_parent;
  HFSUniStr255 m_name;
};
