#include "regex_assistant/ui/extraction_model.h"

#include "ui/widgets.h"

namespace brenvo::ui {

void ExtractionModel::SetPreview(std::shared_ptr<const ExtractionPreview> preview) {
  beginResetModel();
  preview_ = std::move(preview);
  endResetModel();
}

int ExtractionModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !preview_) return 0;
  return static_cast<int>(preview_->RowCount());
}

int ExtractionModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Before the first run the list shows its three initial columns.
  if (!preview_) return 3;
  return 2 + preview_->GroupCount();
}

QVariant ExtractionModel::data(const QModelIndex& index, int role) const {
  if (!preview_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
    return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (row >= preview_->RowCount()) return {};
  switch (index.column()) {
    case 0:
      return static_cast<qulonglong>(row + 1);
    case 1:
      return Q(preview_->MatchText(row));
    default:
      return Q(preview_->GroupText(row, index.column() - 1));
  }
}

QVariant ExtractionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == 0) return QStringLiteral("序号");
  if (section == 1) return QStringLiteral("提取文本");
  if (!preview_) return QStringLiteral("子文本");
  return Q(GroupColumnTitle(section - 1));
}

}  // namespace brenvo::ui
