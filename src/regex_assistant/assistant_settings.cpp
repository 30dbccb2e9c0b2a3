#include "regex_assistant/assistant_settings.h"

namespace brenvo {

WindowRestore WindowRestoreFor(std::int64_t stored_state) {
  if (stored_state == static_cast<std::int64_t>(AssistantWindowState::kMinimised)) {
    return WindowRestore::kKeep;
  }
  if (stored_state == static_cast<std::int64_t>(AssistantWindowState::kMaximised)) {
    return WindowRestore::kMaximise;
  }
  return WindowRestore::kRectangle;
}

}  // namespace brenvo
