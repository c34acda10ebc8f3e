/*
 * Keeps a table of shortcuts and actions by id and mirrors it into the desktop backend. define()
 * and resume() go through registerKey(), which records each id as registered or failed and reports
 * the attempt; suspend() releases the registered ones but keeps the table, so resume() can restore
 * them. A press travels from the backend through pressed() to the main loop, and
 * registrationWarning() turns the failed ids and the backend's reach into text.
 */
#include "HotKeyCenter.h"

#include "HotKeyBackend.h"

#include <QCoreApplication>
#include <QStringList>

HotKeyCenter &HotKeyCenter::shared()
{
    // Never deleted, so the destructor does not run for this instance at exit.
    static HotKeyCenter *center = new HotKeyCenter(HotKeyBackend::createDefault());
    return *center;
}

HotKeyCenter::HotKeyCenter(std::unique_ptr<HotKeyBackend> backend, QObject *parent)
    : QObject(parent), backend_(std::move(backend))
{
    backend_->onPressed = [this](quint32 id) { pressed(id); };
}

HotKeyCenter::~HotKeyCenter()
{
    // The backend is a member and is destroyed after this body, so the callback that captures this
    // is cleared first; a press during the backend's teardown then cannot reach a half-destroyed
    // center.
    backend_->onPressed = nullptr;
}

void HotKeyCenter::define(quint32 id, const Shortcut &shortcut, Action action)
{
    definitions_[id] = Definition{shortcut, std::move(action)};
    if (!suspended_)
        registerKey(id);
}

std::optional<Shortcut> HotKeyCenter::shortcut(quint32 id) const
{
    auto it = definitions_.find(id);
    if (it == definitions_.end())
        return std::nullopt;
    return it->second.shortcut;
}

void HotKeyCenter::registerKey(quint32 id)
{
    if (!handlerInstalled_) {
        handlerInstalled_ = true;
        backend_->installHandler();
    }
    // Releases the previous combination first, so redefining an id does not leave its old shortcut
    // held. Does nothing when the id is not registered.
    unregisterKey(id);
    auto it = definitions_.find(id);
    if (it == definitions_.end())
        return;
    if (backend_->registerKey(id, it->second.shortcut)) {
        registered_.insert(id);
        failed_.erase(id);
    } else {
        // The mark stays until a later attempt for this id succeeds; suspend() does not clear it.
        failed_.insert(id);
    }
    if (onStatusChange)
        onStatusChange();
}

void HotKeyCenter::unregisterKey(quint32 id)
{
    if (registered_.erase(id))
        backend_->unregisterKey(id);
}

bool HotKeyCenter::takenElsewhere(const Shortcut &shortcut) const
{
    return backend_->takenElsewhere(shortcut);
}

void HotKeyCenter::suspend()
{
    suspended_ = true;
    // A copy, because unregisterKey() erases from registered_ and would invalidate the iterator of
    // a loop over it.
    const std::set<quint32> ids = registered_;
    for (quint32 id : ids)
        unregisterKey(id);
}

void HotKeyCenter::resume()
{
    suspended_ = false;
    std::vector<quint32> ids;
    for (const auto &entry : definitions_)
        ids.push_back(entry.first);
    for (quint32 id : ids)
        registerKey(id);
}

void HotKeyCenter::pressed(quint32 id)
{
    // The action runs later on the main loop, never inside event dispatch.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Looked up when the queued call runs, so a redefinition made after the press takes
            // effect.
            auto it = definitions_.find(id);
            if (it != definitions_.end() && it->second.action)
                it->second.action();
        },
        Qt::QueuedConnection);
}

QString HotKeyCenter::registrationWarning() const
{
    const auto named = [this](quint32 id) -> QString {
        const auto defined = shortcut(id);
        if (!defined)
            return {};
        const QString name = id == 1   ? QStringLiteral("snip")
                             : id == 2 ? QStringLiteral("quick search")
                                       : QStringLiteral("Trovella");
        return defined->display() + QStringLiteral(" for ") + name;
    };
    QStringList refused;
    for (quint32 id : failed_) { // ascending
        if (const QString text = named(id); !text.isEmpty())
            refused << text;
    }
    const HotKeyBackend::Reach reach = backend_->reach();
    if (reach == HotKeyBackend::Reach::nowhere) {
        if (refused.isEmpty())
            return {};
        return QStringLiteral("This desktop does not let apps set global shortcuts, so ")
               + refused.join(QStringLiteral(" and ")) + (refused.size() == 1 ? QStringLiteral(" does") : QStringLiteral(" do"))
               + QStringLiteral(" not work. Take snips and open quick search from the tray menu or "
                                "the library window.");
    }
    QStringList parts;
    if (!refused.isEmpty())
        parts << QStringLiteral("The desktop would not register ") + refused.join(QStringLiteral(" or "))
                     + QStringLiteral(". Another app may be using it; pick a different shortcut.");
    // Refused and working shortcuts can both be reported: with id 1 failed and id 2 registered,
    // the first part names the snip and the second quick search.
    if (reach == HotKeyBackend::Reach::x11WindowsOnly) {
        QStringList held;
        for (const auto &[id, definition] : definitions_) {
            if (!failed_.count(id))
                held << named(id);
        }
        if (!held.isEmpty())
            parts << QStringLiteral("On this desktop ") + held.join(QStringLiteral(" and "))
                         + (held.size() == 1 ? QStringLiteral(" works") : QStringLiteral(" work"))
                         + QStringLiteral(" only while a window of an X11 app is in front.");
    }
    return parts.join(u' ');
}
