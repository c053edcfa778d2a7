// The application's style with the menu bar's overflow icons read only when first drawn.
//
// A menu bar asks for the "more items" arrow when it is made. The style reads that picture
// from a file whose format is found by probing every image-format plug-in, which loads all of
// them; the arrow is shown only when the menus do not fit, so the read waits until then.
#pragma once

#include <QProxyStyle>

namespace app {

class DeferredIconStyle : public QProxyStyle {
  Q_OBJECT

public:
  // Wraps a new instance of the style named by key (the application's own by default).
  explicit DeferredIconStyle(const QString& key);

  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;

  // Whether a standard icon is handed out unread.
  static bool isDeferred(StandardPixmap standardIcon);
};

}  // namespace app
