// The profile file: one profile with all its elements, shots and meter values, in tagged
// chunks of little-endian integers and FLT64 reals.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantExifIdentifier.h"
#include "VKRLib_StorageFile.h"

namespace {

// Tries at finding a free name beside the target for the new file; each try that meets
// an existing file takes the next number.
constexpr int kTemporaryNameTries = 100;

// The fewest bytes a chunk can take in a file; a count read from a file is first held
// against the bytes left, so that no hostile count makes the reader allocate or loop
// beyond what the file could hold.
constexpr std::uint64_t kPointBytes = 16;        // two FLT64
constexpr std::uint64_t kShotMinimumBytes = 48;  // a shot without points
constexpr std::uint64_t kValueSetBytes = 81;     // valid byte and ten FLT64
constexpr std::uint64_t kElementMinimumBytes =
    8 + 40 + 12 + 2 * kValueSetBytes;  // no shots, no type

int WriteTag(VKRLib_StorageFile* file, const char* tag) {
  int size = 4;
  return file->Write(tag, size) == 0 ? 0 : -1;
}

// A tag and the marker 1 that follows every tag but the first.
int WriteChunkTag(VKRLib_StorageFile* file, const char* tag) {
  return (WriteTag(file, tag) == 0 && file->Write_INT32S(1) == 0) ? 0 : -1;
}

int ExpectTag(VKRLib_StorageFile* file, const char* tag) {
  char read[4];
  int size = 4;
  if (file->Read(read, size) != 0) return -1;
  for (int i = 0; i < 4; ++i) {
    if (read[i] != tag[i]) return -1;
  }
  return 0;
}

int ExpectChunkTag(VKRLib_StorageFile* file, const char* tag) {
  int marker = 0;
  if (ExpectTag(file, tag) != 0 || file->Read_INT32S(marker) != 0) return -1;
  return marker == 1 ? 0 : -1;
}

// Reads a count and holds it against the bytes left in the file: the chunks it counts
// take at least `each` bytes apiece. A count of 0 or below counts nothing.
int ReadCount(VKRLib_StorageFile* file, std::uint64_t each, int* count) {
  int n = 0;
  if (file->Read_INT32S(n) != 0) return -1;
  if (n <= 0) {
    *count = 0;
    return 0;
  }
  std::uint64_t left = 0;
  if (file->GetBytesLeft(&left) != 0 || static_cast<std::uint64_t>(n) * each > left) return -1;
  *count = n;
  return 0;
}

// Only these forms are written: a version 2 file (whose class field is always 0) or a
// version 3 file of class 0 or 1. Anything else would give a file the reader refuses.
bool IsWritableForm(short version, short profileClass) {
  return version == 2 || (version == 3 && (profileClass == 0 || profileClass == 1));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a write replaces: a link is followed, so that the link stays and the
// file it names gets the new content.
std::string ReplacedFile(const char* path) {
  struct stat st {};
  char resolved[PATH_MAX];
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, resolved) != nullptr)
    return resolved;
  return path;
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // The rename has happened; a folder that cannot be synced only loses durability.
    (void)fsync(fd);
    close(fd);
  }
}

// The new content is written by `write` to a file of its own beside the target and renamed
// over the target only once it is complete and on the disk: a failed write (a full disk, a
// form that cannot be written) leaves the existing file exactly as it was.
template <typename Write>
int ReplaceFile(const char* path, Write&& write) {
  static std::atomic<unsigned> s_nextNumber{0};
  const std::string target = ReplacedFile(path);
  const std::string folder = FolderOf(target);
  std::string temporary;
  std::unique_ptr<VKRLib_StorageFile> file;
  for (int attempt = 0; attempt < kTemporaryNameTries && !file; ++attempt) {
    temporary = folder + "/.vkr-" + std::to_string(getpid()) + "-" +
                std::to_string(s_nextNumber++) + ".tmp";
    std::unique_ptr<VKRLib_StorageFile> candidate(
        VKRLib_Brivant::CreateStorageFile(temporary.c_str(), 0));
    const int created = candidate->Create(VKRLIB_OPENPERM_WRITE);
    if (created == 0) {
      file = std::move(candidate);
    } else if (created != VKRLIB_SF_ERR_EXISTS) {
      return -1;
    }
  }
  if (!file) return -1;

  // A replaced file keeps its owner (where this process may give it) and permissions.
  struct stat old {};
  if (stat(target.c_str(), &old) == 0) {
    (void)chown(temporary.c_str(), old.st_uid, old.st_gid);
    (void)chmod(temporary.c_str(), old.st_mode & 07777);
  }

  int result = write(file.get());
  if (result == 0 && file->Sync() != 0) result = -1;
  if (file->Close() != 0) result = -1;
  if (result == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) result = -1;
  if (result != 0) {
    file->Delete();
    return -1;
  }
  SyncFolder(folder);
  return 0;
}

}  // namespace

