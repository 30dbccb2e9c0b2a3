#include "ui/settings_binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVariant>

#include "ui/control_settings.h"
#include "ui/widgets.h"

namespace brenvo::ui {
std::string ToStoredLines(const QString& text) {
  QString stored = text;
  stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  stored.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return S(stored);
}

QString FromStoredLines(std::string_view text) {
  QString shown = Q(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

SettingsBinding& SettingsBinding::Section(std::string section) {
  section_ = std::move(section);
  return *this;
}

void SettingsBinding::Add(std::string key, std::function<void(SettingsStore&)> save,
                          std::function<void(SettingsStore&)> restore) {
  entries_.push_back({section_, std::move(key), std::move(save), std::move(restore)});
}

SettingsBinding& SettingsBinding::Text(std::string key, QLineEdit* box) {
  Add(
      key, [key, box](SettingsStore& s) { s.WriteText(key, S(box->text())); },
      [key, box](SettingsStore& s) { box->setText(Q(s.ReadText(key, S(box->text())))); });
  return *this;
}

SettingsBinding& SettingsBinding::Text(std::string key, QPlainTextEdit* box) {
  Add(
      key, [key, box](SettingsStore& s) { s.WriteText(key, ToStoredLines(box->toPlainText())); },
      [key, box](SettingsStore& s) {
        box->setPlainText(FromStoredLines(s.ReadText(key, ToStoredLines(box->toPlainText()))));
      });
  return *this;
}

SettingsBinding& SettingsBinding::Text(std::string key, QComboBox* box) {
  Add(
      key, [key, box](SettingsStore& s) { s.WriteText(key, S(box->currentText())); },
      [key, box](SettingsStore& s) {
        const QString text = Q(s.ReadText(key, S(box->currentText())));
        const int index = box->findText(text);
        if (index >= 0) {
          box->setCurrentIndex(index);
        } else if (box->isEditable()) {
          box->setEditText(text);
        }
      });
  return *this;
}

SettingsBinding& SettingsBinding::Tag(std::string key, QWidget* control) {
  Add(
      key,
      [key, control](SettingsStore& s) {
        s.WriteText(key, S(control->property("tag").toString()));
      },
      [key, control](SettingsStore& s) {
        control->setProperty("tag", Q(s.ReadText(key, S(control->property("tag").toString()))));
      });
  return *this;
}

SettingsBinding& SettingsBinding::Number(std::string key, QSpinBox* box) {
  Add(
      key, [key, box](SettingsStore& s) { s.WriteNumber(key, box->value()); },
      [key, box](SettingsStore& s) {
        box->setValue(static_cast<int>(s.ReadNumber(key, box->value())));
      });
  return *this;
}

SettingsBinding& SettingsBinding::Index(std::string key, QComboBox* box) {
  Add(
      key, [key, box](SettingsStore& s) { s.WriteNumber(key, box->currentIndex()); },
      [key, box](SettingsStore& s) {
        const std::int64_t index = s.ReadNumber(key, box->currentIndex());
        if (index >= 0 && index < box->count()) box->setCurrentIndex(static_cast<int>(index));
      });
  return *this;
}

SettingsBinding& SettingsBinding::Number(std::string key, std::function<std::int64_t()> get,
                                         std::function<void(std::int64_t)> set) {
  return Value(
      std::move(key), [get = std::move(get)] { return std::to_string(get()); },
      [set = std::move(set)](const std::string& text) { set(ParseSettingNumber(text)); });
}

SettingsBinding& SettingsBinding::Number(std::string key, std::int64_t* field) {
  return Number(
      std::move(key), [field] { return *field; }, [field](std::int64_t value) { *field = value; });
}

SettingsBinding& SettingsBinding::Text(std::string key, std::string* field) {
  return Value(
      std::move(key), [field] { return *field; },
      [field](const std::string& text) { *field = text; });
}

SettingsBinding& SettingsBinding::Check(QAbstractButton* box) {
  Add(
      CaptionAsShown(box->text()), [box](SettingsStore& s) { SaveCheckBox(s, *box); },
      [box](SettingsStore& s) { RestoreCheckBox(s, *box); });
  return *this;
}

SettingsBinding& SettingsBinding::Check(QAction* item) {
  Add(
      CaptionAsShown(item->text()), [item](SettingsStore& s) { SaveMenuCheck(s, *item); },
      [item](SettingsStore& s) { RestoreMenuCheck(s, *item); });
  return *this;
}

SettingsBinding& SettingsBinding::Radio(QAbstractButton* button) {
  Add(
      CaptionAsShown(button->text()), [button](SettingsStore& s) { SaveRadioButton(s, *button); },
      [button](SettingsStore& s) { RestoreRadioButton(s, *button); });
  return *this;
}

SettingsBinding& SettingsBinding::Either(QAbstractButton* saved, QAbstractButton* other) {
  Add(
      CaptionAsShown(saved->text()), [saved](SettingsStore& s) { SaveRadioButton(s, *saved); },
      [saved, other](SettingsStore& s) {
        const bool on = RestoreRadioButton(s, *saved);
        const bool exclusive = other->autoExclusive();
        other->setAutoExclusive(false);
        other->setChecked(!on);
        other->setAutoExclusive(exclusive);
      });
  return *this;
}

SettingsBinding& SettingsBinding::Group(std::initializer_list<QAbstractButton*> save_order,
                                        std::initializer_list<QAbstractButton*> restore_order) {
  std::string keys;
  for (QAbstractButton* b : save_order) {
    if (!keys.empty()) keys += '|';
    keys += CaptionAsShown(b->text());
  }
  Add(
      std::move(keys),
      [buttons = std::vector<QAbstractButton*>(save_order)](SettingsStore& s) {
        for (QAbstractButton* b : buttons) SaveRadioButton(s, *b);
      },
      [buttons = std::vector<QAbstractButton*>(restore_order)](SettingsStore& s) {
        for (QAbstractButton* b : buttons) RestoreRadioButton(s, *b);
      });
  return *this;
}

SettingsBinding& SettingsBinding::Value(std::string key, std::function<std::string()> get,
                                        std::function<void(const std::string&)> set) {
  Add(
      key, [key, get](SettingsStore& s) { s.WriteText(key, get()); },
      [key, get, set](SettingsStore& s) { set(s.ReadText(key, get())); });
  return *this;
}

void SettingsBinding::Save(SettingsStore& store) const {
  for (const Entry& e : entries_) {
    store.SelectSection(e.section);
    e.save(store);
  }
}

void SettingsBinding::Restore(SettingsStore& store) const {
  for (const Entry& e : entries_) {
    store.SelectSection(e.section);
    e.restore(store);
  }
}

std::vector<std::string> SettingsBinding::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) keys.push_back(e.section + "/" + e.key);
  return keys;
}

}  // namespace brenvo::ui
