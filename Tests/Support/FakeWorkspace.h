#pragma once

#include "Workspace.h"

#include <QList>
#include <QStringList>

// Records what would have been opened, revealed or beeped.
class FakeWorkspace final : public Workspace {
public:
    void open(const QUrl &url) override { opened << url; }
    void reveal(const QString &path) override { revealed << path; }
    void beep() override { ++beeps; }

    QList<QUrl> opened;
    QStringList revealed;
    int beeps = 0;
};
