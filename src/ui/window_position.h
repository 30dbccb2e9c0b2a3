#ifndef BRENVO_UI_WINDOW_POSITION_H_
#define BRENVO_UI_WINDOW_POSITION_H_

// Where a top-level window opens: the placement rule of the settings layer, applied to a
// widget on the screens there are now.

#include <QMargins>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/window_placement.h"

class QRect;
class QSplitter;
class QWidget;

namespace brenvo::ui {

// The screens' areas free of panels, the primary screen first.
std::vector<ScreenRect> AvailableScreens();

// What the frame adds around the window's client area: the window's own once it is known;
// before that its owner's; else an estimate (a title bar above, nothing on the platforms
// that draw no frames).
QMargins FrameMargins(const QWidget& window);

// The outer rectangle of a window whose client area is `client`.
ScreenRect OuterRect(QWidget& window, const ScreenRect& client);

// Places a top-level window before it shows: at `saved` (its outer rectangle) when that lies
// on a screen there is now, else centred on its owner (the window of its parent) or on the
// primary screen, at its present size; never partly off the screen.
void PlaceWindow(QWidget& window, const std::optional<ScreenRect>& saved = std::nullopt);

// The outer rectangle the window has when it is neither maximised nor minimised.
QRect NormalFrameGeometry(const QWidget& window);

// Moves the handles of a splitter to the given positions from its top (or left), the first
// handle first; a negative position, or one that would leave a pane less than a few pixels,
// leaves the splitter as it is.
void SetSplitterTops(QSplitter& splitter, const std::vector<std::int64_t>& tops);

}  // namespace brenvo::ui

#endif  // BRENVO_UI_WINDOW_POSITION_H_
