/*
 * Stores checkable controls and window placement in a SettingsStore. Checkable controls are keyed
 * by their caption with mnemonic markers removed, and each restore reads with the control's
 * current state as the default, so a missing key leaves the control as it is. Placement is
 * captured from frame geometry and window state; restoring applies a minimised or maximised state
 * alone, otherwise the saved outer rectangle through ui::PlaceWindow.
 */
#include "ui/control_settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QRect>
#include <QWidget>

#include "settings/window_placement.h"
#include "ui/dialogs.h"
#include "ui/window_position.h"

namespace brenvo {

std::string CaptionAsShown(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  // Example: "Save && &Quit" becomes "Save & Quit": the doubled marker yields one "&" and its twin
  // is skipped, while the lone one before Q is dropped; a trailing lone "&" is dropped as well.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        shown += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  // toStdString gives UTF-8, so the key is the caption's UTF-8 text.
  return shown.toStdString();
}

bool SaveCheckBox(SettingsStore& store, const QAbstractButton& box) {
  return store.WriteBool(CaptionAsShown(box.text()), box.isChecked());
}

bool RestoreCheckBox(SettingsStore& store, QAbstractButton& box) {
  const bool checked = store.ReadBool(CaptionAsShown(box.text()), box.isChecked());
  box.setChecked(checked);
  return checked;
}

bool SaveRadioButton(SettingsStore& store, const QAbstractButton& button) {
  // A radio button is saved exactly as a check box is, under its shown caption.
  return SaveCheckBox(store, button);
}

bool RestoreRadioButton(SettingsStore& store, QAbstractButton& button) {
  const bool checked = store.ReadBool(CaptionAsShown(button.text()), button.isChecked());
  // An exclusive group would uncheck the others (or refuse to uncheck this one); the
  // windows restore each button of a group on its own.
  const bool exclusive = button.autoExclusive();
  button.setAutoExclusive(false);
  button.setChecked(checked);
  button.setAutoExclusive(exclusive);
  return checked;
}

bool SaveMenuCheck(SettingsStore& store, const QAction& item) {
  return store.WriteBool(CaptionAsShown(item.text()), item.isChecked());
}

bool RestoreMenuCheck(SettingsStore& store, QAction& item) {
  const bool checked = store.ReadBool(CaptionAsShown(item.text()), item.isChecked());
  item.setChecked(checked);
  return checked;
}

namespace {

WindowPlacement PlacementOf(const QWidget& window) {
  WindowPlacement placement;
  const Qt::WindowStates states = window.windowState();
  // Minimised is tested first, so a window flagged both minimised and maximised is stored as
  // minimised; with neither flag the state keeps WindowPlacement's default.
  if (states & Qt::WindowMinimized) {
    placement.state = WindowState::kMinimised;
  } else if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    placement.state = WindowState::kMaximised;
  }
  // frameGeometry includes the window frame, giving the outer rectangle rather than the client
  // area.
  const QRect frame = window.frameGeometry();
  placement.left = frame.x();
  placement.top = frame.y();
  placement.width = frame.width();
  placement.height = frame.height();
  return placement;
}

}  // namespace

void SaveWindowPlacement(SettingsStore& store, const QWidget& window, std::string_view name) {
  SavePlacement(store, name, PlacementOf(window));
}

void RestoreWindowPlacement(SettingsStore& store, QWidget& window, std::string_view name) {
  const WindowPlacement current = PlacementOf(window);
  const WindowPlacement placement = RestorePlacement(store, name, current);
  switch (placement.state) {
    case WindowState::kMinimised:
      window.setWindowState(Qt::WindowMinimized);
      // Returning here leaves the geometry untouched, so a window restored minimised or maximised
      // keeps whatever rectangle it already had.
      return;
    case WindowState::kMaximised:
      window.setWindowState(Qt::WindowMaximized);
      return;
    default:
      break;
  }
  // Clearing the state first makes the rectangle below apply to a normal window.
  window.setWindowState(Qt::WindowNoState);
  // The stored rectangle is the outer one. It counts only on a screen there is now; a window
  // without one opens centred.
  std::optional<ScreenRect> saved;
  if (placement.rectangle_saved) {
    saved = ScreenRect{placement.left, placement.top, placement.width, placement.height};
  }
  ui::PlaceWindow(window, saved);
}

void ShowSettingsFailures(SettingsStore& store, QWidget* parent) {
  // Two dialogs in turn: the fixed warning first, then the text the store hands to the handler.
  store.SetFailureHandler([parent](const std::string& buffer_text) {
    ui::Dialogs::Show(parent,
                      QStringLiteral("配置模块出现意外，可能导致无法正常保存！详情请咨询Brenvo。"),
                      ui::Dialogs::kProgramTitle, QMessageBox::Warning);
    ui::Dialogs::Show(parent, QString::fromStdString(buffer_text));
  });
}

}  // namespace brenvo
