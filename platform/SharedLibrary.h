// A system library opened when a service is first used rather than by the dynamic linker at
// every start: the network, keyring and print libraries bring dozens of libraries of their
// own, and most runs never touch them. The library stays loaded for the rest of the process
// (those libraries keep global state that must not go away under their callers).
#pragma once

#include <string>

namespace platform {

class SharedLibrary {
public:
  // Opens `name`: a file name is searched as the dynamic linker searches, a path is taken as
  // it is. A library the process already holds is answered without a second load.
  static SharedLibrary open(const std::string& name);

  bool isOpen() const { return _handle != nullptr; }
  // What went wrong with the open or the last failed resolve; empty while nothing did.
  const std::string& error() const { return _error; }

  // Points `function` at the library's symbol; false (function null, error() set) when the
  // library is not open or lacks the symbol.
  template <class Function>
  bool resolve(const char* symbol, Function*& function) {
    function = reinterpret_cast<Function*>(address(symbol));
    return function != nullptr;
  }

private:
  void* address(const char* symbol);

  void* _handle = nullptr;
  std::string _name;
  std::string _error;
};

}  // namespace platform
