/*
 * Declares the tool window classes, each a ui::ToolWindow built from a ProgramContext and an owner
 * widget and captioned by its static kTitle. Pointer members start as null and hold the controls a
 * window still needs after its constructor has built them; windows with no such need declare only
 * the constructor. A few windows also keep plain state beside their controls: chosen file paths,
 * list groups or named templates. The replacer and filter windows gather their control states into
 * a TextReplaceOptions or FilterOptions value through Options().
 */
#ifndef BRENVO_TEXT_TOOLS_UI_TEXT_TOOL_WINDOWS_H_
#define BRENVO_TEXT_TOOLS_UI_TEXT_TOOL_WINDOWS_H_

// The ten text tool windows of the main program. Each wires its controls to the rules of
// text_tools/ and runs long work (a cross combination, a run over files or a library) as its
// background job; the file runs report to the main window's status bar.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text_tools/list_tools.h"
#include "text_tools/replacers.h"
#include "ui/tool_window.h"

// Forward declarations are enough because every window holds these controls only by pointer, so
// files that include this header need not pull in the Qt widget headers.
class QComboBox;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace brenvo {

// "词组交叉组合器 - 可以实现强大变化的关键词组合"
class CrossCombinerWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  // Declared static inline, so this one QString is defined in the header for every translation
  // unit that includes it, with no separate definition in a source file.
  static inline const QString kTitle =
      QStringLiteral("词组交叉组合器 - 可以实现强大变化的关键词组合");
  CrossCombinerWindow(const ui::ProgramContext& context, QWidget* owner);
  // The folder of the four word-list files.
  std::filesystem::path ListFolder() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void StartOrStop();
  // Receives the outcome as plain values: whether output went to a file, how many phrases were
  // made, whether the run was stopped, the text and an error message.
  void Finish(bool to_file, std::uint64_t phrases, bool stopped, const std::string& text,
              const QString& error);
  // The empty braces set all four pointers to null until the constructor fills them.
  QPlainTextEdit* lists_[4] = {};
  QComboBox* vertical_ = nullptr;
  QComboBox* horizontal_ = nullptr;
  QLineEdit* separators_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
  QPushButton* start_ = nullptr;
};

// "词组随机合并器"
class RandomMergerWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("词组随机合并器");
  RandomMergerWindow(const ui::ProgramContext& context, QWidget* owner);
};

// "词组对应替换器"
class PhrasePairWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("词组对应替换器");
  PhrasePairWindow(const ui::ProgramContext& context, QWidget* owner);

 protected:
  void AfterRestore() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SaveTemplates();
  void ShowTemplates();
  void Run();
  QPlainTextEdit* words_ = nullptr;
  QPlainTextEdit* template_ = nullptr;
  QComboBox* names_ = nullptr;
  QCheckBox* to_file_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
  // Held by value, so the named templates live exactly as long as the window does.
  NamedTemplates templates_;
};

// "文本内容替换器"
class TextReplacerWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("文本内容替换器");
  TextReplacerWindow(const ui::ProgramContext& context, QWidget* owner);
  // Public and const, so code outside the window can read the current option choices without
  // touching any control.
  TextReplaceOptions Options() const;

 private:
  void ApplyRegexSwitch();
  // False, after saying what is wrong with it and where, when the pattern cannot be used.
  bool PatternUsable();
  void ReplaceCurrent(bool element);
  void ReplaceLibrary(bool element);
  void ReplaceFiles();
  QPlainTextEdit* source_ = nullptr;
  QLineEdit* find_ = nullptr;
  QLineEdit* replace_ = nullptr;
  QCheckBox* regex_ = nullptr;
  QCheckBox* ignore_case_ = nullptr;
  QCheckBox* global_ = nullptr;
  QLineEdit* count_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
};

// "序列文本生成器"
class SequenceWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("序列文本生成器");
  SequenceWindow(const ui::ProgramContext& context, QWidget* owner);
};

// "随机时间生成器"
class RandomTimeWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("随机时间生成器");
  RandomTimeWindow(const ui::ProgramContext& context, QWidget* owner);
};

// "列表文本合并器"
class ListMergerWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("列表文本合并器");
  ListMergerWindow(const ui::ProgramContext& context, QWidget* owner);

 private:
  void ShowGroups(int select);
  QListWidget* groups_list_ = nullptr;
  QPlainTextEdit* group_box_ = nullptr;
  std::vector<std::string> groups_;
  bool showing_ = false;
};

// "包含词筛选器 - 将包含指定关键词的数据筛选出来"
class FilterWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle =
      QStringLiteral("包含词筛选器 - 将包含指定关键词的数据筛选出来");
  FilterWindow(const ui::ProgramContext& context, QWidget* owner);

 private:
  // Private here, unlike the replacer window's Options(), so only the filter window itself builds
  // its FilterOptions.
  FilterOptions Options() const;
  // Takes any list of paths by const reference rather than reading files_, so the same routine
  // serves whatever list the caller passes.
  void RunOnFiles(const std::vector<std::filesystem::path>& files);
  QLineEdit* word_ = nullptr;
  QPlainTextEdit* source_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
  QRadioButton* split_lines_ = nullptr;
  QLineEdit* separator_ = nullptr;
  QCheckBox* any_of_ = nullptr;
  QRadioButton* join_lines_ = nullptr;
  QLineEdit* joiner_ = nullptr;
  QCheckBox* inverse_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QLineEdit* output_ = nullptr;
  QCheckBox* write_back_ = nullptr;
  std::vector<std::filesystem::path> files_;
};

// "文本数量统计器 - 多组要一起统计的字符以“||”隔开"
class CounterWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle =
      QStringLiteral("文本数量统计器 - 多组要一起统计的字符以“||”隔开");
  CounterWindow(const ui::ProgramContext& context, QWidget* owner);

 private:
  // Like the filter window, the file list comes in as a parameter, not from files_.
  void RunOnFiles(const std::vector<std::filesystem::path>& files);
  QLineEdit* items_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QCheckBox* ignore_case_ = nullptr;
  QComboBox* encoding_ = nullptr;
  std::vector<std::filesystem::path> files_;
};

// "文本内容截取器"
class ExtractorWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("文本内容截取器");
  ExtractorWindow(const ui::ProgramContext& context, QWidget* owner);
};

}  // namespace brenvo

#endif  // BRENVO_TEXT_TOOLS_UI_TEXT_TOOL_WINDOWS_H_
