#pragma once

#include <QWidget>

class CaptureSettings;
class HotKeyCenter;
class IconView;
class ShortcutRecorder;
class ShortcutWarning;
class ToneLabel;
class Workspace;

// The card of the two global shortcuts, each with its recorder, and under
// it the desktop's refusal while there is one.
class ShortcutRows : public QWidget {
    Q_OBJECT
public:
    // With the app's hot-key center and the desktop's beep.
    explicit ShortcutRows(CaptureSettings &settings, QWidget *parent = nullptr);
    ShortcutRows(CaptureSettings &settings, HotKeyCenter &hotKeys, Workspace &workspace,
                 QWidget *parent = nullptr);

    ShortcutRecorder *snipRecorder() const { return snip_; }
    ShortcutRecorder *quickRecorder() const { return quick_; }
    // Shown only while the settings carry a shortcut warning.
    QWidget *warning() const;
    ToneLabel *warningLabel() const;

private:
    ShortcutRecorder *snip_;
    ShortcutRecorder *quick_;
    ShortcutWarning *warning_;
};
