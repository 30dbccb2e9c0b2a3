#include "workbench/concept_help_window.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>

#include "ui/tool_window.h"
#include "ui/widgets.h"
#include "workbench/concept_help.h"
#include "workbench/workbench_rules.h"

namespace brenvo {

ConceptHelpWindow::ConceptHelpWindow(QWidget* owner) : QWidget(owner, ui::OwnedWindowFlags()) {
  setObjectName(QStringLiteral("软件概念帮助列表"));
  setWindowTitle(QStringLiteral("软件概念帮助列表"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QHBoxLayout(this);
  auto* list = ui::Named(new QListWidget, "列表框");
  list->setFixedWidth(200);
  auto* text = ui::NamedTextBox("编辑框", "点击左边帮助列表，可显示对应帮助文本");
  text->setReadOnly(true);
  for (const HelpTopic& topic : ConceptHelpTopics()) list->addItem(ui::Q(topic.title));
  // Selection, not the current row: focus alone makes the first row current.
  connect(list, &QListWidget::itemSelectionChanged, this, [list, text] {
    const auto selected = list->selectedItems();
    if (selected.isEmpty()) return;
    const int row = list->row(selected.first());
    const auto& topics = ConceptHelpTopics();
    if (row < 0 || static_cast<std::size_t>(row) >= topics.size()) return;
    text->setPlainText(ui::Q(WithLf(topics[row].text)));
  });
  layout->addWidget(list);
  layout->addWidget(text, 1);
  resize(720, 420);
}

}  // namespace brenvo
