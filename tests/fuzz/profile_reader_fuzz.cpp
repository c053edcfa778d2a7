// Feeds arbitrary bytes to the profile file reader as the content of a file. A profile
// that reads must also write and read again with the same elements.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFileInput input;
    static MemoryFileInput output;
    VKRLib_PathSpecA path(input.fill(data, size).c_str());
    VKRLib_BrivantPatchParameter profile;
    if (VKRLib_Brivant::ReadPatchParamFile(&path, &profile) != 0) return 0;

    // Whatever reads is a profile the writer can write, and that reads back alike.
    const VKRLib_FileSpecify4html location(output.fill(nullptr, 0).c_str());
    {
        VKRLib_StorageFile file(&location);
        if (file.Open(VKRLIB_OPENPERM_WRITE) != 0 || profile.Serialize(&file) != 0 || file.Close() != 0) std::abort();
    }
    VKRLib_PathSpecA again(output.path().c_str());
    VKRLib_BrivantPatchParameter reread;
    if (VKRLib_Brivant::ReadPatchParamFile(&again, &reread) != 0) std::abort();
    if (ElementCount(reread) != ElementCount(profile) || reread.version != profile.version ||
        reread.profileClass != profile.profileClass) {
        std::abort();
    }
    return 0;
}
