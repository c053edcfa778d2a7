// The print settings Velmora keeps for its printed pages: paper, orientation and margins,
// pagination, centring and scaling, printer and page range. They are stored under the
// preferences key "PrintInfo" in our own serialised form (see VKRUtilities).
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <optional>

class QPrinter;

class VKRPrintInfo {
public:
  enum class Pagination { Automatic, Fit, Clip };

  // The platform's usual settings: A4 (Letter where the locale measures in US units),
  // portrait, 72 points at the sides and 90 at top and bottom, no scaling.
  VKRPrintInfo();

  // The settings used while none are stored; one object for the whole run, touched only on
  // the main thread.
  static std::shared_ptr<VKRPrintInfo> sharedPrintInfo();

  // Our serialised form: a JSON object of named fields, numbers written without regard to
  // any locale. deserialize answers none for data that is not a complete, valid form.
  QByteArray serialize() const;
  static std::optional<VKRPrintInfo> deserialize(const QByteArray& data);

  // Hands paper, orientation, margins, printer and page range to a printer; answers false
  // when the printer refuses the page layout.
  bool applyTo(QPrinter& printer) const;
  // Takes paper, orientation, margins, printer and page range from a printer (after a page
  // setup or a print dialog); pagination, centring and scaling stay as they are.
  void updateFromPrinter(const QPrinter& printer);

  // The paper's name as the print pages compare it: "Letter", "Legal", "A4"...
  QString paperName() const { return pageLayout.pageSize().key(); }

  bool operator==(const VKRPrintInfo& other) const = default;

  QPageLayout pageLayout;
  double scalingFactor = kDefaultScalingFactor;
  Pagination horizontalPagination = Pagination::Clip;
  Pagination verticalPagination = Pagination::Automatic;
  bool horizontallyCentered = true;
  bool verticallyCentered = true;
  QString printerName;  // empty: the default printer
  bool allPages = true;
  int firstPage = 1;
  int lastPage = 1;

  // Across Velmora the stored settings never scale the page.
  static constexpr double kDefaultScalingFactor = 1.0;
  static constexpr double kDefaultSideMarginPoints = 72.0;
  static constexpr double kDefaultTopBottomMarginPoints = 90.0;
  // The version of the serialised form; a form of another version is not read.
  static constexpr int kSerialFormatVersion = 1;
};
