// The backup viewer: the profile values of a backup file or a factory reset file, one slot
// section at a time, with a preview and a print of the section as the value table page.
//
// A window of the main program rather than of the meter layer: the meter layer is plain C++
// that the files and the tests use without any window, and the print pages it needs live in
// the views, which themselves build on the meter layer. The backup files reach the viewer
// through its BackUpViewer interface only.
#pragma once

#include "meter/BackUpViewer.h"
#include "meter/mediaData.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class PrintPreviewWindowController;
namespace Ui {
class BackUpCheckWindow;
}
namespace views {
class PrintDialogs;
}

namespace app {

class BackUpDataSource : public QObject, public BackUpViewer {
public:
  BackUpDataSource(mediaData& backUp, QWidget* parent = nullptr);
  ~BackUpDataSource() override;

  // The viewer's window, made when it is first needed (most runs never view a backup).
  QDialog* window() const;
  // Whether the window has been made yet (a window not made is not shown).
  bool hasWindow() const { return _backUpWindow != nullptr; }

  // --- what the backup files call ---
  void setFilePath(const std::optional<std::string>& path) override;
  void loadData() override;
  void saveData() override;

  // --- the shown section ---
  std::optional<mediaData::ISOValueList> getViewData() const;
  void setViewData(const mediaData::ISOValueList& list);
  void setUpData(const mediaData::ISOValueList& list);
  void setTargetCameraNo(int slot) { _targetCameraNo = slot; }
  int getTargetCameraNo() const { return _targetCameraNo; }
  void setTargetLightType(int type) { _targetLightType = type; }
  int getTargetLightType() const { return _targetLightType; }
  void updateTargetSettings();
  void updateTargetCamera();
  // The value table's page of the shown section: 1 incident/continuous, 2 reflected/
  // continuous, 3 incident/flash, 4 reflected/flash.
  int currentTablePage() const;
  std::optional<std::vector<std::string>> getISODataArray() const;
  const std::optional<std::string>& filePath() const { return _filePath; }

  // The text of a cell: the column's identifier ("ISO", "Center", "CPM", "DRM", "DRP", "CPP")
  // picks the block's value; CPM and CPP add their partner, in the user's locale.
  static QString cellText(const mediaData::ISOValueBlock& block, const QString& column);
  static const char* const kColumnIdentifiers[6];

  // --- actions ---
  void returnToMain();
  void pageSetUp();
  void printPreview();
  bool printBackUp();
  // Shows the window and returns when it has been closed.
  void runModal();

  // The print and page set-up dialogs (the desktop's by default; tests print to PDF).
  void setPrintDialogs(views::PrintDialogs* dialogs) { _printDialogs = dialogs; }
  PrintPreviewWindowController* printPreviewWindowController() const {
    return _printPreviewWindowController.get();
  }

private:
  // A slot and a section of the image are chosen.
  bool targetIsValid() const;
  void fillTablePage();
  void reloadTable();
  // The window's widgets, the window made first if it is not yet; it shows the viewer's
  // state from then on.
  Ui::BackUpCheckWindow& ui() const;
  void makeWindow() const;

  mediaData& _mediaData;
  QPointer<QWidget> _parent;
  // Owned by its parent window when it has one.
  mutable QPointer<QDialog> _backUpWindow;
  mutable std::unique_ptr<Ui::BackUpCheckWindow> _ui;
  // The section has been read: it may be previewed and printed.
  bool _printable = false;
  int _targetCameraNo = 0;
  int _targetLightType = 0;
  mediaData::ISOValueList _dataList;
  std::optional<std::string> _filePath;
  std::unique_ptr<PrintPreviewWindowController> _printPreviewWindowController;
  views::PrintDialogs* _printDialogs = nullptr;
};

}  // namespace app
