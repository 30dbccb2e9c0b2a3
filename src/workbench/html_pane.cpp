#include "workbench/html_pane.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <fstream>

#include "core/file_io.h"

namespace brenvo {
namespace {

constexpr char kTextMessage[] = "brenvo-text:";

// Receives the text the editor page reports on its console.
class EditorPage : public QWebEnginePage {
 public:
  EditorPage(std::string* text, QObject* parent) : QWebEnginePage(parent), text_(text) {}

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString&) override {
    if (!message.startsWith(QLatin1String(kTextMessage))) return;
    const QByteArray json = QByteArray("[") +
                            message.mid(static_cast<qsizetype>(sizeof kTextMessage) - 1).toUtf8() +
                            "]";
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isArray()) *text_ = document.array().at(0).toString().toStdString();
  }

 private:
  std::string* text_;
};

QWebEngineView* MakeView(QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new QWebEngineView(tab);
  layout->addWidget(view);
  return view;
}

QString JsonString(const std::string& text) {
  const QByteArray json =
      QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

}  // namespace

QString TemplateEditorPagePath(const std::filesystem::path& home) {
  return QString::fromStdString(PathToUtf8(home / PathFromUtf8("模板编辑器") / "index.html"));
}

bool InstallTemplateEditorPage(const std::filesystem::path& home) {
  const QString path = TemplateEditorPagePath(home);
  if (QFile::exists(path)) return true;
  std::error_code error;
  std::filesystem::create_directories(home / PathFromUtf8("模板编辑器"), error);
  QFile shipped(QStringLiteral(":/brenvo/template_editor/index.html"));
  if (!shipped.open(QIODevice::ReadOnly)) return false;
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  return out.write(shipped.readAll()) >= 0;
}

HtmlPane::HtmlPane(QWidget* edit_tab, QWidget* preview_tab, std::filesystem::path home,
                   QObject* parent)
    : QObject(parent), edit_tab_(edit_tab), preview_tab_(preview_tab), home_(std::move(home)) {}

void HtmlPane::LoadEditor() {
  // The page is loaded when its tab is first shown; a window that never shows it starts no
  // browser.
}

void HtmlPane::EnsureEditor() {
  if (editor_) return;
  editor_ = MakeView(edit_tab_);
  editor_->setPage(new EditorPage(&editor_text_, editor_));
  connect(editor_, &QWebEngineView::loadFinished, this, [this](bool) {
    editor_ready_ = true;
    PushEditorText();
  });
  InstallTemplateEditorPage(home_);
  editor_->load(QUrl::fromLocalFile(TemplateEditorPagePath(home_)));
}

void HtmlPane::EnsurePreview() {
  if (preview_) return;
  preview_ = MakeView(preview_tab_);
  // The preview file is written as UTF-8.
  preview_->settings()->setDefaultTextEncoding(QStringLiteral("utf-8"));
  connect(preview_->page(), &QWebEnginePage::linkHovered, this, &HtmlPane::PreviewStatus);
}

void HtmlPane::SetEditorText(const std::string& html) {
  editor_text_ = html;
  EnsureEditor();
  if (editor_ready_) PushEditorText();
}

void HtmlPane::PushEditorText() {
  editor_->page()->runJavaScript(QStringLiteral("setText(%1);").arg(JsonString(editor_text_)));
}

void HtmlPane::ShowPreview(const std::string& text) {
  EnsurePreview();
  const std::filesystem::path file = home_ / PathFromUtf8("页面预览.htm");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  preview_->load(QUrl::fromLocalFile(QString::fromStdString(PathToUtf8(file))));
}

void HtmlPane::ShowAddress(const QString& address) {
  EnsurePreview();
  const QUrl url = QUrl::fromUserInput(address);
  if (url.isValid()) preview_->load(url);
}

}  // namespace brenvo
