#ifndef BRENVO_REGEX_ASSISTANT_UI_EXTRACTION_MODEL_H_
#define BRENVO_REGEX_ASSISTANT_UI_EXTRACTION_MODEL_H_

#include <QAbstractTableModel>
#include <memory>

#include "regex_assistant/preview.h"

namespace brenvo::ui {

// The result list: "序号", "提取文本" and one "子文本 (j)" column per capture group, read
// from the preview on demand so that a text with a million matches fills at once.
class ExtractionModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetPreview(std::shared_ptr<const ExtractionPreview> preview);
  const ExtractionPreview* Preview() const { return preview_.get(); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const ExtractionPreview> preview_;
};

}  // namespace brenvo::ui

#endif  // BRENVO_REGEX_ASSISTANT_UI_EXTRACTION_MODEL_H_
