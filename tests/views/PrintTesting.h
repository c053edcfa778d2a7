// What the print tests share: preferences in a temporary folder, profiles made by our engine,
// scripted print dialogs, and printed PDFs read back as a picture at 72 dpi (one pixel a
// point) and as words with their boxes.
#pragma once

#include "TempDir.h"
#include "TestProfiles.h"
#include "ViewProbe.h"

#include "views/PrintPreviewWindowController.h"

#include "VKRLib_BrivantPatchParameter.h"
#include "platform/Preferences.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace printtest {

// The program's preferences in a folder of their own, for the length of a test.
class TempPreferences {
public:
  TempPreferences() : _prefs("Velmora", _dir.path()) {
    _former = platform::Preferences::install(&_prefs);
  }
  ~TempPreferences() { platform::Preferences::install(_former); }
  platform::Preferences& prefs() { return _prefs; }
  const vkr_test::TempDir& dir() const { return _dir; }

private:
  vkr_test::TempDir _dir{"velmora-print"};
  platform::Preferences _prefs;
  platform::Preferences* _former = nullptr;
};

// A profile in memory, made as the test profile writer makes its files.
inline std::unique_ptr<VKRLib_BrivantPatchParameter> profile(
    const vkr_test::TestProfileSpec& spec = {}) {
  auto p = std::make_unique<VKRLib_BrivantPatchParameter>();
  vkr_test::makeTestProfile(spec, *p);
  return p;
}

// Shots from 4 EV over to 4 EV under: the curves reach every meter value's level, so that
// values at ISO speeds between the measured ones can be interpolated.
inline vkr_test::TestProfileSpec wideSpec() {
  vkr_test::TestProfileSpec spec;
  spec.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45};
  return spec;
}

inline VKRLib_BrivantPatchIdentifier identifier(int iso, int sourceLight = 0) {
  VKRLib_BrivantPatchIdentifier id;
  id.SetISOSpeed(iso);
  id.SetSourceLight(sourceLight);
  return id;
}

// Print and page set-up dialogs answered by the test: the print goes to a PDF file.
class ScriptedDialogs : public views::PrintDialogs {
public:
  explicit ScriptedDialogs(std::filesystem::path pdf = {}) : pdf(std::move(pdf)) {}
  bool runPrintDialog(QPrinter& printer, QWidget*) override {
    ++printDialogs;
    if (onPrint) onPrint(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return answer;
  }
  bool runPageSetupDialog(QPrinter& printer, QWidget*) override {
    ++pageSetupDialogs;
    if (onPageSetup) onPageSetup(printer);
    return answer;
  }
  std::filesystem::path pdf;
  bool answer = true;
  std::function<void(QPrinter&)> onPrint, onPageSetup;
  int printDialogs = 0, pageSetupDialogs = 0;
};

struct Word {
  QString text;
  QRectF box;  // in points, y down from the top of the page
};

struct PrintedPdf {
  int pages = 0;
  QImage image;  // the first page at 72 dpi
  std::vector<Word> words;
  // The first word of that text, or none.
  const Word* word(const QString& text) const {
    for (const Word& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
};

inline QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0)
      << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF's page count, its first page as a picture and its words, by poppler's tools.
inline PrintedPdf readPdf(const std::filesystem::path& pdf) {
  PrintedPdf printed;
  const QString path = QString::fromStdString(pdf.string());
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  if (pages.hasMatch()) printed.pages = pages.captured(1).toInt();
  const QString stem = path + QStringLiteral(".page");
  run(QStringLiteral("pdftoppm"),
      {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
       QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
       QStringLiteral("-l"), QStringLiteral("1"), path, stem});
  printed.image.load(stem + QStringLiteral(".png"));
  const QString html = run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                            QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                     "yMax=\"([\\d.]+)\">([^<]*)</word>"));
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
    const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
    printed.words.push_back({m.captured(5), QRectF(x0, y0, x1 - x0, y1 - y0)});
  }
  return printed;
}

// Where a point of the page (Qt coordinates, y down) lands on the paper when the page is
// printed scaled by f and centred on a paper of that size.
inline QPointF onPaper(QPointF pagePoint, QSizeF page, QSizeF paper, double f) {
  return {(paper.width() - f * page.width()) / 2 + f * pagePoint.x(),
          (paper.height() - f * page.height()) / 2 + f * pagePoint.y()};
}

inline bool isWhite(const QColor& c) {
  return viewprobe::near(c, Qt::white, 3);
}

}  // namespace printtest
