/*
 * Keeps the connection state of the agent clients and runs the slow linker work on its own thread
 * pool, with results queued back to this object's thread. The linker is built on first need, and
 * requests made before that wait for it. Connecting and disconnecting share one path: mark the
 * client as working, run the action, record a failure, clear the mark, refresh the statuses, then
 * call back. No lock guards the members, so the methods belong on the object's thread, and jobs
 * work on copies.
 */
#include "AgentCenter.h"

#include "AgentError.h"
#include "AgentLauncher.h"

#include <QPointer>

namespace {

AgentStatusMap computeStatuses(const AgentLinker &linker)
{
    AgentStatusMap statuses;
    for (AgentClient client : AgentClient::allCases()) {
        // A registered command decides first: it gives connected or broken, depending on whether
        // its file can be run. Whether the client is installed matters only without one.
        if (const std::optional<QString> command = linker.registeredCommand(client))
            statuses.insert(client, AgentLauncher::isExecutableFile(*command) ? AgentStatus::connected
                                                                              : AgentStatus::broken);
        else
            statuses.insert(client, linker.isInstalled(client) ? AgentStatus::notConnected
                                                               : AgentStatus::notInstalled);
    }
    return statuses;
}

// The failure text of an action, or nothing when it succeeded.
std::optional<QString> attempt(const std::function<void(const AgentLinker &)> &action,
                               const AgentLinker &linker)
{
    // Every exception becomes text here, because one that escaped a pool job would end the
    // program.
    try {
        action(linker);
        return std::nullopt;
    } catch (const AgentError &error) {
        return error.errorDescription();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return AgentError::toolFailed(QString()).errorDescription();
    }
}

} // namespace

AgentCenter::AgentCenter(LinkerFactory makeLinker, QObject *parent)
    : QObject(parent), m_makeLinker(std::move(makeLinker))
{
    // Tool runs block their thread for up to the tool time limit; a pool of
    // our own keeps them from starving everyone else's background work.
    m_pool.setMaxThreadCount(8);
}

AgentCenter::~AgentCenter()
{
    // Queued results posted meanwhile are dropped with this object.
    shutdown();
}

void AgentCenter::shutdown()
{
    // The flag goes up before the wait, so results handled later cannot start new jobs.
    m_stopped = true;
    m_pool.waitForDone();
}

template <typename Result>
void AgentCenter::inBackground(std::function<Result()> work, std::function<void(Result)> then)
{
    // After shutdown the work is dropped and `then` is not called.
    if (m_stopped)
        return;
    QPointer<AgentCenter> self(this);
    // Both callbacks are copied into the job, since it outlives this call.
    m_pool.start([self, work, then] {
        Result result = work();
        // The destructor waits for the pool, so `self` is still set here.
        QMetaObject::invokeMethod(
            self.data(),
            [self, then, result] {
                if (self)
                    then(result);
            },
            Qt::QueuedConnection);
    });
}

void AgentCenter::ready(std::function<void(const AgentLinker &)> then)
{
    // `then` runs before this returns when the linker exists, and later otherwise, so callers must
    // cope with both.
    if (m_linker) {
        then(*m_linker);
        return;
    }
    m_waiting.push_back(std::move(then));
    // One build serves all who wait: a second call meanwhile only joins the list.
    if (m_building)
        return;
    m_building = true;
    const LinkerFactory make = m_makeLinker;
    inBackground<AgentLinker>([make] { return make(); },
                              [this](AgentLinker linker) { linkerBuilt(linker); });
}

void AgentCenter::linkerBuilt(const AgentLinker &linker)
{
    // Set before the signal and the callbacks below, so a ready() call from any of them runs at
    // once.
    m_linker = linker;
    m_building = false;
    AgentTextMap commands;
    for (AgentClient client : AgentClient::allCases()) {
        if (const std::optional<QString> command = linker.setupCommand(client))
            commands.insert(client, *command);
    }
    setSetupCommands(commands);

    // The list is emptied as it is taken, so each waiting callback runs once.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &then : waiting)
        then(*m_linker);
}

void AgentCenter::refresh(std::function<void()> done)
{
    ready([this, done](const AgentLinker &linker) {
        inBackground<AgentStatusMap>([linker] { return computeStatuses(linker); },
                                     [this, done](AgentStatusMap statuses) {
                                         // The map is replaced as a whole before `done` runs, so
                                         // `done` sees the new statuses.
                                         setStatuses(statuses);
                                         if (done)
                                             done();
                                     });
    });
}

void AgentCenter::change(AgentClient client, Action action, std::function<void(bool)> then)
{
    // A client has one action at a time; a second is refused with false, not queued. Other clients
    // are not held up.
    if (m_working.contains(client)) {
        if (then)
            then(false);
        return;
    }
    // The change is made on a copy, so that the setter can compare it with the old value.
    AgentClientSet working = m_working;
    working.insert(client);
    setWorking(working);
    // The last failure goes before the run starts; connect() later reads an entry here as a failed
    // run.
    AgentTextMap failures = m_failures;
    failures.remove(client);
    setFailures(failures);

    ready([this, client, action, then](const AgentLinker &linker) {
        inBackground<std::optional<QString>>(
            [action, linker] { return attempt(action, linker); },
            [this, client, then](std::optional<QString> failure) {
                if (failure) {
                    // Read again from the member, as other clients may have finished while this
                    // job ran.
                    AgentTextMap failures = m_failures;
                    failures.insert(client, *failure);
                    setFailures(failures);
                }
                AgentClientSet working = m_working;
                working.remove(client);
                setWorking(working);
                // The callback waits for the new statuses. Its true means that the action ran, not
                // that it succeeded.
                refresh([then] {
                    if (then)
                        then(true);
                });
            });
    });
}

void AgentCenter::connect(AgentClient client, std::function<void()> done)
{
    change(
        client, [client](const AgentLinker &linker) { linker.connect(client); },
        [this, client, done](bool ran) {
            // A refused call must not take credit for the running one.
            if (ran && !m_failures.contains(client)) {
                AgentClientSet connected = m_justConnected;
                connected.insert(client);
                setJustConnected(connected);
            }
            if (done)
                done();
        });
}

void AgentCenter::disconnect(AgentClient client, std::function<void()> done)
{
    change(
        client, [client](const AgentLinker &linker) { linker.disconnect(client); },
        [this, client, done](bool ran) {
            // This holds for a failed run too, so the mark goes either way.
            if (ran) {
                AgentClientSet connected = m_justConnected;
                connected.remove(client);
                setJustConnected(connected);
            }
            if (done)
                done();
        });
}

namespace {

// Assigns only a real change; true when the value changed.
template <typename T>
bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void AgentCenter::setStatuses(const AgentStatusMap &statuses)
{
    // The signal follows the assignment, so its handlers read the new value.
    if (assign(m_statuses, statuses))
        emit statusesChanged();
}

void AgentCenter::setWorking(const AgentClientSet &working)
{
    if (assign(m_working, working))
        emit workingChanged();
}

void AgentCenter::setFailures(const AgentTextMap &failures)
{
    if (assign(m_failures, failures))
        emit failuresChanged();
}

void AgentCenter::setJustConnected(const AgentClientSet &justConnected)
{
    if (assign(m_justConnected, justConnected))
        emit justConnectedChanged();
}

void AgentCenter::setSetupCommands(const AgentTextMap &setupCommands)
{
    // Reached only from linkerBuilt(), so this signals at most once.
    if (assign(m_setupCommands, setupCommands))
        emit setupCommandsChanged();
}
