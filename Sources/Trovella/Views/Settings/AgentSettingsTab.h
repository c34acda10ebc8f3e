#pragma once

#include "AgentClient.h"

#include <QWidget>

#include <optional>

class AgentCenter;
class AgentDemo;
class AgentRow;
class CopyButton;
class IconNote;
class MiddleTruncatedLabel;
class QLabel;

// The Agents page of the settings window: what a connected agent gets, the
// agent demo, a warning when the app has no agent server beside it, one row
// per agent client and the agent server link for any other client.
// Refreshes the statuses when first shown and whenever the app becomes
// active while it is shown.
class AgentSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit AgentSettingsTab(AgentCenter &center, QWidget *parent = nullptr);

    // The warning for a copy of the app without its agent server; nothing
    // when the server is there. Worked out once per run.
    static std::optional<QString> serverProblem();
    // The same for a given server lookup.
    static std::optional<QString> serverProblem(const std::optional<QString> &bundledServer);

    AgentRow *row(AgentClient client) const;
    CopyButton *linkCopyButton() const { return linkCopy_; }
    MiddleTruncatedLabel *linkPath() const { return linkPath_; }
    IconNote *problemNote() const { return problem_; }
    AgentDemo *demo() const { return demo_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AgentCenter &center_;
    bool refreshed_ = false;
    QList<AgentRow *> rows_;
    AgentDemo *demo_ = nullptr;
    IconNote *problem_ = nullptr;
    MiddleTruncatedLabel *linkPath_ = nullptr;
    CopyButton *linkCopy_ = nullptr;
};
