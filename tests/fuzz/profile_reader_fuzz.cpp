// Feeds arbitrary bytes to the profile file reader as the content of a file. A profile
// that reads must also write and read again with the same elements.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_StorageFile.h"

namespace {

// An anonymous in-memory file, reached by a path like any file on disk.
struct MemoryFile {
    MemoryFile() : fd(memfd_create("profile", MFD_CLOEXEC)), path("/proc/self/fd/" + std::to_string(fd)) {
        if (fd < 0) std::abort();
    }
    void Fill(const std::uint8_t* data, std::size_t size) {
        if (ftruncate(fd, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
    }
    int fd;
    std::string path;
};

int ElementCount(VKRLib_BrivantPatchParameter& profile) {
    int count = 0;
    profile.GetElementCount(&count);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile input;
    static MemoryFile output;
    input.Fill(data, size);
    VKRLib_PathSpecA path(input.path.c_str());
    VKRLib_BrivantPatchParameter profile;
    if (VKRLib_Brivant::ReadPatchParamFile(&path, &profile) != 0) return 0;

    // Whatever reads is a profile the writer can write, and that reads back alike.
    output.Fill(nullptr, 0);
    const VKRLib_FileSpecify4html location(output.path.c_str());
    {
        VKRLib_StorageFile file(&location);
        if (file.Open(VKRLIB_OPENPERM_WRITE) != 0 || profile.Serialize(&file) != 0 || file.Close() != 0) std::abort();
    }
    VKRLib_PathSpecA again(output.path.c_str());
    VKRLib_BrivantPatchParameter reread;
    if (VKRLib_Brivant::ReadPatchParamFile(&again, &reread) != 0) std::abort();
    if (ElementCount(reread) != ElementCount(profile) || reread.version != profile.version ||
        reread.profileClass != profile.profileClass) {
        std::abort();
    }
    return 0;
}
