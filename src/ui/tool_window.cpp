#include "ui/tool_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "settings/settings_store.h"
#include "ui/control_settings.h"

namespace brenvo::ui {

Qt::WindowFlags OwnedWindowFlags() {
  // A window of the dialog type is what window systems keep above its owner (on X11 only
  // such a window is marked transient for it); the hints give it its title bar buttons back.
  return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
         Qt::WindowCloseButtonHint;
}

void LetEnterClickButtons(QWidget& window) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->focusPolicy() != Qt::NoFocus) button->setAutoDefault(true);
  }
}

ToolWindow::ToolWindow(const ProgramContext& context, std::string section, QWidget* owner)
    : QWidget(owner, owner ? OwnedWindowFlags() : Qt::WindowFlags(Qt::Window)),
      context_(context),
      section_(std::move(section)) {
  setAttribute(Qt::WA_DeleteOnClose);
  binding_.Section(section_);
  job_ = new BackgroundJob(this);
}

// Jobs are children and would stop in their own destructors anyway; stopping them here, before
// the base's other members go, is the latest safe moment for work that captured only copies.
ToolWindow::~ToolWindow() { StopJobs(); }

void ToolWindow::StopJobs() {
  for (BackgroundJob* job : findChildren<BackgroundJob*>()) job->StopAndWait();
}

void ToolWindow::Restore() {
  if (!context_.settings) return;
  binding_.Restore(*context_.settings);
  if (!placement_name_.empty()) RestoreWindowPlacement(*context_.settings, *this, placement_name_);
  AfterRestore();
}

void ToolWindow::Save() {
  if (!context_.settings) return;
  binding_.Save(*context_.settings);
  if (!placement_name_.empty()) SaveWindowPlacement(*context_.settings, *this, placement_name_);
}

void ToolWindow::ShowStatus(const QString& text) const {
  if (context_.show_status) context_.show_status(text);
}

void ToolWindow::showEvent(QShowEvent* event) {
  LetEnterClickButtons(*this);
  QWidget::showEvent(event);
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && default_button_ &&
      default_button_->isVisible() && default_button_->isEnabled()) {
    default_button_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  StopJobs();
  if (!saved_on_close_) {
    saved_on_close_ = true;
    Save();
  }
  QWidget::closeEvent(event);
}

}  // namespace brenvo::ui
