#include "ui/window_position.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace brenvo::ui {
namespace {

ScreenRect Rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Margins the window system has put around the window; none before it has.
QMargins KnownMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

const QWidget* Owner(const QWidget& window) {
  const QWidget* parent = window.parentWidget();
  return parent ? parent->window() : nullptr;
}

}  // namespace

std::vector<ScreenRect> AvailableScreens() {
  std::vector<ScreenRect> screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens.push_back(Rect(primary->availableGeometry()));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) screens.push_back(Rect(screen->availableGeometry()));
  }
  return screens;
}

QMargins FrameMargins(const QWidget& window) {
  if (const QMargins own = KnownMargins(window); !own.isNull()) return own;
  // Some window systems know the frame as soon as the window exists; others once it shows.
  if (const QWindow* handle = window.windowHandle()) {
    if (const QMargins frame = handle->frameMargins(); !frame.isNull()) return frame;
  }
  if (const QWidget* owner = Owner(window); owner && owner->isVisible()) {
    if (const QMargins owners = KnownMargins(*owner); !owners.isNull()) return owners;
  }
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return {};
  return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 0, 0};
}

ScreenRect OuterRect(QWidget& window, const ScreenRect& client) {
  window.winId();  // the window exists, so that its frame may be known
  const QMargins margins = FrameMargins(window);
  return {client.left - margins.left(), client.top - margins.top(),
          client.width + margins.left() + margins.right(),
          client.height + margins.top() + margins.bottom()};
}

void PlaceWindow(QWidget& window, const std::optional<ScreenRect>& saved) {
  window.winId();  // the window exists, so that its frame may be known
  const QMargins margins = FrameMargins(window);
  // A window never becomes smaller than its minimum, whatever was saved.
  // (Its layout sets that minimum when it first shows.)
  const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
  const QSize client =
      (window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint()).expandedTo(least);
  std::optional<ScreenRect> wanted = saved;
  if (wanted) {
    wanted->width =
        std::max<std::int64_t>(wanted->width, least.width() + margins.left() + margins.right());
    wanted->height =
        std::max<std::int64_t>(wanted->height, least.height() + margins.top() + margins.bottom());
  }
  std::optional<ScreenRect> owner;
  if (const QWidget* owner_window = Owner(window); owner_window && owner_window->isVisible()) {
    owner = Rect(owner_window->frameGeometry());
  }
  const ScreenRect outer = ChooseWindowRect(
      wanted, client.width() + margins.left() + margins.right(),
      client.height() + margins.top() + margins.bottom(), AvailableScreens(), owner);
  // A window's position is that of its frame; its size that of its client area.
  window.move(static_cast<int>(outer.left), static_cast<int>(outer.top));
  window.resize(std::max(1, static_cast<int>(outer.width) - margins.left() - margins.right()),
                std::max(1, static_cast<int>(outer.height) - margins.top() - margins.bottom()));
}

}  // namespace brenvo::ui
