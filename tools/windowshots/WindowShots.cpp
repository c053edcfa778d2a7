/*
 * Runs the picture-making groups chosen on the command line and saves what they show as PNG files.
 * Groups enter a shared map by static registration before main() starts; main() then calls the
 * wanted ones in name order, handing each the same Shooter, which shows a widget, saves it and
 * keeps count of files and misses. The environment has to point at the temporary home before
 * QApplication is built, and the strings table is installed before a group runs. A miss or an
 * unknown group name makes the exit status 1.
 */
#include "WindowShots.h"

#include "platform/Bundle.h"
#include "platform/Strings.h"
#include "platform/qt/QtStrings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <map>
#include <string>

namespace windowshots {
namespace {

// A function-local static, because registrations in other source files run during static
// initialization in no fixed order and may need the map first.
std::map<std::string, ShotGroup>& groups() {
  static std::map<std::string, ShotGroup> all;
  return all;
}

// Long enough for layouts, timers that fill a window and deferred paints to settle.
constexpr int kSettleRounds = 5;

void settle() {
  for (int i = 0; i < kSettleRounds; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

}  // namespace

Registration::Registration(const char* group, ShotGroup body) {
  // emplace() keeps the first entry, so a second group of the same name is dropped.
  groups().emplace(group, std::move(body));
}

Shooter::Shooter(std::filesystem::path outFolder, std::filesystem::path workFolder)
    : _out(std::move(outFolder)), _work(std::move(workFolder)) {}

// The path comes back even when saving failed; the failure shows only in misses(). Pass keep for a
// widget on the stack or owned elsewhere, since otherwise it is deleted here.
std::filesystem::path Shooter::grab(QWidget* widget, const QString& name, bool keep) {
  const auto path = _out / (name.toStdString() + ".png");
  widget->show();
  widget->raise();
  settle();
  const QPixmap picture = widget->grab();
  if (picture.isNull())
    missed(name, "the window drew nothing");
  else if (!picture.save(QString::fromStdString(path.string()), "PNG"))
    missed(name, "could not write " + path.string());
  else
    wrote(path);
  if (!keep) {
    widget->close();
    delete widget;
    settle();
  }
  return path;
}

std::filesystem::path Shooter::pdfPath(const QString& name) const {
  return _out / (name.toStdString() + ".pdf");
}

void Shooter::wrote(const std::filesystem::path& file) {
  ++_written;
  std::printf("%s\n", file.c_str());
}

void Shooter::missed(const QString& name, const std::string& reason) {
  _misses.push_back(name.toStdString() + ": " + reason);
  std::fprintf(stderr, "windowshots: %s was not made: %s\n", qPrintable(name), reason.c_str());
}

}  // namespace windowshots

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: windowshots OUTPUT-FOLDER [GROUP...]\n");
    return 2;
  }
  // Qt picks its platform plugin while QApplication is constructed, so this comes first; a value
  // set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  // Sample content never touches the user's own library or preferences.
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "windowshots: no temporary folder\n");
    return 1;
  }
  const QString h = home.path();
  for (const char* sub : {"/config", "/data", "/cache", "/runtime", "/work"})
    QDir().mkpath(h + sub);
  QFile::setPermissions(h + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", h.toUtf8());
  qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (h + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (h + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (h + "/runtime").toUtf8());

  QApplication app(argc, argv);

  // The texts come from Velmora's strings table as its bundle carries it.
  platform::QtStrings strings;
  if (auto table = platform::Bundle::resource("Velmora.qm"))
    strings.load(QString::fromStdString(table->string()));
  else if (!strings.load(QStringLiteral(VELMORA_STRINGS_DIR "/Velmora.qm")))
    std::fprintf(stderr, "windowshots: no strings table; message IDs will show\n");
  platform::Strings::install(&strings);

  const std::filesystem::path out = argv[1];
  std::error_code ec;
  // An error here is not reported at once: each save into the folder then fails and is recorded as
  // a miss.
  std::filesystem::create_directories(out, ec);
  windowshots::Shooter shooter(out, (h + "/work").toStdString());

  std::map<std::string, bool> wanted;
  // With the groups app and grph asked for, app turns true once run and grph stays false, which
  // reports one unknown group and returns 1.
  for (int i = 2; i < argc; ++i) wanted[argv[i]] = false;
  const bool all = wanted.empty();
  int ran = 0;
  for (auto& [name, body] : windowshots::groups()) {
    if (!all && !wanted.count(name)) continue;
    if (!all) wanted[name] = true;
    body(shooter);
    ++ran;
  }
  platform::Strings::install(nullptr);
  std::fprintf(stderr, "windowshots: %d groups, %d files in %s\n", ran, shooter.written(),
               out.c_str());
  // Whatever was meant and not made fails the run, each named.
  int failures = 0;
  for (const auto& [name, found] : wanted) {
    if (found) continue;
    std::fprintf(stderr, "windowshots: no group %s\n", name.c_str());
    ++failures;
  }
  for (const std::string& miss : shooter.misses()) {
    std::fprintf(stderr, "windowshots: not made: %s\n", miss.c_str());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
