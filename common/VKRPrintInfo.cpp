/*
 * Turns a page setup into compact JSON and back. Writing stores enumerations by name from tables
 * that reading searches in the other direction, so the words in them are part of the stored
 * format. Reading passes the fields through small helpers that answer nullopt for a missing,
 * mistyped or out-of-range value, and the layout is built only once all fields have passed. The
 * caller therefore gets a complete setup or none, never one partly filled with defaults.
 */
#include "VKRPrintInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Field names and the names of enumerations in the serialised form; Qt's enumeration values
// are not stored, so that a later Qt cannot read them differently.
constexpr std::pair<QPageLayout::Unit, const char*> kUnits[] = {
    {QPageLayout::Millimeter, "millimeter"},
    {QPageLayout::Point, "point"},
    {QPageLayout::Inch, "inch"},
    {QPageLayout::Pica, "pica"},
    {QPageLayout::Didot, "didot"},
    {QPageLayout::Cicero, "cicero"}};
// The same words as in kUnits, but for QPageSize's separate unit type, in which a custom paper
// size is defined.
constexpr std::pair<QPageSize::Unit, const char*> kSizeUnits[] = {
    {QPageSize::Millimeter, "millimeter"},
    {QPageSize::Point, "point"},
    {QPageSize::Inch, "inch"},
    {QPageSize::Pica, "pica"},
    {QPageSize::Didot, "didot"},
    {QPageSize::Cicero, "cicero"}};
constexpr std::pair<QPageLayout::Orientation, const char*> kOrientations[] = {
    {QPageLayout::Portrait, "portrait"}, {QPageLayout::Landscape, "landscape"}};
constexpr std::pair<QPageLayout::Mode, const char*> kModes[] = {
    {QPageLayout::StandardMode, "standard"}, {QPageLayout::FullPageMode, "fullPage"}};
constexpr std::pair<VKRPrintInfo::Pagination, const char*> kPaginations[] = {
    {VKRPrintInfo::Pagination::Automatic, "automatic"},
    {VKRPrintInfo::Pagination::Fit, "fit"},
    {VKRPrintInfo::Pagination::Clip, "clip"}};

// A value without a table entry gives a null string, which is stored as an empty one and which
// valueOf finds in no table. An enumeration value that is to survive a round trip therefore needs
// its entry.
template <typename E, std::size_t N>
QString nameOf(const std::pair<E, const char*> (&table)[N], E value) {
  for (const auto& [v, name] : table)
    if (v == value) return QString::fromLatin1(name);
  return QString();
}

// The match is exact, case included: "fit" gives Pagination::Fit, "Fit" gives nothing.
template <typename E, std::size_t N>
std::optional<E> valueOf(const std::pair<E, const char*> (&table)[N], const QJsonValue& name) {
  if (!name.isString()) return std::nullopt;
  for (const auto& [v, n] : table)
    if (name.toString() == QLatin1String(n)) return v;
  return std::nullopt;
}

// The order is that of QMarginsF's constructor. marginsFromJson reads the numbers by position, so
// the two must change together.
QJsonArray marginsToJson(const QMarginsF& m) {
  return {m.left(), m.top(), m.right(), m.bottom()};
}

std::optional<QMarginsF> marginsFromJson(const QJsonValue& value) {
  // toArray gives an empty array for a value of another type, so converting before the type check
  // does no harm.
  const QJsonArray a = value.toArray();
  if (!value.isArray() || a.size() != 4) return std::nullopt;
  std::array<double, 4> m{};
  for (int i = 0; i < 4; ++i) {
    if (!a[i].isDouble()) return std::nullopt;
    m[i] = a[i].toDouble();
    // Zero is a valid margin, unlike the values that go through positiveNumber.
    if (!std::isfinite(m[i]) || m[i] < 0.0) return std::nullopt;
  }
  return QMarginsF(m[0], m[1], m[2], m[3]);
}

