#ifndef BRENVO_WORKBENCH_ELEMENT_SETTINGS_TABS_H_
#define BRENVO_WORKBENCH_ELEMENT_SETTINGS_TABS_H_
// The element settings tab control "选择夹元素": one tab per element kind (the tab index is
// the kind), each with the controls of that kind's settings. It turns a stored settings list
// into control states and the controls back into a settings list.
#include <QTabWidget>

#include "composition/element.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace brenvo {

class ElementSettingsTabs : public QTabWidget {
  Q_OBJECT

 public:
  explicit ElementSettingsTabs(QWidget* parent = nullptr);

  // Shows the kind's tab and sets its controls from the stored settings. Emits no
  // SettingsEdited.
  void Fill(ElementKind kind, const ElementSettings& settings);
  ElementKind Kind() const { return ElementKindFromNumber(currentIndex()); }
  // The settings of the tab that shows, as the controls hold them.
  ElementSettings Settings() const;
  std::string SettingsText() const { return FormatSettings(Settings()); }
  bool IsFilling() const { return filling_; }

  // "不显示元素内容", on the content-block tab.
  QCheckBox* HideContentBox() const { return hide_content_; }

  // The drawn lengths and values of a preview read the controls as they stand.
  static QString KindText(ElementKind kind);

 signals:
  // A control of a generated kind's tab changed by the user.
  void SettingsEdited();

 private:
  QWidget* BuildContentBlocksTab();
  QWidget* BuildRandomHanziTab();
  QWidget* BuildRandomAlnumTab();
  QWidget* BuildRandomNumberTab();
  QWidget* BuildDateTimeTab();
  void WatchForEdits();

  bool filling_ = false;

  // Content blocks.
  QPlainTextEdit* block_separator_ = nullptr;
  QCheckBox* different_blocks_ = nullptr;
  QCheckBox* split_articles_ = nullptr;
  QLineEdit* article_separator_ = nullptr;
  QComboBox* call_mode_ = nullptr;
  QCheckBox* block_separator_set_ = nullptr;
  QCheckBox* article_separator_set_ = nullptr;
  QCheckBox* multi_block_ = nullptr;
  QLineEdit* min_blocks_ = nullptr;
  QLineEdit* max_blocks_ = nullptr;
  QLineEdit* joiner_ = nullptr;
  QCheckBox* sleeps_ = nullptr;
  QCheckBox* hide_content_ = nullptr;
  // Random hanzi.
  QLineEdit* hanzi_min_ = nullptr;
  QComboBox* hanzi_table_ = nullptr;
  QCheckBox* hanzi_traditional_ = nullptr;
  QLineEdit* hanzi_max_ = nullptr;
  // Random letters and digits.
  QLineEdit* alnum_min_ = nullptr;
  QCheckBox* alnum_full_width_ = nullptr;
  QCheckBox* alnum_no_digits_ = nullptr;
  QCheckBox* alnum_no_lower_ = nullptr;
  QCheckBox* alnum_no_upper_ = nullptr;
  QLineEdit* alnum_max_ = nullptr;
  // Random number.
  QLineEdit* number_min_ = nullptr;
  QLineEdit* number_max_ = nullptr;
  QCheckBox* number_chinese_ = nullptr;
  QCheckBox* number_capital_ = nullptr;
  QCheckBox* number_amount_ = nullptr;
  // Date and time.
  QPlainTextEdit* time_expressions_ = nullptr;
  QComboBox* time_source_ = nullptr;
  QLineEdit* first_year_ = nullptr;
  QLineEdit* last_year_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_ELEMENT_SETTINGS_TABS_H_
