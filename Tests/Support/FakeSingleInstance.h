/*
 * Answers a claim from a preset field and logs the arguments of each call in order, so a test can
 * check what was claimed; the failure text is derived from that same field.
 */
#pragma once

#include "SingleInstance.h"

#include <QList>
#include <QStringList>

// Driven by tests: `outcome` decides the claim, `deliver` plays a later launch.
class FakeSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    using SingleInstance::SingleInstance;
    Claim claim(const QStringList &arguments) override
    {
        claimed << arguments;
        return outcome;
    }
    void listen() override { listening = true; }
    QString failureText() const override { return outcome == Claim::failed ? QStringLiteral("refused") : QString(); }
    void deliver(const QStringList &arguments) { emit received(arguments); }

    Claim outcome = Claim::primary;
    bool listening = false;
    QList<QStringList> claimed;
};
