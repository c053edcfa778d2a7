/*
 * Paints a legend of coloured blocks with titles and values over them, all sized from the widget's
 * present width and height. The constructor loads the titles and decides once whether letters are
 * set tight, and the setters only store values. paintEvent then walks the Text enum, taking the
 * font from fontFor, the place from textRect and the words from text(). The blocks are painted
 * with y growing upward and the texts in the widget's own coordinates, so each text rect is
 * converted before use.
 */
#include "views/DeltaEvIndicationView.h"

#include "views/ViewSupport.h"

#include "platform/Strings.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Letter spacing in pixels, negative to draw the letters closer together; applied only when
// _kerned is set.
constexpr qreal kTitleKerning = -1.0;
constexpr qreal kValueKerning = -0.5;

QString localized(const char* id) {
  return QString::fromStdString(platform::localizedString(id));
}

// A minus zero is no value below the centre: CPM and DRM show it unsigned.
std::optional<QString> withoutMinusZero(std::optional<QString> value) {
  // Only these exact spellings match: "-0.00EV" would pass unchanged. An absent value equals
  // neither and stays absent.
  if (value == QStringLiteral("-0.0EV")) return QStringLiteral("0.0EV");
  if (value == QStringLiteral("-0,0EV")) return QStringLiteral("0,0EV");
  return value;
}

// Besides the choice of font, this decides in paintEvent which texts are drawn without needing a
// value.
bool isTitle(DeltaEvIndicationView::Text text) {
  using T = DeltaEvIndicationView::Text;
  switch (text) {
    case T::CPMTitle:
    case T::DRMTitle:
    case T::DRPTitle:
    case T::CPPTitle:
    case T::DRTitle:
    case T::CRTitle:
      return true;
    default:
      return false;
  }
}

// Lays the text out from the rect's top-left corner, breaking lines at word boundaries (or
// inside a word too long for the width) and showing what fits in the rect.
void drawTextInRect(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  // Saved and restored so that this clip does not also cut the next text.
  painter.save();
  painter.setClipRect(rect);
  layout.draw(&painter, rect.topLeft());
  painter.restore();
}

}  // namespace

DeltaEvIndicationView::DeltaEvIndicationView(QWidget* parent)
    : QWidget(parent),
      _cpmTitle(localized("00122")),
      _drmTitle(localized("00121")),
      _drpTitle(localized("00119")),
      _cppTitle(localized("00118")),
      _drTitle(localized("00140")),
      _crTitle(localized("00139")) {
  // The strings tables whose titles are set tight (English and German) say so by their
  // language code.
  const QString language = localized("00000");
  _kerned = language == QStringLiteral("ENG") || language == QStringLiteral("GER");
}

void DeltaEvIndicationView::setCPMValueString(std::optional<QString> v) {
  _cpmValue = withoutMinusZero(std::move(v));
}
void DeltaEvIndicationView::setDRMValueString(std::optional<QString> v) {
  _drmValue = withoutMinusZero(std::move(v));
}
void DeltaEvIndicationView::setDRPValueString(std::optional<QString> v) {
  _drpValue = std::move(v);
}
void DeltaEvIndicationView::setCPPValueStirng(std::optional<QString> v) {
  _cppValue = std::move(v);
}
void DeltaEvIndicationView::setDRValueString(std::optional<QString> v) {
  _drValue = std::move(v);
}
void DeltaEvIndicationView::setCRValueString(std::optional<QString> v) {
  _crValue = std::move(v);
}

QColor DeltaEvIndicationView::green() {
  return QColor::fromRgbF(122 / 255.0f, 1, 122 / 255.0f);
}
QColor DeltaEvIndicationView::yellow() {
  return QColor::fromRgbF(1, 1, 122 / 255.0f);
}
QColor DeltaEvIndicationView::red() {
  return QColor::fromRgbF(1, 122 / 255.0f, 122 / 255.0f);
}
QColor DeltaEvIndicationView::blue() {
  return QColor::fromRgbF(149 / 255.0f, 175 / 255.0f, 1);
}

QFont DeltaEvIndicationView::legendFont(qreal kerning) const {
  QFont font = QApplication::font();
  // The division is in whole numbers: a height of 100 gives 12 + 1 = 13 pixels. The added 1 keeps
  // the size above zero, as setPixelSize requires, even for a view of no height.
  font.setPixelSize(static_cast<int>(std::trunc(height())) / 8 + 1);
  if (_kerned) font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
  return font;
}

// The DR and CR titles are set with the value attributes.
QFont DeltaEvIndicationView::fontFor(Text t) const {
  return isTitle(t) && t != Text::DRTitle && t != Text::CRTitle ? titleFont() : valueFont();
}

QFont DeltaEvIndicationView::titleFont() const {
  return legendFont(kTitleKerning);
}
QFont DeltaEvIndicationView::valueFont() const {
  return legendFont(kValueKerning);
}

