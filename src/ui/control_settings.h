#ifndef BRENVO_UI_CONTROL_SETTINGS_H_
#define BRENVO_UI_CONTROL_SETTINGS_H_

// Controls stored in the settings store under their captions exactly as shown (leading
// blanks kept, mnemonic markers "&" not shown and so not part of the key). Two controls with
// the same caption in one section share one key.

#include <QString>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

class QAbstractButton;
class QAction;
class QWidget;

namespace brenvo {

// The caption as the user sees it: "&&" is a literal "&", a lone "&" marks a mnemonic.
std::string CaptionAsShown(const QString& text);

bool SaveCheckBox(SettingsStore& store, const QAbstractButton& box);
// Reads the stored state (the current state as default), applies it and returns it.
bool RestoreCheckBox(SettingsStore& store, QAbstractButton& box);

bool SaveRadioButton(SettingsStore& store, const QAbstractButton& button);
// Changes this button only, never the others of its group.
bool RestoreRadioButton(SettingsStore& store, QAbstractButton& button);

bool SaveMenuCheck(SettingsStore& store, const QAction& item);
bool RestoreMenuCheck(SettingsStore& store, QAction& item);

// The window's state and outer rectangle in the section "<name>.尺寸" ("主界面.尺寸" for an
// empty name), which stays selected afterwards. A restored rectangle counts only on a screen
// there is now; a window without one opens centred (see ui::PlaceWindow).
void SaveWindowPlacement(SettingsStore& store, const QWidget& window, std::string_view name);
void RestoreWindowPlacement(SettingsStore& store, QWidget& window, std::string_view name);

// When a write loses the section it has just appended, the user is warned (system-modal,
// titled "Brenvo：") and then shown the whole settings text.
void ShowSettingsFailures(SettingsStore& store, QWidget* parent);

}  // namespace brenvo

#endif  // BRENVO_UI_CONTROL_SETTINGS_H_
