#include "views/PrintModule.h"

#include "platform/Bundle.h"
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace views {

namespace {

PrintModule* loadPrintModule() {
  // A program that links the module holds it already; any other finds it in its bundle.
  const bool linked = dlopen(kPrintModuleFile, RTLD_NOW | RTLD_NOLOAD) != nullptr;
  platform::SharedLibrary library = platform::SharedLibrary::open(
      linked ? kPrintModuleFile : (platform::Bundle::mainFolder() / kPrintModuleFile).string());
  PrintModule* (*entry)() = nullptr;
  if (!library.resolve(kPrintModuleEntry, entry)) {
    std::fprintf(stderr, "Velmora: printing is not available: %s\n", library.error().c_str());
    return nullptr;
  }
  return entry();
}

}  // namespace

PrintModule* printModule() {
  static PrintModule* const module = loadPrintModule();
  return module;
}

}  // namespace views
