#ifndef BRENVO_UI_SETTINGS_BINDING_H_
#define BRENVO_UI_SETTINGS_BINDING_H_

// One list of (key, control) pairs that a window walks both ways: Save writes every control
// into the settings store, Restore reads every control back, with the control's current value
// as the default of a missing key. Each pair is declared once, so a key can never be saved
// under one name and read under another. Entries run in the order they were added, which is
// the order of the keys' first writes, and so fixes the layout of the settings file.

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace brenvo::ui {

class SettingsBinding {
 public:
  SettingsBinding() = default;
  explicit SettingsBinding(std::string section) { Section(std::move(section)); }

  // The entries that follow belong to `section`.
  SettingsBinding& Section(std::string section);

  // Texts.
  SettingsBinding& Text(std::string key, QLineEdit* box);
  // A multi-line box; its line breaks are stored as CR LF (folded by the store).
  SettingsBinding& Text(std::string key, QPlainTextEdit* box);
  // The current text of a combo box (editable or not).
  SettingsBinding& Text(std::string key, QComboBox* box);
  // The text kept in a control's "tag" property (a button's word list, for example).
  SettingsBinding& Tag(std::string key, QWidget* control);
  // A spin box's value as a number.
  SettingsBinding& Number(std::string key, QSpinBox* box);
  // The index of a combo box's current item as a number (a stored index beyond the list is
  // not applied).
  SettingsBinding& Index(std::string key, QComboBox* box);
  // A number the window keeps outside its controls (an index, a coordinate), in the settings'
  // text form of numbers; `set` receives the stored number, or what `get` gives when missing.
  SettingsBinding& Number(std::string key, std::function<std::int64_t()> get,
                          std::function<void(std::int64_t)> set);
  SettingsBinding& Number(std::string key, std::int64_t* field);
  // A text the window keeps outside its controls.
  SettingsBinding& Text(std::string key, std::string* field);

  // Check boxes, radio buttons and menu items are stored under their captions as shown.
  SettingsBinding& Check(QAbstractButton* box);
  SettingsBinding& Check(QAction* item);
  SettingsBinding& Radio(QAbstractButton* button);
  // Two radio buttons stored as one key: `other` is on exactly when `saved` is off.
  SettingsBinding& Either(QAbstractButton* saved, QAbstractButton* other);
  // A group stored button by button; restoring goes in its own order, so that when several
  // keys say "真" the last one restored wins.
  SettingsBinding& Group(std::initializer_list<QAbstractButton*> save_order,
                         std::initializer_list<QAbstractButton*> restore_order);

  // Anything else: `get` gives the text to store, `set` receives the stored text (or the
  // text `get` gives, when the key is missing).
  SettingsBinding& Value(std::string key, std::function<std::string()> get,
                         std::function<void(const std::string&)> set);

  void Save(SettingsStore& store) const;
  void Restore(SettingsStore& store) const;

  // The keys in the order of the entries, "section/key", for tests and for finding clashes.
  std::vector<std::string> Keys() const;

 private:
  struct Entry {
    std::string section;
    std::string key;  // for Keys(); captions are read when the entry runs
    std::function<void(SettingsStore&)> save;
    std::function<void(SettingsStore&)> restore;
  };
  void Add(std::string key, std::function<void(SettingsStore&)> save,
           std::function<void(SettingsStore&)> restore);

  std::string section_;
  std::vector<Entry> entries_;
};

// Line breaks between a multi-line box (LF) and the stored text (CR LF).
std::string ToStoredLines(const QString& text);
QString FromStoredLines(std::string_view text);

}  // namespace brenvo::ui

#endif  // BRENVO_UI_SETTINGS_BINDING_H_
