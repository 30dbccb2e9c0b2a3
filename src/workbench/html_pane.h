#ifndef BRENVO_WORKBENCH_HTML_PANE_H_
#define BRENVO_WORKBENCH_HTML_PANE_H_
// The two web tabs of the template editor: "HTML编辑", the editor page of the program home
// whose first TEXTAREA holds the text, and "HTML预览", the text shown as a page. The web
// views are made when a tab first needs them, so that a window that never shows them starts
// no browser.
#include <QObject>
#include <QString>
#include <filesystem>
#include <string>

class QWebEngineView;
class QWidget;

namespace brenvo {

// The editor page as shipped; the program writes it into its home when it is missing.
QString TemplateEditorPagePath(const std::filesystem::path& home);
bool InstallTemplateEditorPage(const std::filesystem::path& home);

class HtmlPane : public QObject {
  Q_OBJECT

 public:
  HtmlPane(QWidget* edit_tab, QWidget* preview_tab, std::filesystem::path home,
           QObject* parent = nullptr);

  // Loads the editor page (at start).
  void LoadEditor();
  // The TEXTAREA's text as last reported by the page (line ends as the page gives them).
  const std::string& EditorText() const { return editor_text_; }
  void SetEditorText(const std::string& html);
  // Writes the text to "页面预览.htm" in the home and shows that file.
  void ShowPreview(const std::string& text);
  void ShowAddress(const QString& address);

 signals:
  void PreviewStatus(const QString& text);

 private:
  void EnsureEditor();
  void EnsurePreview();
  void PushEditorText();

  QWidget* edit_tab_;
  QWidget* preview_tab_;
  std::filesystem::path home_;
  QWebEngineView* editor_ = nullptr;
  QWebEngineView* preview_ = nullptr;
  bool editor_ready_ = false;
  std::string editor_text_;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_HTML_PANE_H_
