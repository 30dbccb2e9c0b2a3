#include "workbench/concept_help_window.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>

#include "workbench/concept_help.h"
#include "workbench/workbench_rules.h"

namespace brenvo {

ConceptHelpWindow::ConceptHelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("软件概念帮助列表"));
  setWindowTitle(QStringLiteral("软件概念帮助列表"));
  auto* layout = new QHBoxLayout(this);
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("列表框"));
  list->setFixedWidth(200);
  auto* text = new QPlainTextEdit(QStringLiteral("点击左边帮助列表，可显示对应帮助文本"));
  text->setObjectName(QStringLiteral("编辑框"));
  text->setReadOnly(true);
  for (const HelpTopic& topic : ConceptHelpTopics()) {
    list->addItem(QString::fromUtf8(topic.title.data(), static_cast<qsizetype>(topic.title.size())));
  }
  // Selection, not the current row: focus alone makes the first row current.
  connect(list, &QListWidget::itemSelectionChanged, this, [list, text] {
    const auto selected = list->selectedItems();
    if (selected.isEmpty()) return;
    const int row = list->row(selected.first());
    const auto& topics = ConceptHelpTopics();
    if (row < 0 || static_cast<std::size_t>(row) >= topics.size()) return;
    text->setPlainText(QString::fromStdString(WithLf(topics[row].text)));
  });
  layout->addWidget(list);
  layout->addWidget(text, 1);
  resize(720, 420);
}

}  // namespace brenvo
