// The progress sheet of the meter flows ("ReadToExpmeterSheet"), of the main window's and of
// the settings editor's alike: the pictures of where the data comes from and where it goes,
// one text line, and two pages: 0 the progress bar while the meter works, 1 the result with a
// close button. Begun as a sheet on its window; closing the result page ends it with 1.
#pragma once

#include <QDialog>
#include <QImage>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace Ui {
class ReadToExpmeterSheet;
}

namespace app {

class ReadToExpmeterSheet : public QDialog {
  Q_OBJECT

public:
  static constexpr int kProgressPage = 0;
  static constexpr int kResultPage = 1;
  // The code its close button ends the result page with.
  static constexpr int kClosedCode = 1;

  explicit ReadToExpmeterSheet(QWidget* parent = nullptr);
  ~ReadToExpmeterSheet() override;

  // The progress page: the data goes from the first picture's side to the second's; the text
  // of the message ID, the bar at 0.
  void showProgress(const QImage& from, const QImage& to, const char* textID);
  // The result page: the bar stopped, the text line replaced by the message ID's text.
  void showResult(const char* textID);

  QProgressBar* indicator() const;
  QLabel* textLine() const;
  QPushButton* closeButton() const;
  QStackedWidget* pages() const;

  // Esc and the close box end the sheet only on the result page, never under a running write.

private:
  std::unique_ptr<Ui::ReadToExpmeterSheet> _ui;
};

}  // namespace app
