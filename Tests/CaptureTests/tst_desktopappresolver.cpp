/*
 * Checks how DesktopAppResolver turns window hints and .desktop files into an application id and
 * name. initTestCase() writes a small tree of entries into a temporary folder that the tests share
 * and only read. Most tests build their own resolver on that folder and compare ids, which must
 * agree whether they come from a window or from a picked file. The last test uses two folders of
 * its own to check precedence between them.
 */
#include "DesktopAppResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Hints = DesktopAppResolver::WindowHints;
// Needed for WindowHints to serve as a test data column and be fetched by QFETCH.
Q_DECLARE_METATYPE(Hints)

class TestDesktopAppResolver : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Creates missing parent folders, so a relative path may name a subfolder. The file is closed,
    // and so flushed, when f goes out of scope.
    void entry(const QString &relPath, const QByteArray &body)
    {
        const QString path = dir.filePath(relPath);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(body);
    }

private slots:
    void initTestCase()
    {
        entry(QStringLiteral("org.gnome.TextEditor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\n");
        // The action group has a Name of its own; a parser that ignored groups would report "New
        // Window" in place of "Visual Editor".
        entry(QStringLiteral("code.desktop"),
              "[Desktop Entry]\nType=Application\nName=Visual Editor\nStartupWMClass=Code\n"
              "[Desktop Action new]\nName=New Window\n");
        entry(QStringLiteral("kde/org.kde.kate.desktop"), "[Desktop Entry]\nType=Application\nName=Kate\n");
        entry(QStringLiteral("firefox.desktop"), "[Desktop Entry]\nType=Application\nName=Firefox\n");
        // Has the right type and a name, so only Hidden=true can be the reason it is not found.
        entry(QStringLiteral("gone.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
        entry(QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.com\n");
        // Two folders deep, with a window class that matches neither file name nor folder.
        entry(QStringLiteral("wine/Programs/KeePass.desktop"),
              "[Desktop Entry]\nType=Application\nName=KeePass\nStartupWMClass=keepass.exe\n");
        entry(QStringLiteral("helper.desktop"), "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
    }

    void resolve_data()
    {
        QTest::addColumn<Hints>("hints");
        QTest::addColumn<QString>("id");    // "-" for none
        QTest::addColumn<QString>("name");

        // Builds hints holding just the two WM_CLASS strings, instance first.
        const auto wm = [](const char *instance, const char *cls) {
            Hints h;
            h.wmInstance = QString::fromLatin1(instance);
            h.wmClass = QString::fromLatin1(cls);
            return h;
        };
        Hints gtk;
        gtk.gtkApplicationID = QStringLiteral("org.gnome.TextEditor");
        QTest::newRow("gtk application id") << gtk << "org.gnome.TextEditor" << "Text Editor";
        Hints kde;
        // Folder separators become dashes in the id: kde/org.kde.kate.desktop is kde-org.kde.kate.
        kde.kdeDesktopFile = QStringLiteral("kde-org.kde.kate");
        QTest::newRow("kde desktop file, in a subfolder") << kde << "kde-org.kde.kate" << "Kate";
        // The class "Wine" matches no entry, so the instance has to be compared with
        // StartupWMClass too.
        QTest::newRow("class of an entry in a subfolder")
            << wm("keepass.exe", "Wine") << "wine-Programs-KeePass" << "KeePass";
        QTest::newRow("StartupWMClass") << wm("code", "Code") << "code" << "Visual Editor";
        QTest::newRow("class names the file") << wm("Navigator", "firefox") << "firefox" << "Firefox";
        // "TextEditor" equals the part of org.gnome.TextEditor after its last dot.
        QTest::newRow("last part of a reverse-DNS id")
            << wm("gnome-text-editor", "TextEditor") << "org.gnome.TextEditor" << "Text Editor";
        QTest::newRow("no entry: the bare class") << wm("xterm", "XTerm") << "XTerm" << "XTerm";
        // The entry's name is "Gone"; getting the lower-case class back for both id and name shows
        // that the entry was not used.
        Hints hidden;
        hidden.wmClass = QStringLiteral("gone");
        QTest::newRow("hidden entries do not count") << hidden << "gone" << "gone";
        QTest::newRow("nothing known") << Hints{} << "-" << "-";
        // The process id outranks the class, which alone would give Firefox. The expected name is
        // that of the test program.
        Hints own;
        own.pid = QCoreApplication::applicationPid();
        own.wmClass = QStringLiteral("firefox");
        QTest::newRow("our own window") << own << "org.trovella.Trovella" << "tst_desktopappresolver";
    }
    void resolve()
    {
        QFETCH(Hints, hints);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QGuiApplication::setDesktopFileName(QStringLiteral("org.trovella.Trovella"));
        DesktopAppResolver resolver({dir.path()});
        const RunningApplication app = resolver.resolve(hints);
        // An unset value turns into "-", so it cannot be mistaken for an empty string.
        QCOMPARE(app.bundleID.value_or(QStringLiteral("-")), id);
        QCOMPARE(app.localizedName.value_or(QStringLiteral("-")), name);
    }

    void entryForFile()
    {
        DesktopAppResolver resolver({dir.path()});
        // German applies only to the lookup, which should then pick Name[de]. It is reset before
        // the checks, since a failing one returns at once and would leave it set for later tests.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto e = resolver.entryForFile(dir.filePath(QStringLiteral("org.gnome.TextEditor.desktop")));
        QLocale::setDefault(QLocale::c());
        QVERIFY(e);
        QCOMPARE(e->id, QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(e->name, QStringLiteral("Texteditor"));
        // A link entry and a hidden one are refused even when picked directly by path.
        QVERIFY(!resolver.entryForFile(dir.filePath(QStringLiteral("link.desktop"))));
        QVERIFY(!resolver.entryForFile(dir.filePath(QStringLiteral("gone.desktop"))));
    }

    // The id a picked file is stored under is the id its windows resolve to.
    void desktopFileID_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        QTest::newRow("top level") << "firefox.desktop" << "firefox";
        QTest::newRow("subfolder") << "kde/org.kde.kate.desktop" << "kde-org.kde.kate";
        QTest::newRow("two folders down") << "wine/Programs/KeePass.desktop" << "wine-Programs-KeePass";
        // With no applications folder above it, only the file's base name is left as the id.
        QTest::newRow("outside every applications folder") << "/elsewhere/apps/KeePass.desktop" << "KeePass";
    }
    void desktopFileID()
    {
        QFETCH(QString, file);
        QFETCH(QString, id);
        const QString path = QDir::isAbsolutePath(file) ? file : dir.filePath(file);
        // The first folder does not contain the file, so the search has to go on to the second.
        QCOMPARE(DesktopAppResolver::desktopFileID(path, {QStringLiteral("/nowhere"), dir.path()}), id);
        // Through a link to the folder, too.
        const QString link = dir.path() + QStringLiteral("-link");
        // The link sits beside the temporary folder, not in it, and is made anew for each row, so
        // a leftover has to go first or QFile::link would fail.
        QFile::remove(link);
        QVERIFY(QFile::link(dir.path(), link));
        // Here the folder is given by its link and the file by its real path; comparing the two as
        // plain strings would find no match and lose the subfolder prefix.
        QCOMPARE(DesktopAppResolver::desktopFileID(path, {link}), id);
        QFile::remove(link);
    }

    void pickedEntryMatchesTheResolvedWindow()
    {
        DesktopAppResolver resolver({dir.path()});
        const auto picked = resolver.entryForFile(dir.filePath(QStringLiteral("wine/Programs/KeePass.desktop")));
        QVERIFY(picked);
        Hints hints;
        hints.wmInstance = QStringLiteral("keepass.exe");
        hints.wmClass = QStringLiteral("Wine");
        // Compared with picked->id rather than a literal: an exclusion stored from a picked file
        // works only if both routes give the same id.
        QCOMPARE(resolver.resolve(hints).bundleID, std::optional<QString>(picked->id));
    }

    void applications()
    {
        QTemporaryDir home, system;
        // The QVERIFY inside returns from the lambda, not from the test, but still marks the test
        // as failed.
        const auto write = [](const QTemporaryDir &root, const QString &file, const QByteArray &body) {
            QDir().mkpath(QFileInfo(root.filePath(file)).path());
            QFile f(root.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(body);
        };
        write(system, "zed.desktop", "[Desktop Entry]\nType=Application\nName=Zed\n");
        write(system, "removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\n");
        write(system, "menuless.desktop", "[Desktop Entry]\nType=Application\nName=Menuless\nNoDisplay=true\n");
        write(system, "sub/apple.desktop", "[Desktop Entry]\nType=Application\nName=apple\n");
        // The user's own folder overrides: Hidden removes, a copy renames.
        write(home, "removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
        write(home, "zed.desktop", "[Desktop Entry]\nType=Application\nName=Zed Editor\n");
        // Earlier folders win, so home comes before system.
        DesktopAppResolver resolver({home.path(), system.path()});
        QStringList shown;
        for (const auto &e : resolver.applications())
            shown << e.id + QLatin1Char('=') + e.name;
        // One zed entry is left, under the home name. The menuless and removed entries are absent,
        // and "apple" comes before "Zed Editor".
        QCOMPARE(shown, (QStringList{"sub-apple=apple", "zed=Zed Editor"}));
        // Not in menus, but still an application its windows resolve to.
        QVERIFY(resolver.entryForID(QStringLiteral("menuless")));
        // The hidden copy in home also blocks the visible one in system, instead of letting the
        // lookup fall through to it.
        QVERIFY(!resolver.entryForID(QStringLiteral("removed")));
    }
};

QTEST_MAIN(TestDesktopAppResolver)
#include "tst_desktopappresolver.moc"
