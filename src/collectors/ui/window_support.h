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
#include "web/web_services.h"

class QPushButton;

namespace brenvo {

class WebSession;

namespace collect_ui {

// Runs `call` on `target`'s thread later; dropped when the target is gone by then.
void OnWindowThread(QObject* target, std::function<void()> call);

// The session of the program, else one the window keeps in `own`.
WebSession& SessionOf(const ui::ProgramContext& context, std::unique_ptr<WebSession>& own);

// The service addresses of the settings ("网络服务"), their defaults when there are none.
WebServices ServicesOf(const ui::ProgramContext& context);

// A button that shows `text` in a message box.
QPushButton* HelpButton(std::string_view name, std::string_view caption, QString text,
                        QWidget* window);

}  // namespace collect_ui
}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_UI_WINDOW_SUPPORT_H_
