#pragma once

#include "AgentClient.h"
#include "AgentLinker.h"
#include "AgentStatus.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <vector>

using AgentStatusMap = QMap<AgentClient, AgentStatus>;
using AgentClientSet = QSet<AgentClient>;
using AgentTextMap = QMap<AgentClient, QString>;

// The agent clients' statuses and the actions that link them, for the
// Agents settings tab. Lives on the UI thread; building the linker (which
// runs the login shell), computing statuses and every connect or disconnect
// run on its own thread pool, and results come back by queued calls.
class AgentCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(AgentStatusMap statuses READ statuses NOTIFY statusesChanged)
    Q_PROPERTY(AgentClientSet working READ working NOTIFY workingChanged)
    Q_PROPERTY(AgentTextMap failures READ failures NOTIFY failuresChanged)
    Q_PROPERTY(AgentClientSet justConnected READ justConnected NOTIFY justConnectedChanged)
    Q_PROPERTY(AgentTextMap setupCommands READ setupCommands NOTIFY setupCommandsChanged)

public:
    // Called on a pool thread.
    using LinkerFactory = std::function<AgentLinker()>;

    // Does no work: nothing is read, probed or started until first needed.
    explicit AgentCenter(LinkerFactory makeLinker = &AgentLinker::live, QObject *parent = nullptr);
    ~AgentCenter() override;

    // Each client's status from the last finished refresh; empty before.
    AgentStatusMap statuses() const { return m_statuses; }
    // Clients whose connect or disconnect is running.
    AgentClientSet working() const { return m_working; }
    // The failure text of each client's last action.
    AgentTextMap failures() const { return m_failures; }
    // Clients connected during this run of the app.
    AgentClientSet justConnected() const { return m_justConnected; }
    // The setup command of each client that has one, once the linker exists.
    AgentTextMap setupCommands() const { return m_setupCommands; }
    std::optional<AgentLinker> linker() const { return m_linker; }

    // Each returns at once; `done` runs on the UI thread when the work,
    // including the refresh that ends every action, has finished.
    void refresh(std::function<void()> done = {});
    // One action per client at a time: a call while the client is working
    // changes nothing.
    void connect(AgentClient client, std::function<void()> done = {});
    void disconnect(AgentClient client, std::function<void()> done = {});

    // Waits for the work under way; later calls start nothing. Part of the
    // app's quit.
    void shutdown();

signals:
    void statusesChanged();
    void workingChanged();
    void failuresChanged();
    void justConnectedChanged();
    void setupCommandsChanged();

private:
    using Action = std::function<void(const AgentLinker &)>;

    void ready(std::function<void(const AgentLinker &)> then);
    void linkerBuilt(const AgentLinker &linker);
    // `then` gets whether the action ran.
    void change(AgentClient client, Action action, std::function<void(bool)> then);
    // Runs `work` on the pool and `then` with its result on the UI thread,
    // unless the center is gone by then.
    template <typename Result>
    void inBackground(std::function<Result()> work, std::function<void(Result)> then);

    void setStatuses(const AgentStatusMap &statuses);
    void setWorking(const AgentClientSet &working);
    void setFailures(const AgentTextMap &failures);
    void setJustConnected(const AgentClientSet &justConnected);
    void setSetupCommands(const AgentTextMap &setupCommands);

    LinkerFactory m_makeLinker;
    std::optional<AgentLinker> m_linker;
    bool m_building = false;
    std::vector<std::function<void(const AgentLinker &)>> m_waiting;

    AgentStatusMap m_statuses;
    AgentClientSet m_working;
    AgentTextMap m_failures;
    AgentClientSet m_justConnected;
    AgentTextMap m_setupCommands;

    bool m_stopped = false;
    QThreadPool m_pool;
};
