/*
 * Gives fetching windows the program's web session and service addresses, falling back to a
 * session made once in the caller's own pointer and to a default SettingsStore.
 */
#include "web/ui/web_context.h"

#include "settings/settings_store.h"

namespace brenvo::ui {

WebSession& SessionOf(const ProgramContext& context, std::unique_ptr<WebSession>& own) {
  if (context.web != nullptr) return *context.web;
  if (!own) own = std::make_unique<WebSession>();
  return *own;
}

WebServices ServicesOf(const ProgramContext& context) {
  if (context.settings != nullptr) return ReadWebServices(*context.settings);
  SettingsStore defaults;
  return ReadWebServices(defaults);
}

}  // namespace brenvo::ui
