/*
 * Stages the application's windows from environment variables, saves them as PNG files and ends
 * the process. runIfRequested polls until a library window is visible or a deadline passes,
 * prepare then resizes, imports and connects, show opens what the mode names, and capture grabs
 * the windows. The stages are single-shot timers on qApp, so the event loop keeps painting and
 * loading in between, and only the delays order them. The parsing functions work on plain strings
 * and touch no service.
 */
#include "DebugSnapshot.h"

#include "AppCommands.h"
#include "AppServices.h"
#include "Appearance.h"
#include "ConnectorRegistry.h"
#include "DebugSnapshotWindows.h"
#include "LibraryStore.h"
#include "Log.h"
#include "ConnectorCenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace DebugSnapshot {

namespace {

constexpr int checkMilliseconds = 100;
constexpr int settleMilliseconds = 800;
constexpr int showMilliseconds = 1500;
// Counted from the end of prepare, while showMilliseconds counts from inside it: what show opens
// has about 3000 ms (4500 - 1500) to load and paint before it is grabbed.
constexpr int captureMilliseconds = 4500;
constexpr qint64 deadlineMilliseconds = 15000;
constexpr int minimumWidth = 100;

// With upOnly false the first window whose object name contains "library" is returned, even hidden
// or tiny, which is enough for resizing it. With upOnly true it must also be visible and wider
// than minimumWidth.
QWidget *firstLibraryWindow(bool upOnly)
{
    for (QWidget *window : DebugSnapshotWindows::shared().windows()) {
        if (!window->objectName().contains(QLatin1String("library")))
            continue;
        if (!upOnly)
            return window;
        if (window->isVisible() && window->width() > minimumWidth)
            return window;
    }
    return nullptr;
}

void whenLibraryWindowIsUp(qint64 deadline, std::function<void()> action)
{
    // Past the deadline the action runs all the same, so the process still reaches its exit when
    // no library window ever appears.
    if (firstLibraryWindow(true) || QDateTime::currentMSecsSinceEpoch() > deadline) {
        QTimer::singleShot(settleMilliseconds, qApp, std::move(action));
        return;
    }
    // Each check is a fresh timer, so waiting neither blocks the event loop nor deepens the stack.
    // The lambda is mutable because the action is moved on to the next round.
    QTimer::singleShot(checkMilliseconds, qApp, [deadline, action = std::move(action)]() mutable {
        whenLibraryWindowIsUp(deadline, std::move(action));
    });
}

// A mode not listed here opens nothing, yet still serves as the file prefix in runIfRequested.
void show(AppServices &services, const QString &mode)
{
    if (mode == QLatin1String("welcome")) {
        services.library->setShowWelcome(true);
    } else if (mode == QLatin1String("quick")) {
        AppCommands::showQuickSearch(true);
    } else if (mode == QLatin1String("settings")) {
        if (services.openSettingsWindow)
            services.openSettingsWindow();
    } else if (mode == QLatin1String("select")) {
        // The first image in the store's order is selected; without one, the empty id is passed
        // on.
        QString id;
        for (const Item &item : services.library->items()) {
            if (item.kind == ItemKind::image) {
                id = item.id;
                break;
            }
        }
        services.library->setSelectedID(id);
    }
}

void prepare(AppServices &services, const QString &mode)
{
    // Here the window may still be hidden, since the wait can also end by its deadline. With no
    // library window at all, only the resizing is skipped.
    if (QWidget *window = firstLibraryWindow(false)) {
        const bool compact = value(QStringLiteral("TROVELLA_SNAPSHOT_COMPACT")) == QLatin1String("1");
        const QSize content = compact ? QSize(780, 480) : QSize(1160, 740);
        // invokeMethod returns false when the window has no invokable setContentSize; the plain
        // widget resize then takes its place.
        if (!QMetaObject::invokeMethod(window, "setContentSize", Q_ARG(QSize, content)))
            window->resize(content);
    }

    if (environment().contains(QStringLiteral("TROVELLA_SNAPSHOT_IMPORT")))
        services.library->importFiles(importURLs(value(QStringLiteral("TROVELLA_SNAPSHOT_IMPORT")),
                                                 QDir::currentPath()));

    for (const ConnectSpec &spec : parseConnectSpecs(value(QStringLiteral("TROVELLA_SNAPSHOT_CONNECT")))) {
        const auto connector = ConnectorRegistry::connector(spec.connectorID);
        if (!connector || !services.connectors)
            continue;
        QPointer<ConnectorCenter> center = services.connectors;
        // The zero delay lets prepare return first. The connector center is held by a QPointer, as
        // it could be gone when the timer fires.
        QTimer::singleShot(0, qApp, [center, connector, spec] {
            if (!center)
                return;
            // A failure is only logged: the capture timer runs independently and does not wait for
            // the connection.
            center->connect(connector, QString(), spec.values, std::nullopt,
                            [](const std::optional<QString> &error) {
                                if (error)
                                    trovellaLog(QStringLiteral("Trovella: snapshot connect failed: ") + *error);
                            });
        });
    }

    // The mode is copied because the caller's string no longer exists when the timer fires.
    QTimer::singleShot(showMilliseconds, qApp, [&services, mode] { show(services, mode); });
}

} // namespace

