#ifndef BRENVO_WORKBENCH_PREVIEW_WINDOW_H_
#define BRENVO_WORKBENCH_PREVIEW_WINDOW_H_
// "文章生成预览器": the last previewed article as text ("文本模式") or as a page ("网页模式").
// The page is the article written as GBK bytes to "生成预览.htm" in the program's home.
#include <QWidget>
#include <filesystem>
#include <string>

class QPlainTextEdit;
class QTabWidget;
class QWebEngineView;

namespace brenvo {

class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  PreviewWindow(std::filesystem::path home, QWidget* owner);

  // Keeps the article and shows it in the selected tab.
  void SetArticle(std::string article);
  QString Text() const;
  std::filesystem::path PreviewFile() const;

 private:
  void ShowPreview();

  std::filesystem::path home_;
  std::string article_;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QWidget* web_tab_ = nullptr;
  QWebEngineView* web_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_PREVIEW_WINDOW_H_
