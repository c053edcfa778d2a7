// What the backup files need of the window that shows a backup: the reader hands it a file
// that was read for viewing, and the writer asks it to give back the section it shows, so
// that an edit made there is in the file written next. The window implements it; the files
// build and test without any window.
#pragma once

#include <functional>
#include <optional>
#include <string>

class BackUpViewer {
public:
  virtual ~BackUpViewer() = default;

  // The file being shown (none: nothing shown); selects slot 1 and the first section.
  virtual void setFilePath(const std::optional<std::string>& path) = 0;
  // Shows the selected section of the backup image.
  virtual void loadData() = 0;
  // Hands the shown section back to the backup image.
  virtual void saveData() = 0;
};

// The open and save panels of the backup files. The window layer implements them; tests
// answer with chosen paths.
class BackUpFilePanels {
public:
  virtual ~BackUpFilePanels() = default;

  // Runs the open panel for one file of the given extensions. The panel accepts a file only
  // when isValidFilename answers true for its path. The chosen path, or none on cancel.
  virtual std::optional<std::string> runOpenPanel(
      const std::string& extension, const std::string& alternateExtension,
      const std::function<bool(const std::string&)>& isValidFilename) = 0;
  // Runs the save panel requiring the extension, proposing the name, with the option to hide
  // the extension. The chosen path, or none on cancel.
  virtual std::optional<std::string> runSavePanel(const std::string& requiredExtension,
                                                  const std::string& proposedName) = 0;
};
