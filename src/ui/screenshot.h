#ifndef BRENVO_UI_SCREENSHOT_H_
#define BRENVO_UI_SCREENSHOT_H_

#include <QString>
#include <QStringList>

namespace brenvo::ui {

// "--screenshot FILE" among the arguments: once the event loop has shown the windows, every
// visible top-level window is saved as a PNG (FILE, then FILE-2.png, ...) and the program
// quits. Returns whether the option was given. Used by scripts/screenshot.
bool ScheduleScreenshotFromArguments(const QStringList& arguments, int delay_ms = 1500);

// Saves the visible top-level windows now; returns the files written.
QStringList SaveWindowScreenshots(const QString& first_file);

}  // namespace brenvo::ui

#endif  // BRENVO_UI_SCREENSHOT_H_