std::optional<double> positiveNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  if (!std::isfinite(d) || d <= 0.0) return std::nullopt;
  return d;
}

std::optional<int> pageNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  // JSON numbers arrive as doubles: 3.0 equals its floor and passes, 2.5 has the floor 2 and is
  // refused. The upper bound must be tested before the cast, because converting a double beyond
  // int's range is undefined behaviour.
  if (d != std::floor(d) || d < 0.0 || d > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(d);
}

// Standard sizes travel by their key ("A4", "Letter"), others by their size and name.
QJsonObject pageSizeToJson(const QPageSize& size) {
  QJsonObject paper;
  if (size.id() != QPageSize::Custom) {
    paper[QStringLiteral("key")] = size.key();
  } else {
    // The definition size is in the units the size was created with, so a paper of 100 x 150 mm is
    // stored with just these figures and not converted to points.
    const QSizeF s = size.definitionSize();
    paper[QStringLiteral("width")] = s.width();
    paper[QStringLiteral("height")] = s.height();
    paper[QStringLiteral("units")] = nameOf(kSizeUnits, size.definitionUnits());
    paper[QStringLiteral("name")] = size.name();
  }
  return paper;
}

std::optional<QPageSize> pageSizeFromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject paper = value.toObject();
  // The presence of a key decides the form: width, height, units and name are then not looked at,
  // and an unknown key is refused instead of falling back to them.
  if (paper.contains(QStringLiteral("key"))) {
    const QString key = paper.value(QStringLiteral("key")).toString();
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
      const auto pageId = static_cast<QPageSize::PageSizeId>(id);
      // Custom names no fixed size, so it cannot be restored from a key alone and is left out of
      // the search.
      if (pageId != QPageSize::Custom && QPageSize::key(pageId) == key) return QPageSize(pageId);
    }
    return std::nullopt;
  }
  const auto width = positiveNumber(paper.value(QStringLiteral("width")));
  const auto height = positiveNumber(paper.value(QStringLiteral("height")));
  const auto units = valueOf(kSizeUnits, paper.value(QStringLiteral("units")));
  const QJsonValue name = paper.value(QStringLiteral("name"));
  if (!width || !height || !units || !name.isString()) return std::nullopt;
  // ExactMatch keeps a size that is merely close to A4 as it was given; Qt's default fuzzy match
  // could turn it into A4.
  QPageSize size(QSizeF(*width, *height), *units, name.toString(), QPageSize::ExactMatch);
  if (!size.isValid()) return std::nullopt;
  return size;
}

// Only the US system selects Letter. QLocale has a separate value for the UK system, which gets A4
// like the metric one.
QPageSize defaultPageSize() {
  return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                              : QPageSize::A4);
}

}  // namespace

// The final argument makes the margins points. QMarginsF takes left, top, right, bottom, which is
// why the two constants alternate.
VKRPrintInfo::VKRPrintInfo()
    : pageLayout(defaultPageSize(), QPageLayout::Portrait,
                 QMarginsF(kDefaultSideMarginPoints, kDefaultTopBottomMarginPoints,
                           kDefaultSideMarginPoints, kDefaultTopBottomMarginPoints),
                 QPageLayout::Point) {}

// Built on the first call, which also fixes its default paper by the locale of that moment. The
// static keeps a reference of its own, so the object outlives its callers' pointers, and a change
// made through one is seen through the others.
std::shared_ptr<VKRPrintInfo> VKRPrintInfo::sharedPrintInfo() {
  static const std::shared_ptr<VKRPrintInfo> shared = std::make_shared<VKRPrintInfo>();
  return shared;
}

