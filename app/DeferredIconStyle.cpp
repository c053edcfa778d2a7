/*
 * Hands out the two toolbar extension arrows as icons whose engine holds only the base style, the
 * picture wanted and the layout direction. The first call that needs the picture goes through
 * icon(), which asks the style once and keeps the answer for later calls. Other standard icons
 * pass straight to the proxied style.
 */
#include "app/DeferredIconStyle.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <optional>

namespace app {

namespace {

// Stands for the style's icon and asks the style for it at the first use.
class DeferredIconEngine : public QIconEngine {
public:
  DeferredIconEngine(QPointer<QStyle> style, QStyle::StandardPixmap which,
                     Qt::LayoutDirection direction)
      : _style(std::move(style)), _which(which), _direction(direction) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    // QIcon multiplies by the ratio itself: 32 by 32 at scale 2 is asked for as 16 by 16 at ratio
    // 2.
    return icon().pixmap(size / scale, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  bool isNull() override { return icon().isNull(); }
  QString key() const override { return QStringLiteral("DeferredIconEngine"); }
  QIconEngine* clone() const override {
    auto* copy = new DeferredIconEngine(_style, _which, _direction);
    // A picture already read goes along with the copy; otherwise the copy asks the style itself at
    // its first use.
    copy->_icon = _icon;
    return copy;
  }

private:
  const QIcon& icon() {
    if (!_icon) {
      // Filled before the style is asked, so a style that has gone leaves an empty icon and is not
      // looked for again.
      _icon.emplace();
      if (_style) {
        QStyleOption option;
        option.direction = _direction;
        *_icon = _style->standardIcon(_which, &option, nullptr);
      }
    }
    return *_icon;
  }

  QPointer<QStyle> _style;
  QStyle::StandardPixmap _which;
  Qt::LayoutDirection _direction;
  std::optional<QIcon> _icon;
};

}  // namespace

DeferredIconStyle::DeferredIconStyle(const QString& key) : QProxyStyle(key) {}

bool DeferredIconStyle::isDeferred(StandardPixmap standardIcon) {
  return standardIcon == SP_ToolBarHorizontalExtensionButton ||
         standardIcon == SP_ToolBarVerticalExtensionButton;
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const {
  if (!isDeferred(standardIcon)) return QProxyStyle::standardIcon(standardIcon, option, widget);
  // The arrow points the way the menus run, fixed now as the style would see it now.
  Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
  if (option) {
    direction = option->direction;
  } else if (widget) {
    direction = widget->layoutDirection();
  }
  // The engine gets the base style, not this one: asking this one would return another deferred
  // icon, without end. The QIcon owns the engine.
  return QIcon(new DeferredIconEngine(QPointer<QStyle>(baseStyle()), standardIcon, direction));
}

}  // namespace app
