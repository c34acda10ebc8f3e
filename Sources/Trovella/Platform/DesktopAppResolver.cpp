#include "DesktopAppResolver.h"

#include "OutsideFile.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

namespace {

// A desktop entry is a few kilobytes; anything far larger is not one.
constexpr qint64 maxEntryBytes = 256 * 1024;

// Works in one pass from left to right, so an escaped backslash followed by n gives a backslash
// and an n, not a line break. Unknown sequences and a lone backslash at the end are kept as they
// are.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += c; out += n; break;
        }
    }
    return out;
}

} // namespace

DesktopAppResolver::DesktopAppResolver(QStringList applicationDirs) : dirs_(std::move(applicationDirs)) {}

DesktopAppResolver &DesktopAppResolver::shared()
{
    static DesktopAppResolver resolver;
    return resolver;
}

QStringList DesktopAppResolver::defaultApplicationDirs()
{
    // The user's own directory comes first in this list, so its entries win over the system's in
    // the scan.
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QString DesktopAppResolver::desktopFileID(const QString &path, const QStringList &dirs)
{
    const QFileInfo file(path);
    QString id = file.fileName();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(int(sizeof(".desktop") - 1));
    // The folder as given, then with links resolved (a folder reached
    // through a link is still that folder).
    const QString folder = QDir::cleanPath(file.absolutePath());
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (const QString &candidate : {folder, canonicalFolder}) {
        if (candidate.isEmpty())
            continue;
        for (const QString &dir : dirs) {
            for (const QString &root : {QDir::cleanPath(QDir(dir).absolutePath()), QFileInfo(dir).canonicalFilePath()}) {
                if (root.isEmpty())
                    continue;
                if (candidate == root)
                    return id;
                if (candidate.startsWith(root + u'/')) {
                    QString prefix = candidate.mid(root.size() + 1);
                    prefix.replace(u'/', u'-');
                    return prefix + u'-' + id;
                }
            }
        }
    }
    return id;
}

std::optional<DesktopAppResolver::Entry> DesktopAppResolver::entryForFile(const QString &path) const
{
    auto entry = readEntry(path);
    if (entry)
        entry->id = desktopFileID(path, dirs_);
    return entry;
}

std::optional<DesktopAppResolver::Entry> DesktopAppResolver::readEntry(const QString &path)
{
    if (!path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    const OutsideFile::Result file = OutsideFile::read(path, maxEntryBytes);
    if (file.status != OutsideFile::Status::ok)
        return std::nullopt;
    const QString text = QString::fromUtf8(file.bytes);

    const QString lang = QLocale().name();  // "de_DE"
    const QString shortLang = lang.section(u'_', 0, 0);
    QString name, nameLang, nameShort, type, wmClass, icon;
    bool inMain = false;
    bool hidden = false;
    bool noDisplay = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed().toString());
        if (key == u"Name")
            name = value;
        else if (key == QStringLiteral("Name[") + lang + u']')
            nameLang = value;
        else if (key == QStringLiteral("Name[") + shortLang + u']')
            nameShort = value;
        else if (key == u"Type")
            type = value;
        else if (key == u"StartupWMClass")
            wmClass = value;
        else if (key == u"Icon")
            icon = value;
        else if (key == u"Hidden")
            hidden = value == u"true";
        else if (key == u"NoDisplay")
            noDisplay = value == u"true";
    }
    if (type != u"Application" || hidden)
        return std::nullopt;

    const QFileInfo info(path);
    Entry e;
    e.path = info.absoluteFilePath();
    e.id = info.completeBaseName();
    e.name = !nameLang.isEmpty() ? nameLang : !nameShort.isEmpty() ? nameShort : name;
    if (e.name.isEmpty())
        e.name = e.id;
    e.startupWMClass = wmClass;
    e.icon = icon;
    e.noDisplay = noDisplay;
    return e;
}

void DesktopAppResolver::scanIfNeeded(bool force)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (scannedAt_.isValid() && (!force || scannedAt_.secsTo(now) < 30))
        return;
    scannedAt_ = now;
    entries_.clear();
    byID_.clear();
    QSet<QString> claimed;
    for (const QString &dir : std::as_const(dirs_)) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = desktopFileID(path, {dir});
            // An earlier directory overrides a later one, also with a Hidden
            // entry, which removes the application.
            if (claimed.contains(id))
                continue;
            claimed.insert(id);
            if (auto e = readEntry(path)) {
                e->id = id;
                byID_.insert(id, int(entries_.size()));
                entries_.append(*e);
            }
        }
    }
}

