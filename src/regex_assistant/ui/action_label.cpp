#include "regex_assistant/ui/action_label.h"

#include <QMouseEvent>

namespace brenvo::ui {

ActionLabel::ActionLabel(const QString& caption, const QString& object_name, QWidget* parent)
    : QLabel(caption, parent) {
  setObjectName(object_name);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(
      QStringLiteral("QLabel { color: #1a4fb4; } QLabel:hover { text-decoration: underline; }"));
}

void ActionLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint()))
    emit Clicked(event->button(), event->modifiers());
  QLabel::mouseReleaseEvent(event);
}

}  // namespace brenvo::ui
