#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// What the desktop does with files and links for us.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Told once, on the UI thread, whether an app took the file or link.
    using Opened = std::function<void(bool opened)>;

    // Opens a web link in the default browser or a file in its default app;
    // `done`, when given, hears later whether that worked.
    virtual void open(const QUrl &url, Opened done = {}) = 0;
    // Shows the file selected in the file manager, else opens its folder;
    // `done`, when given, hears later whether either worked.
    virtual void reveal(const QString &path, Opened done = {}) = 0;
    // The system beep: an action found nothing to act on.
    virtual void beep() = 0;

    // The desktop's own workspace.
    static Workspace &desktop();
};
