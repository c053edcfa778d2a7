// Everything that needs Qt's print support (the printer, its dialogs, drawing onto it) lives
// in the module libvkr_print.so beside the executable in the program's bundle, loaded with
// the first page set-up or print: print support and its plug-ins would otherwise load at
// every start. Programs that link the module (tests, the window pictures) use it as linked.
#pragma once

#include <memory>

class QPrinter;
class QWidget;
class VKRPrintInfo;

namespace views {

class PrintDialogs;

class PrintModule {
public:
  virtual ~PrintModule() = default;
  // A printer at the printer's high resolution, released through the module.
  virtual std::shared_ptr<QPrinter> newPrinter() = 0;
  // VKRPrintInfo::applyTo and updateFromPrinter, and printPageTo.
  virtual bool applyTo(const VKRPrintInfo& info, QPrinter& printer) = 0;
  virtual void updateFromPrinter(VKRPrintInfo& info, const QPrinter& printer) = 0;
  virtual bool printPageTo(QWidget* page, QPrinter& printer, const VKRPrintInfo& info) = 0;
  // The desktop's print and page set-up dialogs.
  virtual PrintDialogs& desktopDialogs() = 0;
};

// The module's file name and the function that answers its one PrintModule.
inline constexpr const char* kPrintModuleFile = "libvkr_print.so";
inline constexpr const char* kPrintModuleEntry = "velmora_print_module";

// The module, loaded on the first call; none (the reason on the console, once) when it cannot
// be loaded. Main thread only, as printing is.
PrintModule* printModule();

}  // namespace views
