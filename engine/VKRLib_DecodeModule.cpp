// The engine's side of the decoders' module: finding it, once, and opening photographs
// through it.
#include "VKRLib_DecodeModule.h"

#include "VKRExif_ExifReader.h"
#include "VKRLib_ImageDecoder.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

VKRLib_DecodeModuleOpen loadDecodeModule() {
  // A program that links the module holds it already; a bundle finds it beside its executable.
  void* module = dlopen(kDecodeModuleFile, RTLD_NOW | RTLD_NOLOAD);
  if (!module) {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
      module = dlopen((program.parent_path() / kDecodeModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  void* entry = module ? dlsym(module, kDecodeModuleEntry) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    std::fprintf(stderr, "Velmora: photographs cannot be read: %s\n",
                 why ? why : kDecodeModuleFile);
    return nullptr;
  }
  return reinterpret_cast<VKRLib_DecodeModuleOpen>(entry);
}

}  // namespace

std::unique_ptr<VKRLib_ImageDecoder> VKRLib_ImageDecoder::Open(const std::string& utf8Path) {
  // Readers run on several workers at once; the module is looked for by the first.
  static const VKRLib_DecodeModuleOpen open = loadDecodeModule();
  if (!open) return nullptr;
  std::FILE* file = VKRExif::OpenRegularFile(utf8Path);
  if (!file) return nullptr;
  return std::unique_ptr<VKRLib_ImageDecoder>(open(utf8Path.c_str(), file));
}
