/*
 * Wraps dlopen and dlsym: a failed open() still returns an object, which carries the reason, and
 * lookups on it give nullptr.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary SharedLibrary::open(const std::string& name) {
  SharedLibrary library;
  library._name = name;
  // Symbols stay local: nothing loaded later binds to them by accident.
  library._handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library._handle) {
    const char* reason = dlerror();
    library._error = reason ? reason : name + ": cannot be opened";
  }
  return library;
}

void* SharedLibrary::address(const char* symbol) {
  if (!_handle) {
    // A failed open() has already left its reason, which is kept; this text serves an object never
    // opened.
    if (_error.empty()) _error = _name + ": not open";
    return nullptr;
  }
  dlerror();
  void* found = dlsym(_handle, symbol);
  if (!found) _error = _name + ": no symbol " + symbol;
  return found;
}

}  // namespace platform
