#pragma once

#include "SingleInstance.h"

#include <QList>
#include <QStringList>

// Driven by tests: `primary` decides the claim, `deliver` plays a later launch.
class FakeSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    using SingleInstance::SingleInstance;
    bool claim(const QStringList &arguments) override
    {
        claimed << arguments;
        return primary;
    }
    void deliver(const QStringList &arguments) { emit received(arguments); }

    bool primary = true;
    QList<QStringList> claimed;
};
