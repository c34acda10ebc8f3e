#pragma once

#include "Workspace.h"

#include <QList>
#include <QStringList>

// Records what would have been opened, revealed or beeped.
class FakeWorkspace final : public Workspace {
public:
    void open(const QUrl &url, Opened done = {}) override
    {
        opened << url;
        auto answer = [this, done](bool taken) {
            ++answers;
            if (done)
                done(taken);
        };
        if (opener)
            opener->open(url, answer);
        else
            answer(opens);
    }
    void reveal(const QString &path, Opened done = {}) override
    {
        revealed << path;
        if (done)
            done(reveals);
    }
    void beep() override { ++beeps; }

    // Whether an app takes what is opened, unless a real opener is given.
    bool opens = true;
    // Whether a file manager (or the folder's app) shows what is revealed.
    bool reveals = true;
    Workspace *opener = nullptr;
    int answers = 0;
    QList<QUrl> opened;
    QStringList revealed;
    int beeps = 0;
};
