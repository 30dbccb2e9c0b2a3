/*
 * Two helpers for collector windows: posting a call onto a window's thread, and making a button
 * that opens a message box.
 */
#include "collectors/ui/window_support.h"

#include <QPushButton>

#include "settings/settings_store.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "web/web_session.h"

namespace brenvo::collect_ui {

void OnWindowThread(QObject* target, std::function<void()> call) {
  QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
}

QPushButton* HelpButton(std::string_view name, std::string_view caption, QString text,
                        QWidget* window) {
  QPushButton* button = ui::NamedButton(name, caption);
  // Passing window as the context object ends the connection when the window is destroyed.
  QObject::connect(button, &QPushButton::clicked, window,
                   [window, text] { ui::Dialogs::Show(window, text); });
  return button;
}

}  // namespace brenvo::collect_ui
