#ifndef BRENVO_COLLECTORS_UI_WINDOW_SUPPORT_H_
#define BRENVO_COLLECTORS_UI_WINDOW_SUPPORT_H_

// What the collectors' windows share: the program's web session (or a window's own when the
// program gives none), the service addresses, a call from a run's thread onto the window's
// thread, and the "?" buttons.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "ui/tool_window.h"
#include "web/ui/web_context.h"
#include "web/web_services.h"

class QPushButton;

namespace brenvo {

class WebSession;

namespace collect_ui {

// Runs `call` on `target`'s thread later; dropped when the target is gone by then.
void OnWindowThread(QObject* target, std::function<void()> call);

using ui::ServicesOf;
using ui::SessionOf;

// A button that shows `text` in a message box.
QPushButton* HelpButton(std::string_view name, std::string_view caption, QString text,
                        QWidget* window);

}  // namespace collect_ui
}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_UI_WINDOW_SUPPORT_H_