const std::optional<QString>& DeltaEvIndicationView::valueOf(Text text) const {
  // Static because the function returns a reference, which must outlive the call. Titles get this
  // empty value too, so callers test isTitle first.
  static const std::optional<QString> none;
  switch (text) {
    case Text::CPMValue:
      return _cpmValue;
    case Text::DRMValue:
      return _drmValue;
    case Text::DRPValue:
      return _drpValue;
    case Text::CPPValue:
      return _cppValue;
    case Text::DRValue:
      return _drValue;
    case Text::CRValue:
      return _crValue;
    default:
      return none;
  }
}

QString DeltaEvIndicationView::text(Text t) const {
  switch (t) {
    case Text::CPMTitle:
      return _cpmTitle;
    case Text::DRMTitle:
      return _drmTitle;
    case Text::DRPTitle:
      return _drpTitle;
    case Text::CPPTitle:
      return _cppTitle;
    case Text::DRTitle:
      return _drTitle;
    case Text::CRTitle:
      return _crTitle;
    default:
      // An absent value becomes an empty string, so textRect can measure it without a special
      // case.
      return valueOf(t).value_or(QString());
  }
}

QRectF DeltaEvIndicationView::textRect(Text t) const {
  // The view is a grid of 4 by 4 cells. A title is right-aligned by starting its rect at the
  // value's left edge less the text's width: at width 400 a CPM title 30 wide starts at 68 - 30 -
  // 2 = 36 and ends 2 short of its value at 68. The DRP title ends exactly where its value starts.
  // The rects' widths only set where lines wrap and clip.
  const float cw = static_cast<float>(width()) / 4, ch = static_cast<float>(height()) / 4;
  const QFont font = fontFor(t);
  const qreal tw = QFontMetricsF(font).horizontalAdvance(text(t));
  switch (t) {
    case Text::CPMTitle:
      return {0.68 * cw - tw - 2, 2.5 * ch, 0.68 * cw, ch};
    case Text::CPMValue:
      return {0.68 * cw, 2.5 * ch, 0.32 * cw, ch};
    case Text::DRMTitle:
      return {1.68 * cw - tw - 2, 2.8 * ch, 0.68 * cw, ch};
    case Text::DRMValue:
      return {1.68 * cw, 2.8 * ch, 0.32 * cw, ch};
    case Text::DRPTitle:
      return {2.68 * cw - tw, 2.8 * ch, 0.68 * cw, ch};
    case Text::DRPValue:
      return {2.68 * cw, 2.8 * ch, 0.32 * cw, ch};
    case Text::CPPTitle:
      return {3.68 * cw - tw - 2, 2.5 * ch, 0.68 * cw, ch};
    case Text::CPPValue:
      return {3.68 * cw, 2.5 * ch, 0.32 * cw, ch};
    case Text::DRTitle:
      // DR and CR titles end just left of the view's middle and their values start just right of
      // it: at width 400, 198 and 205.
      return {2 * cw - tw - 2, ch, cw, ch};
    case Text::DRValue:
      return {2.05 * cw, ch, 0.32 * cw, ch};
    case Text::CRTitle:
      return {2 * cw - tw - 2, 0, cw, ch};
    case Text::CRValue:
      return {2.05 * cw, 0, 0.32 * cw, ch};
  }
  // Reached only by a number outside the enum.
  return {};
}

void DeltaEvIndicationView::paintEvent(QPaintEvent*) {
  const float w = width(), h = height();
  const float cw = w / 4, ch = h / 4;
  QPainter painter(this);
  views::unflip(painter, h);
  // Order matters, as later blocks cover earlier ones. At 400 by 200, with y upward, blue fills 0
  // to 100 and red 100 to 200; green then covers x 100 to 300 from y 135 up, yellow the same
  // columns from 50 to 100, and the narrow strip x 198 to 202 from 100 up, over the green.
  painter.fillRect(QRectF(0, 0, w, h / 2), blue());
  painter.fillRect(QRectF(0, h / 2, w, h / 2), red());
  painter.fillRect(QRectF(cw, 2.7 * ch, 2 * cw, 1.3 * ch), green());
  painter.fillRect(QRectF(cw, ch, 2 * cw, ch), yellow());
  painter.fillRect(QRectF(1.98 * cw, 2 * ch, 0.04 * cw, 2 * ch), yellow());

  // Turned on only after the fills, so block edges at fractional positions are not blended.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Texts are laid out upright, in the widget's own coordinates.
  painter.resetTransform();
  painter.setPen(Qt::black);
  // Relies on the enum counting from 0 without gaps and on CRValue staying last; a text added
  // after it would not be drawn.
  for (int i = 0; i <= static_cast<int>(Text::CRValue); ++i) {
    const Text t = static_cast<Text>(i);
    if (!isTitle(t) && !valueOf(t)) continue;
    drawTextInRect(painter, views::fromUnflipped(textRect(t), h), fontFor(t), text(t));
  }
}
