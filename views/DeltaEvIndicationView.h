// The delta-EV legend beside a profile graph or slider: coloured blocks carrying the titles and
// value texts of CPM, DRM, DRP and CPP, and below them the dynamic range (DR) and the clipping
// range (CR). The owner formats every value text; the view only lays them out. No setter
// redraws: the owner asks for a redraw after setting the texts.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class DeltaEvIndicationView : public QWidget {
public:
  explicit DeltaEvIndicationView(QWidget* parent = nullptr);

  // A value text, or none to show the title alone. CPM and DRM show "-0.0EV" as "0.0EV" (and
  // "-0,0EV" as "0,0EV"); the others keep their text as given.
  void setCPMValueString(std::optional<QString> value);
  void setDRMValueString(std::optional<QString> value);
  void setDRPValueString(std::optional<QString> value);
  void setCPPValueStirng(std::optional<QString> value);
  void setDRValueString(std::optional<QString> value);
  void setCRValueString(std::optional<QString> value);

  const std::optional<QString>& cpmValue() const { return _cpmValue; }
  const std::optional<QString>& drmValue() const { return _drmValue; }
  const std::optional<QString>& drpValue() const { return _drpValue; }
  const std::optional<QString>& cppValue() const { return _cppValue; }
  const std::optional<QString>& drValue() const { return _drValue; }
  const std::optional<QString>& crValue() const { return _crValue; }

  // The texts' font for the view's present height (the system font, trunc(h)/8 + 1 pixels),
  // and the two attribute sets: titles and values differ only in their kerning.
  QFont titleFont() const;
  QFont valueFont() const;
  // Where each text is laid out for the present size, in unflipped view coordinates.
  enum class Text {
    CPMTitle,
    CPMValue,
    DRMTitle,
    DRMValue,
    DRPTitle,
    DRPValue,
    CPPTitle,
    CPPValue,
    DRTitle,
    DRValue,
    CRTitle,
    CRValue
  };
  QRectF textRect(Text text) const;
  QString text(Text text) const;

  static QColor green();
  static QColor yellow();
  static QColor red();
  static QColor blue();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QFont legendFont(qreal kerning) const;
  QFont fontFor(Text text) const;
  const std::optional<QString>& valueOf(Text text) const;

  QString _cpmTitle, _drmTitle, _drpTitle, _cppTitle, _drTitle, _crTitle;
  std::optional<QString> _cpmValue, _drmValue, _drpValue, _cppValue, _drValue, _crValue;
  bool _kerned = false;
};
