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

WebSession& SessionOf(const ui::ProgramContext& context, std::unique_ptr<WebSession>& own) {
  if (context.web != nullptr) return *context.web;
  if (!own) own = std::make_unique<WebSession>();
  return *own;
}

WebServices ServicesOf(const ui::ProgramContext& context) {
  if (context.settings != nullptr) return ReadWebServices(*context.settings);
  SettingsStore defaults;
  return ReadWebServices(defaults);
}

QPushButton* HelpButton(std::string_view name, std::string_view caption, QString text,
                        QWidget* window) {
  QPushButton* button = ui::NamedButton(name, caption);
  QObject::connect(button, &QPushButton::clicked, window,
                   [window, text] { ui::Dialogs::Show(window, text); });
  return button;
}

}  // namespace brenvo::collect_ui