const QHash<QString, QString> &environment()
{
    static const QHash<QString, QString> copy = [] {
        QHash<QString, QString> values;
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys())
            values.insert(key, env.value(key));
        return values;
    }();
    return copy;
}

QString value(const QString &name)
{
    return environment().value(name);
}

// "+12" gives 12 and "-3" gives -3; "", "+" and "1a" give nothing. The digits are checked by hand
// because toLongLong alone ignores surrounding spaces, so " 12" would pass.
std::optional<qint64> parseStep(const QString &text)
{
    int start = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        start = 1;
    if (text.size() == start)
        return std::nullopt;
    for (int i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // toLongLong takes a leading "+" and rejects what overflows.
    const qint64 number = text.toLongLong(&ok, 10);
    // After the digit check only a number outside 64 bits fails here, such as 9223372036854775808.
    if (!ok)
        return std::nullopt;
    return number;
}

qint64 welcomeStep()
{
    return parseStep(value(QStringLiteral("TROVELLA_SNAPSHOT_STEP"))).value_or(0);
}

// "a|k=v&n=2;b" gives two specs: "a" with k=v and n=2, and "b" without values.
QList<ConnectSpec> parseConnectSpecs(const QString &text)
{
    QList<ConnectSpec> specs;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Only the first bar separates, so a value may contain further bars.
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        QStringList pieces = bar < 0 ? QStringList{entry} : QStringList{entry.left(bar), entry.mid(bar + 1)};
        pieces.removeAll(QString());
        // A spec of bars only has no identifier left.
        if (pieces.isEmpty())
            continue;
        ConnectSpec spec;
        spec.connectorID = pieces.first();
        if (pieces.size() > 1) {
            for (const QString &pair : pieces[1].split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                const qsizetype equals = pair.indexOf(QLatin1Char('='));
                // A pair needs both a key and a value: "k", "=v" and "k=" are skipped. Only the
                // first "=" splits, so "k=a=b" stores "a=b", and the last of several equal keys
                // wins.
                if (equals <= 0 || equals == pair.size() - 1)
                    continue;
                spec.values.insert(pair.left(equals), pair.mid(equals + 1));
            }
        }
        specs << spec;
    }
    return specs;
}

QList<QUrl> importURLs(const QString &text, const QString &directory)
{
    QList<QUrl> urls;
    const QDir base(directory);
    // absoluteFilePath leaves absolute paths alone. With the directory "/home/x", "../a.png"
    // becomes "/home/a.png" once cleaned. A path that itself contains ":" cannot be given.
    for (const QString &path : text.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        urls << QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(path)));
    return urls;
}

std::optional<QString> filePrefix(const QString &show)
{
    if (show.isEmpty())
        return QStringLiteral("library");
    // The prefix becomes part of a path inside the folder.
    if (show.contains(QLatin1Char('/')) || show.contains(QChar(0)))
        return std::nullopt;
    return show;
}

// The folder must exist already: nothing here creates it, and a failed save just leaves the path
// out of the result.
QStringList capture(const QList<QWidget *> &windows, const QString &prefix, const QString &folder)
{
    QStringList written;
    // The index also advances over skipped windows. If the second of three is hidden, the files
    // are library-0.png and library-2.png, so a window's number does not depend on which others
    // are visible.
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QWidget *window = windows[i];
        if (!window || !window->isVisible() || window->width() <= minimumWidth)
            continue;
        const QPixmap picture = window->grab();
        if (picture.isNull())
            continue;
        const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(prefix).arg(i));
        // Removing the old file first keeps a failed save from leaving an earlier run's picture
        // under this name.
        QFile::remove(path);
        if (picture.save(path, "PNG"))
            written << path;
    }
    return written;
}

void runIfRequested()
{
    const QString folder = value(QStringLiteral("TROVELLA_SNAPSHOT_DIR"));
    if (folder.isEmpty())
        return;

    const QString appearance = value(QStringLiteral("TROVELLA_SNAPSHOT_APPEARANCE"));
    // Any other value leaves the scheme as it is. Forcing it before the wait means the windows are
    // staged and grabbed in that scheme.
    if (appearance == QLatin1String("light"))
        Appearance::shared().setForcedScheme(ColorScheme::light);
    else if (appearance == QLatin1String("dark"))
        Appearance::shared().setForcedScheme(ColorScheme::dark);

    AppServices &services = AppServices::shared();
    const QString mode = value(QStringLiteral("TROVELLA_SNAPSHOT_SHOW"));
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + deadlineMilliseconds;
    // The lambdas copy mode and folder because they run long after this function has returned.
    whenLibraryWindowIsUp(deadline, [&services, mode, folder] {
        prepare(services, mode);
        QTimer::singleShot(captureMilliseconds, qApp, [mode, folder] {
            if (const auto prefix = filePrefix(mode))
                capture(DebugSnapshotWindows::shared().windows(), *prefix, folder);
            else
                trovellaLog(QStringLiteral("Trovella: snapshot show mode contains \"/\"; no files written"));
            // A direct exit, as the mode promises: nothing else runs.
            std::_Exit(0);
        });
    });
}

} // namespace DebugSnapshot
