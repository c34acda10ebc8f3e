/*
 * Writes a handful of desktop entries to a temporary folder and checks which application a
 * window's hints lead to. The entries are written once, before the tests that read them. Each row
 * of resolve gives a set of hints with the id and name expected, and a new resolver searches the
 * folder for it; entryForFile reads single entries directly.
 */
#include "DesktopAppResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Hints = DesktopAppResolver::WindowHints;
Q_DECLARE_METATYPE(Hints)

class TestDesktopAppResolver : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Creates the subfolders a path needs. A failed write ends the whole program, as the tests
    // mean nothing without their entries.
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
        // The action group has a Name of its own further down, which must not replace "Visual
        // Editor".
        entry(QStringLiteral("code.desktop"),
              "[Desktop Entry]\nType=Application\nName=Visual Editor\nStartupWMClass=Code\n"
              "[Desktop Action new]\nName=New Window\n");
        // The subfolder becomes part of the id, joined with a dash: kde/org.kde.kate.desktop gives
        // kde-org.kde.kate.
        entry(QStringLiteral("kde/org.kde.kate.desktop"), "[Desktop Entry]\nType=Application\nName=Kate\n");
        entry(QStringLiteral("firefox.desktop"), "[Desktop Entry]\nType=Application\nName=Firefox\n");
        entry(QStringLiteral("gone.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
        entry(QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.com\n");
    }

    void resolve_data()
    {
        QTest::addColumn<Hints>("hints");
        QTest::addColumn<QString>("id");    // "-" for none
        QTest::addColumn<QString>("name");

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
        kde.kdeDesktopFile = QStringLiteral("kde-org.kde.kate");
        QTest::newRow("kde desktop file, in a subfolder") << kde << "kde-org.kde.kate" << "Kate";
        QTest::newRow("StartupWMClass") << wm("code", "Code") << "code" << "Visual Editor";
        // No entry is called Navigator, so the class, not the instance, finds the file.
        QTest::newRow("class names the file") << wm("Navigator", "firefox") << "firefox" << "Firefox";
        QTest::newRow("last part of a reverse-DNS id")
            << wm("gnome-text-editor", "TextEditor") << "org.gnome.TextEditor" << "Text Editor";
        QTest::newRow("no entry: the bare class") << wm("xterm", "XTerm") << "XTerm" << "XTerm";
        Hints hidden;
        hidden.wmClass = QStringLiteral("gone");
        // The name expected is the class "gone", not "Gone" from the file, which shows that the
        // entry was passed over.
        QTest::newRow("hidden entries do not count") << hidden << "gone" << "gone";
        QTest::newRow("nothing known") << Hints{} << "-" << "-";
        Hints own;
        own.pid = QCoreApplication::applicationPid();
        own.wmClass = QStringLiteral("firefox");
        // The process id outranks the class, which would otherwise lead to Firefox. The name is
        // the application name, which Qt takes from the executable by default.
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
        QCOMPARE(app.bundleID.value_or(QStringLiteral("-")), id);
        QCOMPARE(app.localizedName.value_or(QStringLiteral("-")), name);
    }

    void entryForFile()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto e = DesktopAppResolver::entryForFile(dir.filePath(QStringLiteral("org.gnome.TextEditor.desktop")));
        // Reset before the checks: a failed check returns at once and would leave the German
        // locale to later tests.
        QLocale::setDefault(QLocale::c());
        QVERIFY(e);
        QCOMPARE(e->id, QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(e->name, QStringLiteral("Texteditor"));
        QVERIFY(!DesktopAppResolver::entryForFile(dir.filePath(QStringLiteral("link.desktop"))));
        QVERIFY(!DesktopAppResolver::entryForFile(dir.filePath(QStringLiteral("gone.desktop"))));
    }
};

QTEST_MAIN(TestDesktopAppResolver)
#include "tst_desktopappresolver.moc"
