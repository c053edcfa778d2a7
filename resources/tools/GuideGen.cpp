// Prints the user's guide, written in Markdown, into the PDF the programs open as their help
// document:
//   vkr_guidegen <guide.md> <output.pdf>
// Runs at build time on Qt's offscreen platform; the guide is set in the suite's Helvetica
// substitute so that it looks the same whatever fonts the build machine has.
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr int kResolutionDpi = 300;
constexpr double kMarginMillimetres = 20.0;
constexpr int kBodyPointSize = 11;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <guide.md> <output.pdf>\n", argv[0]);
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const QString markdown = QString::fromUtf8(source.readAll());

  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&pdf);
    writer.setResolution(kResolutionDpi);
    writer.setTitle(QStringLiteral("Velmora User's Guide"));
    writer.setCreator(QStringLiteral("Velmora"));
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres),
        QPageLayout::Millimeter));
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), kBodyPointSize));
    document.setMarkdown(markdown);
    document.print(&writer);
  }
  const QByteArray& bytes = pdf.data();
  if (bytes.isEmpty() ||
      !platform::writeFileAtomically(argv[2], std::string_view(bytes.constData(), bytes.size()))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