VKRLib_StorageFile* VKRLib_Brivant::CreateStorageFile(const void* utf8Path,
                                                      unsigned char /*flag*/) {
  const VKRLib_FileSpecify4html location(static_cast<const char*>(utf8Path));
  return new VKRLib_StorageFile(&location);
}

VKRLib_StorageFile* VKRLib_Brivant::CreateStorageFile(const VKRLib_PathSpecA& path,
                                                      unsigned char flag) {
  return CreateStorageFile(path.m_strFilePath.m_buff, flag);
}

namespace {

int ReadProfileFile(VKRLib_PathSpecA* path, VKRLib_BrivantPatchParameter* profile,
                    bool keepElements) {
  if (path == nullptr || profile == nullptr || path->m_strFilePath.m_buff == nullptr) return -1;
  // The reader opens the file by its path and needs no location of it. Only a regular file
  // can be a profile; a pipe or a device would block or never end.
  const VKRLib_FileSpecify4html location(path->m_strFilePath.m_buff,
                                         VKRLib_FileSpecify::PathOnly{});
  VKRLib_StorageFile file(&location);
  if (file.OpenRegularFile() != 0) return -1;
  const int result = profile->Reconstruction(&file, keepElements);
  file.Close();
  return result == 0 ? 0 : -1;
}

}  // namespace

int VKRLib_Brivant::ReadPatchParamFile(VKRLib_PathSpecA* path,
                                       VKRLib_BrivantPatchParameter* profile) {
  return ReadProfileFile(path, profile, true);
}

int VKRLib_Brivant::CheckPatchParamFile(VKRLib_PathSpecA* path, short* version,
                                        short* profileClass) {
  VKRLib_BrivantPatchParameter header;
  const int result = ReadProfileFile(path, &header, false);
  if (result == 0) {
    if (version != nullptr) *version = header.version;
    if (profileClass != nullptr) *profileClass = header.profileClass;
  }
  return result;
}

int VKRLib_Brivant::WritePatchParamFile(VKRLib_PathSpecA* path,
                                        VKRLib_BrivantPatchParameter* profile) {
  if (path == nullptr || profile == nullptr || path->m_strFilePath.m_buff == nullptr ||
      path->m_strFilePath.m_buff[0] == '\0') {
    return -1;
  }
  if (!IsWritableForm(profile->version, profile->profileClass)) return -1;
  return ReplaceFile(path->m_strFilePath.m_buff,
                     [profile](VKRLib_StorageFile* file) { return profile->Serialize(file); });
}

int VKRLib_BrivantExifIdentifier::Serialize(VKRLib_StorageFile* file) const {
  if (file == nullptr) return -1;
  const bool ok = WriteChunkTag(file, "PEID") == 0 && file->Write_INT32S(ExifISOSpeed) == 0 &&
                  file->Write_INT32S(ExifShutterSpeed) == 0 &&
                  file->Write_INT32S(ExifApertureValue) == 0 && file->Write_FLT64(QuantLight) == 0;
  return ok ? 0 : -1;
}

int VKRLib_BrivantExifIdentifier::Reconstruction(VKRLib_StorageFile* file) {
  if (file == nullptr) return -1;
  const bool ok = ExpectChunkTag(file, "PEID") == 0 && file->Read_INT32S(ExifISOSpeed) == 0 &&
                  file->Read_INT32S(ExifShutterSpeed) == 0 &&
                  file->Read_INT32S(ExifApertureValue) == 0 && file->Read_FLT64(QuantLight) == 0;
  return ok ? 0 : -1;
}

int VKRLib_BrivantPatchIdentifier::Serialize(VKRLib_StorageFile* file) const {
  if (file == nullptr || WriteChunkTag(file, "PPID") != 0) return -1;
  for (std::int32_t value : {ISOSpeed, SourceLight, ILShutterSpeed, ILApertureValue, IL10Value,
                             RLShutterSpeed, RLApertureValue, RL10Value}) {
    if (file->Write_INT32S(value) != 0) return -1;
  }
  return 0;
}

