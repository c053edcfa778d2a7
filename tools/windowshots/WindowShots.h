// Window pictures for looking at: every window, sheet and printed page of the three programs
// with sample content, written as one PNG each (and a PDF for printed pages) into a folder.
//
// Each area adds its pictures in a file of its own, shots_<area>.cpp, with
//
//   WINDOWSHOTS(graph) {
//     auto* view = new ProfileGraph(...);   // sample content made by our own code
//     shots.grab(view, "ProfileGraph");
//   }
//
// The files are compiled into the program itself, so a group registers by being linked.
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace windowshots {

class Shooter {
public:
  Shooter(std::filesystem::path outFolder, std::filesystem::path workFolder);

  // Shows the widget (a top-level window or sheet), lets it lay out and paint, and writes
  // <name>.png; answers the path written. The widget is closed and deleted afterwards unless
  // keep is set.
  std::filesystem::path grab(QWidget* widget, const QString& name, bool keep = false);
  // Where a printed page is written as <name>.pdf (the group prints into it itself).
  std::filesystem::path pdfPath(const QString& name) const;
  // A scratch folder for sample content (profiles, photographs, backup files); it lies
  // inside the temporary home the program runs under and is removed at the end.
  const std::filesystem::path& workFolder() const { return _work; }
  const std::filesystem::path& outFolder() const { return _out; }
  // Records a file the group wrote itself (a PDF), so it is listed with the pictures.
  void wrote(const std::filesystem::path& file);
  int written() const { return _written; }
  // Records a picture or page the group meant to make and could not, with the reason; the
  // program then ends with a failure naming each.
  void missed(const QString& name, const std::string& reason);
  const std::vector<std::string>& misses() const { return _misses; }

private:
  std::filesystem::path _out;
  std::filesystem::path _work;
  int _written = 0;
  std::vector<std::string> _misses;
};

using ShotGroup = std::function<void(Shooter&)>;

struct Registration {
  Registration(const char* group, ShotGroup body);
};

}  // namespace windowshots

#define WINDOWSHOTS_CONCAT2(a, b) a##b
#define WINDOWSHOTS_CONCAT(a, b) WINDOWSHOTS_CONCAT2(a, b)
#define WINDOWSHOTS(group)                                                            \
  static void WINDOWSHOTS_CONCAT(windowshots_, group)(windowshots::Shooter & shots);  \
  static const windowshots::Registration WINDOWSHOTS_CONCAT(windowshots_reg_, group)( \
      #group, &WINDOWSHOTS_CONCAT(windowshots_, group));                              \
  static void WINDOWSHOTS_CONCAT(windowshots_, group)(windowshots::Shooter & shots)