QByteArray VKRPrintInfo::serialize() const {
  QJsonObject o;
  // Reading compares this number for equality, so raising the constant makes data stored under the
  // earlier number unreadable.
  o[QStringLiteral("format")] = kSerialFormatVersion;
  o[QStringLiteral("paper")] = pageSizeToJson(pageLayout.pageSize());
  o[QStringLiteral("orientation")] = nameOf(kOrientations, pageLayout.orientation());
  o[QStringLiteral("units")] = nameOf(kUnits, pageLayout.units());
  // These are bare figures in the layout's units and have a meaning only together with "units"
  // above: a 1 may be a point or an inch.
  o[QStringLiteral("margins")] = marginsToJson(pageLayout.margins());
  o[QStringLiteral("minimumMargins")] = marginsToJson(pageLayout.minimumMargins());
  o[QStringLiteral("mode")] = nameOf(kModes, pageLayout.mode());
  o[QStringLiteral("scalingFactor")] = scalingFactor;
  o[QStringLiteral("horizontalPagination")] = nameOf(kPaginations, horizontalPagination);
  o[QStringLiteral("verticalPagination")] = nameOf(kPaginations, verticalPagination);
  o[QStringLiteral("horizontallyCentered")] = horizontallyCentered;
  o[QStringLiteral("verticallyCentered")] = verticallyCentered;
  o[QStringLiteral("printerName")] = printerName;
  o[QStringLiteral("allPages")] = allPages;
  o[QStringLiteral("firstPage")] = firstPage;
  o[QStringLiteral("lastPage")] = lastPage;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<VKRPrintInfo> VKRPrintInfo::deserialize(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject o = document.object();
  // An absent name gives an undefined value, which fails the type tests below just as a mistyped
  // one does.
  auto field = [&o](const char* name) { return o.value(QLatin1String(name)); };
  // A missing or non-numeric version becomes -1 here instead of toInt's usual 0.
  if (field("format").toInt(-1) != kSerialFormatVersion) return std::nullopt;

  const auto size = pageSizeFromJson(field("paper"));
  const auto orientation = valueOf(kOrientations, field("orientation"));
  const auto units = valueOf(kUnits, field("units"));
  const auto margins = marginsFromJson(field("margins"));
  const auto minimumMargins = marginsFromJson(field("minimumMargins"));
  const auto mode = valueOf(kModes, field("mode"));
  const auto scaling = positiveNumber(field("scalingFactor"));
  const auto horizontal = valueOf(kPaginations, field("horizontalPagination"));
  const auto vertical = valueOf(kPaginations, field("verticalPagination"));
  const auto first = pageNumber(field("firstPage"));
  const auto last = pageNumber(field("lastPage"));
  // The optionals are dereferenced without further tests below, so a new field has to join this
  // condition.
  if (!size || !orientation || !units || !margins || !minimumMargins || !mode || !scaling ||
      !horizontal || !vertical || !first || !last || !field("horizontallyCentered").isBool() ||
      !field("verticallyCentered").isBool() || !field("printerName").isString() ||
      !field("allPages").isBool())
    return std::nullopt;

  VKRPrintInfo info;
  info.pageLayout = QPageLayout(*size, *orientation, *margins, *units, *minimumMargins);
  info.pageLayout.setMode(*mode);
  // Margins that do not fit the paper are not taken in silence.
  const QRectF full = info.pageLayout.fullRect();
  // Qt raises margins below the minimum in standard mode, so comparing them with the stored ones
  // reveals a change. The full rectangle is in the layout's units and follows the orientation: on
  // paper 210 mm wide, side margins of 105 + 105 leave no width and are refused.
  if (!info.pageLayout.isValid() || info.pageLayout.margins() != *margins ||
      margins->left() + margins->right() >= full.width() ||
      margins->top() + margins->bottom() >= full.height())
    return std::nullopt;
  info.scalingFactor = *scaling;
  info.horizontalPagination = *horizontal;
  info.verticalPagination = *vertical;
  // The types were checked above, so toBool and toString cannot fall back to their defaults here.
  info.horizontallyCentered = field("horizontallyCentered").toBool();
  info.verticallyCentered = field("verticallyCentered").toBool();
  info.printerName = field("printerName").toString();
  info.allPages = field("allPages").toBool();
  info.firstPage = *first;
  info.lastPage = *last;
  return info;
}
