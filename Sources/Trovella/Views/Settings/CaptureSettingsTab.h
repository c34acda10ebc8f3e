#pragma once

#include <QWidget>

class CaptureSettings;
class LibraryButton;
class MiddleTruncatedLabel;
class Workspace;

// The Capture page: the capture sources with the pause switch, the
// excluded apps, and where the library lives with a button that opens it.
class CaptureSettingsTab : public QWidget {
    Q_OBJECT
public:
    CaptureSettingsTab(CaptureSettings &settings, Workspace &workspace, QWidget *parent = nullptr);

    MiddleTruncatedLabel *locationLabel() const { return location_; }
    LibraryButton *showButton() const { return show_; }

private:
    MiddleTruncatedLabel *location_;
    LibraryButton *show_;
};
