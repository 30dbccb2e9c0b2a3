#ifndef BRENVO_UI_QT_TRANSLATIONS_H_
#define BRENVO_UI_QT_TRANSLATIONS_H_

class QCoreApplication;

namespace brenvo::ui {

// Loads Qt's own Chinese texts, so that the standard buttons (是, 否, 取消) and the file and
// folder choosers speak the language of every text around them, whatever the system
// language. Returns whether they were found; without them Qt's English stays.
bool InstallChineseQtTranslations(QCoreApplication& application);

}  // namespace brenvo::ui

#endif  // BRENVO_UI_QT_TRANSLATIONS_H_
