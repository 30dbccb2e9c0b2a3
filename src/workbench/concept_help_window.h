#ifndef BRENVO_WORKBENCH_CONCEPT_HELP_WINDOW_H_
#define BRENVO_WORKBENCH_CONCEPT_HELP_WINDOW_H_
// "软件概念帮助列表": topic titles on the left, the chosen topic's text on the right. It
// remembers nothing; it goes when it is closed.
#include <QWidget>

namespace brenvo {

class ConceptHelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ConceptHelpWindow(QWidget* owner);
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_CONCEPT_HELP_WINDOW_H_
