#pragma once

#include "Workspace.h"

// QDesktopServices for opening; the file manager's D-Bus interface for
// revealing, else the folder is opened.
class DesktopWorkspace final : public Workspace {
public:
    void open(const QUrl &url) override;
    void reveal(const QString &path) override;
    void beep() override;
};
