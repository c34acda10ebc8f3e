#pragma once

#include "Shortcut.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>

class HotKeyBackend;

// The app's global hot keys: id 1 takes a snip, id 2 toggles quick search.
// Main thread only.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // Created on first use, over the backend of the running session.
    static HotKeyCenter &shared();

    explicit HotKeyCenter(std::unique_ptr<HotKeyBackend> backend, QObject *parent = nullptr);
    ~HotKeyCenter() override;

    // Stores (or replaces) id's shortcut and action and registers it unless suspended.
    void define(quint32 id, const Shortcut &shortcut, Action action);
    std::optional<Shortcut> shortcut(quint32 id) const;

    // Turns every hot key off while a new shortcut is being recorded.
    void suspend();
    // Registers every defined hot key again.
    void resume();

    bool suspended() const { return suspended_; }
    // Whether another program holds the combination, as far as the desktop
    // tells (a recorder refuses such a combination like a taken one).
    bool takenElsewhere(const Shortcut &shortcut) const;
    const std::set<quint32> &failed() const { return failed_; }

    // Called after each registration attempt.
    std::function<void()> onStatusChange;

    // The text telling the user which shortcuts the desktop refused, or an
    // empty string when none was.
    QString registrationWarning() const;

private:
    struct Definition {
        Shortcut shortcut;
        Action action;
    };

    void registerKey(quint32 id);
    void unregisterKey(quint32 id);
    void pressed(quint32 id);

    std::unique_ptr<HotKeyBackend> backend_;
    std::map<quint32, Definition> definitions_;
    std::set<quint32> registered_;
    bool handlerInstalled_ = false;
    bool suspended_ = false;
    std::set<quint32> failed_;
};
