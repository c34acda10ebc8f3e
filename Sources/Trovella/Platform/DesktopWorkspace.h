#pragma once

#include "Workspace.h"

// xdg-open for opening (QDesktopServices where it is missing); the file
// manager's D-Bus interface for revealing, else the folder is opened.
class DesktopWorkspace final : public Workspace {
public:
    void open(const QUrl &url, Opened done = {}) override;
    void reveal(const QString &path, Opened done = {}) override;
    void beep() override;
};