std::optional<DesktopAppResolver::Entry> DesktopAppResolver::entryForID(const QString &id)
{
    if (id.isEmpty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    scanIfNeeded(false);
    auto it = byID_.constFind(id);
    if (it == byID_.constEnd()) {
        scanIfNeeded(true);  // installed since the last scan?
        // Looked up afresh, because a rescan clears the hash and invalidates the old iterator.
        it = byID_.constFind(id);
        if (it == byID_.constEnd())
            return std::nullopt;
    }
    return entries_.at(*it);
}

QVector<DesktopAppResolver::Entry> DesktopAppResolver::applications()
{
    QVector<Entry> shown;
    {
        std::lock_guard lock(mutex_);
        scanIfNeeded(true);
        for (const Entry &e : std::as_const(entries_))
            if (!e.noDisplay)
                shown.append(e);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(shown.begin(), shown.end(),
                     [&collator](const Entry &a, const Entry &b) { return collator.compare(a.name, b.name) < 0; });
    return shown;
}

// Goes from strict to loose: exact StartupWMClass, then the same ignoring case, then the entry id.
// Within each pass the class is tried before the instance, and among equal matches the entry
// scanned first wins, so earlier directories keep their precedence. The caller must hold mutex_.
std::optional<DesktopAppResolver::Entry> DesktopAppResolver::matchWindowClass(const QString &instance, const QString &cls)
{
    const auto find = [&]() -> std::optional<Entry> {
        const QStringList keys{cls, instance};
        // StartupWMClass names the class the application's windows carry.
        for (const QString &key : keys) {
            if (key.isEmpty())
                continue;
            for (const Entry &e : std::as_const(entries_))
                if (!e.startupWMClass.isEmpty() && e.startupWMClass == key)
                    return e;
        }
        for (const QString &key : keys) {
            if (key.isEmpty())
                continue;
            for (const Entry &e : std::as_const(entries_))
                if (!e.startupWMClass.isEmpty() && e.startupWMClass.compare(key, Qt::CaseInsensitive) == 0)
                    return e;
        }
        // Else the file name: "firefox.desktop", or the last part of a
        // reverse-DNS id ("org.gnome.Nautilus" for class "Nautilus").
        for (const QString &key : keys) {
            if (key.isEmpty())
                continue;
            // The whole id goes before its last part, so for "foo" an entry "foo" beats
            // "org.example.foo" wherever the two stand in the list.
            for (const Entry &e : std::as_const(entries_))
                if (e.id.compare(key, Qt::CaseInsensitive) == 0)
                    return e;
            for (const Entry &e : std::as_const(entries_))
                if (e.id.section(u'.', -1).compare(key, Qt::CaseInsensitive) == 0)
                    return e;
        }
        return std::nullopt;
    };
    scanIfNeeded(false);
    if (auto e = find())
        return e;
    // If the last scan is under 30 seconds old this does nothing, and the second search fails like
    // the first.
    scanIfNeeded(true);
    return find();
}

RunningApplication DesktopAppResolver::resolve(const WindowHints &hints)
{
    RunningApplication app;
    app.pid = hints.pid;

    if (hints.pid > 0 && hints.pid == QCoreApplication::applicationPid()) {
        if (auto own = RunningApplication::ownBundleID()) {
            app.bundleID = own;
            app.localizedName = QCoreApplication::applicationName();
            return app;
        }
    }

    if (!hints.appID.isEmpty()) {
        if (auto e = entryForID(hints.appID)) {
            app.bundleID = e->id;
            app.localizedName = e->name;
            return app;
        }
        // Xwayland windows carry their WM_CLASS class as app id.
        WindowHints byClass;
        byClass.wmClass = hints.appID;
        byClass.pid = hints.pid;
        return resolve(byClass);
    }

    for (QString id : {hints.gtkApplicationID, hints.kdeDesktopFile}) {
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (id.isEmpty())
            continue;
        app.bundleID = id;
        if (auto e = entryForID(id))
            app.localizedName = e->name;
        else
            app.localizedName = id;
        return app;
    }

    if (hints.wmInstance.isEmpty() && hints.wmClass.isEmpty())
        return app;  // nothing ties the window to an application

    std::optional<Entry> match;
    {
        std::lock_guard lock(mutex_);
        match = matchWindowClass(hints.wmInstance, hints.wmClass);
    }
    if (match) {
        app.bundleID = match->id;
        app.localizedName = match->name;
    } else {
        const QString cls = hints.wmClass.isEmpty() ? hints.wmInstance : hints.wmClass;
        app.bundleID = cls;
        app.localizedName = cls;
    }
    return app;
}