int VKRLib_BrivantPatchIdentifier::Reconstruction(VKRLib_StorageFile* file) {
  if (file == nullptr || ExpectChunkTag(file, "PPID") != 0) return -1;
  for (std::int32_t* field : {&ISOSpeed, &SourceLight, &ILShutterSpeed, &ILApertureValue,
                              &IL10Value, &RLShutterSpeed, &RLApertureValue, &RL10Value}) {
    if (file->Read_INT32S(*field) != 0) return -1;
  }
  return 0;
}

int VKRLib_BrivantPatchCharactElement::Serialize(VKRLib_StorageFile* file) const {
  if (file == nullptr || WriteChunkTag(file, "PPCE") != 0 || m_exif.Serialize(file) != 0) return -1;
  if (WriteChunkTag(file, "ZCPL") != 0 || file->Write_INT32S(m_component.m_nPointCount) != 0)
    return -1;
  for (int i = 0; i < m_component.m_nPointCount; ++i) {
    if (file->Write_FLT64(m_component.m_pPoints[i].x) != 0 ||
        file->Write_FLT64(m_component.m_pPoints[i].y) != 0) {
      return -1;
    }
  }
  return 0;
}

int VKRLib_BrivantPatchCharactElement::Reconstruction(VKRLib_StorageFile* file) {
  if (file == nullptr || ExpectChunkTag(file, "PPCE") != 0 || m_exif.Reconstruction(file) != 0)
    return -1;
  int count = 0;
  if (ExpectChunkTag(file, "ZCPL") != 0 || ReadCount(file, kPointBytes, &count) != 0) return -1;
  // The points are read straight into the polyline's own array (a failed read leaves the shot
  // unusable either way), so a shot costs no copy of them.
  if (count != m_component.m_nPointCount) m_component.NewPoint(count);
  if (m_component.m_nPointCount != count) return -1;
  for (int i = 0; i < count; ++i) {
    _VKRLIB_VECTOR2& point = m_component.m_pPoints[i];
    if (file->Read_FLT64(point.x) != 0 || file->Read_FLT64(point.y) != 0) return -1;
  }
  // Stored without sorting, so the end runs are flattened; a single point is refused.
  return m_component.SetPoint(m_component.m_pPoints, count, 0) == 0 ? 0 : -1;
}

namespace {

bool HasCenterValue(short version, short profileClass) {
  return version == 3 && profileClass == 1;
}

int WriteValueSet(VKRLib_StorageFile* file, const VKRLib_BrivantExpMeterValue& set,
                  bool withCenterValue) {
  if (file->Write_INT8U(set.valid) != 0) return -1;
  for (const VKRLib_Vector2* point : {&set.CPM, &set.DRM, &set.Center, &set.DRP, &set.CPP}) {
    if (file->Write_FLT64(point->x) != 0 || file->Write_FLT64(point->y) != 0) return -1;
  }
  return (!withCenterValue || file->Write_FLT64(set.CenterValue) == 0) ? 0 : -1;
}

int ReadValueSet(VKRLib_StorageFile* file, VKRLib_BrivantExpMeterValue& set, bool withCenterValue) {
  if (file->Read_INT8U(set.valid) != 0) return -1;
  for (VKRLib_Vector2* point : {&set.CPM, &set.DRM, &set.Center, &set.DRP, &set.CPP}) {
    if (file->Read_FLT64(point->x) != 0 || file->Read_FLT64(point->y) != 0) return -1;
  }
  return (!withCenterValue || file->Read_FLT64(set.CenterValue) == 0) ? 0 : -1;
}

}  // namespace

int VKRLib_BrivantPatchElement::Serialize(VKRLib_StorageFile* file, short version,
                                          short profileClass) const {
  if (file == nullptr || WriteChunkTag(file, "PPTE") != 0 || m_identifier.Serialize(file) != 0)
    return -1;
  if (WriteChunkTag(file, "PPCL") != 0 ||
      file->Write_INT32S(static_cast<std::int32_t>(m_shots.size())) != 0) {
    return -1;
  }
  for (const auto& shot : m_shots) {
    if (shot->Serialize(file) != 0) return -1;
  }
  const bool withCenterValue = HasCenterValue(version, profileClass);
  if (WriteValueSet(file, m_ILValue, withCenterValue) != 0 ||
      WriteValueSet(file, m_RLValue, withCenterValue) != 0) {
    return -1;
  }
  return file->Write_INT32S(PatchType) == 0 ? 0 : -1;
}

