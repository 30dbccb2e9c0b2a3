#ifndef BRENVO_REGEX_ASSISTANT_UI_ACTION_LABEL_H_
#define BRENVO_REGEX_ASSISTANT_UI_ACTION_LABEL_H_

#include <QLabel>

namespace brenvo::ui {

// A caption that acts like a link: "清空", "粘贴", "复制", "批处理..". It reports which
// button released it and the keys held, since the batch labels do different things for a
// left click, a Ctrl+click and a right click.
class ActionLabel : public QLabel {
  Q_OBJECT
 public:
  ActionLabel(const QString& caption, const QString& object_name, QWidget* parent = nullptr);

 signals:
  void Clicked(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace brenvo::ui

#endif  // BRENVO_REGEX_ASSISTANT_UI_ACTION_LABEL_H_
