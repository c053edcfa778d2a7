// Feeds arbitrary bytes to the profile file reader as the content of a file. A profile
// that reads must also write and read again with the same elements, and write again
// byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MemoryFileInput.h"
#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_StorageFile.h"

namespace {

int ElementCount(VKRLib_BrivantPatchParameter& profile) {
  int count = 0;
  profile.GetElementCount(&count);
  return count;
}

// The whole content of an in-memory file.
std::string Content(const std::string& path) {
  std::string bytes;
  if (std::FILE* fp = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, fp)) > 0;)
      bytes.append(buffer, n);
    std::fclose(fp);
  }
  return bytes;
}

// Writes the profile with the storage file into the in-memory file; aborts when it cannot.
void WriteInto(MemoryFileInput& output, const VKRLib_BrivantPatchParameter& profile) {
  const VKRLib_FileSpecify4html location(output.fill(nullptr, 0).c_str());
  VKRLib_StorageFile file(&location);
  if (file.Open(VKRLIB_OPENPERM_WRITE) != 0 || profile.Serialize(&file) != 0 || file.Close() != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFileInput input;
  static MemoryFileInput output;
  static MemoryFileInput again;
  VKRLib_PathSpecA path(input.fill(data, size).c_str());
  VKRLib_BrivantPatchParameter profile;
  if (VKRLib_Brivant::ReadPatchParamFile(&path, &profile) != 0) return 0;

  // Whatever reads is a profile the writer can write, that reads back alike and that
  // is then written again byte for byte.
  WriteInto(output, profile);
  VKRLib_PathSpecA written(output.path().c_str());
  VKRLib_BrivantPatchParameter reread;
  if (VKRLib_Brivant::ReadPatchParamFile(&written, &reread) != 0) std::abort();
  if (ElementCount(reread) != ElementCount(profile) || reread.version != profile.version ||
      reread.profileClass != profile.profileClass) {
    std::abort();
  }
  WriteInto(again, reread);
  if (Content(output.path()) != Content(again.path())) std::abort();
  return 0;
}