int VKRLib_BrivantPatchElement::Reconstruction(VKRLib_StorageFile* file, short version,
                                               short profileClass,
                                               VKRLib_BrivantPatchCharactElement* scratchShot) {
  if (file == nullptr || ExpectChunkTag(file, "PPTE") != 0 ||
      m_identifier.Reconstruction(file) != 0)
    return -1;
  int count = 0;
  if (ExpectChunkTag(file, "PPCL") != 0 || ReadCount(file, kShotMinimumBytes, &count) != 0)
    return -1;
  m_shots.clear();
  for (int i = 0; i < count; ++i) {
    // A shot's read fails or not whatever the shot held before.
    if (scratchShot != nullptr) {
      if (scratchShot->Reconstruction(file) != 0) return -1;
      continue;
    }
    auto shot = std::make_unique<VKRLib_BrivantPatchCharactElement>();
    if (shot->Reconstruction(file) != 0) return -1;
    m_shots.push_back(std::move(shot));
  }
  const bool withCenterValue = HasCenterValue(version, profileClass);
  if (ReadValueSet(file, m_ILValue, withCenterValue) != 0 ||
      ReadValueSet(file, m_RLValue, withCenterValue) != 0) {
    return -1;
  }
  // The type may be missing at the end of a file.
  if (file->Read_INT32S(PatchType) != 0) PatchType = 0;
  return 0;
}

int VKRLib_BrivantPatchParameter::Serialize(VKRLib_StorageFile* file) const {
  if (file == nullptr || !IsWritableForm(version, profileClass)) return -1;
  if (WriteTag(file, "PPPM") != 0 || file->Write_INT16S(version) != 0 ||
      file->Write_INT16S(version == 3 ? profileClass : 0) != 0) {
    return -1;
  }
  if (WriteChunkTag(file, "PPTL") != 0 ||
      file->Write_INT32S(static_cast<std::int32_t>(m_elements.size())) != 0) {
    return -1;
  }
  for (const auto& element : m_elements) {
    if (element->Serialize(file, version, profileClass) != 0) return -1;
  }
  const bool ok = file->Write_FLT64(QuantLight_CINE_I) == 0 &&
                  file->Write_FLT64(QuantLight_CINE_R) == 0 && file->Write_INT32S(PatchType) == 0;
  return ok ? 0 : -1;
}

int VKRLib_BrivantPatchParameter::Reconstruction(VKRLib_StorageFile* file, bool keepElements) {
  if (file == nullptr) return -1;
  DeleteAllElem();
  short readVersion = 0;
  short readClass = 0;
  if (ExpectTag(file, "PPPM") != 0 || file->Read_INT16S(readVersion) != 0) return -1;
  if (readVersion != 2 && readVersion != 3) return -1;
  version = readVersion;
  if (file->Read_INT16S(readClass) != 0 || (readClass != 0 && readClass != 1)) return -1;
  // A version 2 file knows no classes.
  profileClass = readVersion == 3 ? readClass : 0;
  int count = 0;
  if (ExpectChunkTag(file, "PPTL") != 0 || ReadCount(file, kElementMinimumBytes, &count) != 0)
    return -1;
  // An element's read, like a shot's, fails or not whatever the element held before.
  VKRLib_BrivantPatchElement scratchElement;
  VKRLib_BrivantPatchCharactElement scratchShot;
  for (int i = 0; i < count; ++i) {
    if (!keepElements) {
      if (scratchElement.Reconstruction(file, version, profileClass, &scratchShot) != 0) return -1;
      continue;
    }
    auto element = std::make_unique<VKRLib_BrivantPatchElement>();
    if (element->Reconstruction(file, version, profileClass) != 0) return -1;
    // The file's order is kept; the reader does not sort.
    m_elements.push_back(std::move(element));
  }
  // The closing fields may be missing; one that is there must be a value of the format.
  for (double* closing : {&QuantLight_CINE_I, &QuantLight_CINE_R}) {
    const int status = file->Read_FLT64(*closing);
    if (status == VKRLIB_SF_ERR_GENERAL) return -1;
    if (status != 0) *closing = 0.0;
  }
  if (file->Read_INT32S(PatchType) != 0) PatchType = 0;
  return 0;
}
