// The print settings on a printer. Built into the print module with everything else that
// needs Qt's print support (views/PrintModule.h).
#include "VKRPrintInfo.h"

#include <QPrinter>

bool VKRPrintInfo::applyTo(QPrinter& printer) const {
  if (!printerName.isEmpty()) printer.setPrinterName(printerName);
  const bool range = !allPages && firstPage >= 1 && firstPage <= lastPage;
  printer.setPrintRange(range ? QPrinter::PageRange : QPrinter::AllPages);
  printer.setFromTo(range ? firstPage : 0, range ? lastPage : 0);
  return printer.setPageLayout(pageLayout);
}

void VKRPrintInfo::updateFromPrinter(const QPrinter& printer) {
  pageLayout = printer.pageLayout();
  printerName =
      printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
  allPages = printer.printRange() != QPrinter::PageRange;
  if (!allPages) {
    firstPage = printer.fromPage();
    lastPage = printer.toPage();
  }
}
