#pragma once

#include <QWidget>

class CaptureSettings;
class LibraryButton;
class MiddleTruncatedLabel;
class ToneLabel;
class Workspace;

// The Capture page: the capture sources with the pause switch (and a note
// where the session does not let copies be seen), the excluded apps, and where the library lives with a button that opens it.
class CaptureSettingsTab : public QWidget {
    Q_OBJECT
public:
    CaptureSettingsTab(CaptureSettings &settings, Workspace &workspace, QWidget *parent = nullptr);

    MiddleTruncatedLabel *locationLabel() const { return location_; }
    LibraryButton *showButton() const { return show_; }
    // Says copied items are not saved; shown only where copies cannot be seen.
    ToneLabel *unwatchedNote() const { return unwatched_; }

private:
    MiddleTruncatedLabel *location_;
    LibraryButton *show_;
    ToneLabel *unwatched_;
};
