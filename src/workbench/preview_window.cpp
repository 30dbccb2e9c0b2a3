#include "workbench/preview_window.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "core/atomic_file.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "ui/tool_window.h"
#include "ui/widgets.h"

namespace brenvo {

PreviewWindow::PreviewWindow(std::filesystem::path home, QWidget* owner)
    : QWidget(owner, ui::OwnedWindowFlags()), home_(std::move(home)) {
  setObjectName(QStringLiteral("文章生成预览器"));
  setWindowTitle(QStringLiteral("文章生成预览器"));
  resize(616, 433);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  tabs_ = ui::Named(new QTabWidget, "选择夹预览");
  text_ = ui::NamedTextBox("编辑框预览");
  tabs_->addTab(text_, QStringLiteral("文本模式"));
  web_tab_ = new QWidget;
  auto* web_layout = new QVBoxLayout(web_tab_);
  web_layout->setContentsMargins(0, 0, 0, 0);
  tabs_->addTab(web_tab_, QStringLiteral("网页模式"));
  layout->addWidget(tabs_);
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { ShowPreview(); });
}

void PreviewWindow::SetArticle(std::string article) {
  article_ = std::move(article);
  ShowPreview();
}

QString PreviewWindow::Text() const { return text_->toPlainText(); }

std::filesystem::path PreviewWindow::PreviewFile() const {
  return home_ / PathFromUtf8("生成预览.htm");
}

void PreviewWindow::ShowPreview() {
  if (tabs_->currentIndex() == 0) {
    text_->setPlainText(ui::Q(article_));
    return;
  }
  // The web view is made on first use, so that text previews start no browser.
  if (!web_) {
    web_ = ui::Named(new QWebEngineView(web_tab_), "网页框预览");
    // The preview file holds GBK bytes, like the articles a run writes.
    web_->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    web_tab_->layout()->addWidget(web_);
  }
  const std::filesystem::path file = PreviewFile();
  if (ReplaceFileAtomically(file, ToAnsiBytes(article_), FlushToDisk::kNo)) {
    web_->load(QUrl::fromLocalFile(ui::Q(PathToUtf8(file))));
  }
}

}  // namespace brenvo
