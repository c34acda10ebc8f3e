#pragma once

#include <QWidget>

class CaptureSettings;
class KeyHint;
class SettingsSwitch;

// The card of capture sources: region snips with their shortcut, one switch
// per kind of copied content and, when asked, the switch that pauses
// clipboard capture. Every flip is stored at once.
class CaptureSourceList : public QWidget {
    Q_OBJECT
public:
    CaptureSourceList(CaptureSettings &settings, bool includePause, QWidget *parent = nullptr);

    KeyHint *snipHint() const { return snipHint_; }
    SettingsSwitch *imagesSwitch() const { return images_; }
    SettingsSwitch *linksSwitch() const { return links_; }
    SettingsSwitch *textSwitch() const { return text_; }
    // Nothing without the pause row.
    SettingsSwitch *pauseSwitch() const { return pause_; }

private:
    void refresh();

    CaptureSettings &settings_;
    KeyHint *snipHint_;
    SettingsSwitch *images_;
    SettingsSwitch *links_;
    SettingsSwitch *text_;
    SettingsSwitch *pause_ = nullptr;
};
