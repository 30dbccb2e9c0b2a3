#ifndef BRENVO_ARTICLE_TOOLS_UI_SCRIPT_WINDOW_H_
#define BRENVO_ARTICLE_TOOLS_UI_SCRIPT_WINDOW_H_

// "繁简汉字互转器": simplified, traditional and Big5 conversions of typed text, the current
// template or element, a whole library (one transaction) or files (replaced whole).

#include <filesystem>
#include <vector>

#include "encoding/script_conversion.h"
#include "ui/tool_window.h"

class QComboBox;
class QPlainTextEdit;

namespace brenvo {

enum class LibraryKind;

class ScriptWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  ScriptWindow(const ui::ProgramContext& context, QWidget* owner);
  ~ScriptWindow() override;

  ScriptMode Mode() const;
  void Convert();
  // "转换到 >>" with the item of "组合框更多".
  void ConvertTo();
  bool StartFiles(const std::vector<std::filesystem::path>& files);

 private:
  void ConvertEditor(LibraryKind kind);
  void ConvertLibrary(LibraryKind kind, const QString& item);

  QComboBox* mode_ = nullptr;
  QComboBox* more_ = nullptr;
  QPlainTextEdit* source_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_UI_SCRIPT_WINDOW_H_
