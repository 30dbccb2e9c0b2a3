#include "ui/window_position.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QSplitter>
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

// Puts the window's frame where it was wanted once the window system has given it a frame.
// Before that, a window's frame is not known on most window systems: a position set then is
// taken for its client area on some (the window would open one title bar too high, every
// time its place is restored) and the size set then includes no frame.
class FrameCorrection : public QObject {
 public:
  static inline const QString kName = QStringLiteral("brenvo-frame-correction");

  FrameCorrection(QWidget& window, const ScreenRect& outer, const QMargins& used)
      : QObject(&window), window_(&window), outer_(outer), used_(used) {
    setObjectName(kName);
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        break;
      default:
        return false;
    }
    if (!window_->isVisible()) return false;
    const QMargins known = KnownMargins(*window_);
    if (known.isNull()) return false;  // no frame yet (or never, on some platforms)
    window_->removeEventFilter(this);
    deleteLater();
    if (window_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
      return false;
    const QRect wanted(static_cast<int>(outer_.left), static_cast<int>(outer_.top),
                       static_cast<int>(outer_.width), static_cast<int>(outer_.height));
    if (known == used_ && window_->frameGeometry() == wanted) return false;
    window_->move(wanted.topLeft());
    window_->resize(std::max(1, wanted.width() - known.left() - known.right()),
                    std::max(1, wanted.height() - known.top() - known.bottom()));
    return false;
  }

 private:
  QPointer<QWidget> window_;
  ScreenRect outer_;
  QMargins used_;
};

}  // namespace

QRect NormalFrameGeometry(const QWidget& window) {
  if (!(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return window.frameGeometry();
  const QRect normal = window.normalGeometry();
  if (!normal.isValid()) return window.frameGeometry();
  const QMargins margins = KnownMargins(window);
  return normal.marginsAdded(margins);
}

void SetSplitterTops(QSplitter& splitter, const std::vector<std::int64_t>& tops) {
  constexpr std::int64_t kLeast = 20;
  if (static_cast<int>(tops.size()) != splitter.count() - 1) return;
  QList<int> sizes;
  std::int64_t previous_end = 0;
  for (const std::int64_t top : tops) {
    if (top - previous_end < kLeast) return;
    sizes << static_cast<int>(top - previous_end);
    previous_end = top + splitter.handleWidth();
  }
  const QList<int> now = splitter.sizes();
  std::int64_t total = splitter.handleWidth() * static_cast<std::int64_t>(tops.size());
  for (const int size : now) total += size;
  // Before the splitter has a size, the last pane takes what its layout gives it later.
  const std::int64_t last = total > previous_end ? total - previous_end : kLeast * 4;
  if (last < kLeast) return;
  sizes << static_cast<int>(last);
  splitter.setSizes(sizes);
}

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
  // Until the window has shown with its frame, the margins above are a guess.
  if (KnownMargins(window).isNull() || !window.isVisible()) {
    for (QObject* earlier :
         window.findChildren<QObject*>(FrameCorrection::kName, Qt::FindDirectChildrenOnly)) {
      window.removeEventFilter(earlier);
      delete earlier;
    }
    new FrameCorrection(window, outer, margins);
  }
}

}  // namespace brenvo::ui
