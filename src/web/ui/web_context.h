#ifndef BRENVO_WEB_UI_WEB_CONTEXT_H_
#define BRENVO_WEB_UI_WEB_CONTEXT_H_

// What a window that fetches takes from the program around it: the program's web session
// and the service addresses of its settings.

#include <memory>

#include "ui/tool_window.h"
#include "web/web_services.h"
#include "web/web_session.h"

namespace brenvo::ui {

// The session of the program, else one the window keeps in `own` (a window without the main
// program, as in tests).
WebSession& SessionOf(const ProgramContext& context, std::unique_ptr<WebSession>& own);

// The service addresses of the settings ("网络服务"), their defaults when there are none.
WebServices ServicesOf(const ProgramContext& context);

}  // namespace brenvo::ui

#endif  // BRENVO_WEB_UI_WEB_CONTEXT_H_
