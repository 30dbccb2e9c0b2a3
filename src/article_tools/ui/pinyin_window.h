/*
 * Declares the pinyin conversion window, whose options map one-to-one onto PinyinOptions and whose
 * Convert fills the result box from the input box.
 */
#ifndef BRENVO_ARTICLE_TOOLS_UI_PINYIN_WINDOW_H_
#define BRENVO_ARTICLE_TOOLS_UI_PINYIN_WINDOW_H_

// "汉字拼音转换器": Chinese characters to pinyin letters.

#include "article_tools/pinyin_text.h"
#include "ui/tool_window.h"

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

namespace brenvo {

class PinyinWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  PinyinWindow(const ui::ProgramContext& context, QWidget* owner);
  PinyinOptions Options() const;
  void Convert();

 protected:
  // Re-applies which checkboxes are enabled, after settings are restored and after letters-only is
  // toggled.
  void AfterRestore() override;

 private:
  QPlainTextEdit* input_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
  // The four case radios, in the order of their captions. An index plus one is the PinyinCase
  // value.
  QRadioButton* cases_[4] = {};
  QCheckBox* first_letters_ = nullptr;
  QCheckBox* letters_only_ = nullptr;
  QCheckBox* keep_spaces_ = nullptr;
  QCheckBox* keep_lines_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_UI_PINYIN_WINDOW_H_
