// The real app on the private desktop: a snip through the global shortcut
// and the crop panel, the saved-snip card over another program, the
// quick-search shortcut as a toggle, a second launch handing its file to
// the running app, the settings window from the keyboard, the welcome sheet
// of a first start, and the snapshot mode.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <sqlite3.h>

#include "../Support/ReadOnlyQuery.h"

#include <csignal>

namespace {

const QString app = QStringLiteral(TROVELLA_BIN_DIR "/trovella");

QList<QStringList> query(const QString &database, const char *sql)
{
    return readOnlyQuery(database, sql);
}

// Runs a desktop tool and returns its standard output.
QString tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Drags across the crop panel once the snip shortcut has opened it.
void dragAcrossCropPanel()
{
    QString panel;
    QTRY_VERIFY_WITH_TIMEOUT(!(panel = tool("xdotool", {"search", "--onlyvisible", "--name", "Drag to snip"})).isEmpty(),
                             10000);
    panel = panel.split('\n').first();
    const QString geometry = tool("xdotool", {"getwindowgeometry", panel});
    const QRegularExpressionMatch at = QRegularExpression("Position: (\\d+),(\\d+)").match(geometry);
    QVERIFY2(at.hasMatch(), qPrintable(geometry));
    const int x = at.captured(1).toInt() + 40, y = at.captured(2).toInt() + 40;
    tool("xdotool", {"mousemove", QString::number(x), QString::number(y), "mousedown", "1"});
    tool("xdotool", {"mousemove", QString::number(x + 60), QString::number(y + 40)});
    tool("xdotool", {"mousemove", QString::number(x + 120), QString::number(y + 90), "mouseup", "1"});
}

QString visibleWindow(const QString &name)
{
    return tool("xdotool", {"search", "--onlyvisible", "--name", name}).split('\n').first();
}

// A window's place and size as xdotool reports them.
QRect windowGeometry(const QString &window)
{
    const QString text = tool("xdotool", {"getwindowgeometry", window});
    const QRegularExpressionMatch at = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(text);
    const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(text);
    if (!at.hasMatch() || !size.hasMatch())
        return {};
    return QRect(at.captured(1).toInt(), at.captured(2).toInt(), size.captured(1).toInt(), size.captured(2).toInt());
}

// The app's shown windows no larger than a tray icon.
int trayIcons()
{
    int icons = 0;
    for (const QString &window : tool("xdotool", {"search", "--onlyvisible", "--class", "^trovella$"}).split('\n')) {
        const QRect geometry = window.isEmpty() ? QRect() : windowGeometry(window);
        if (geometry.isValid() && geometry.width() <= 48 && geometry.height() <= 48)
            ++icons;
    }
    return icons;
}

int visibleAppWindows()
{
    const QString found = tool("xdotool", {"search", "--onlyvisible", "--class", "^trovella$"});
    return found.isEmpty() ? 0 : int(found.split('\n').size());
}

QString makeImage(const QTemporaryDir &dir, const QString &name, const QColor &color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QPainter(&image).fillRect(8, 8, 24, 16, Qt::white);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

} // namespace

class AppDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runningApp();
    void snipCardOverAnotherProgram();
    void settingsFromTheKeyboard();
    void welcomeSheet();
    void trayStartedLater();
    void snapshotMode_data();
    void snapshotMode();
    void quitSignalStoresQueuedCaptures_data();
    void quitSignalStoresQueuedCaptures();

private:
    QProcessEnvironment environment(const QString &library) const;
    bool launch(QProcess &running, const QProcessEnvironment &env) const;
    static void stopApp(QProcess &running);
    QTemporaryDir root;
};

void AppDesktopTest::initTestCase()
{
    if (!QFile::exists(app))
        QSKIP("the trovella app is not built");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the private desktop");
    QVERIFY(root.isValid());
    QVERIFY(QDir().mkpath(root.filePath("runtime")));
    QVERIFY(QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Onboarding is done for every run but the welcome sheet's own.
    QSettings(root.filePath("config/Trovella/app-desktop-test.conf"), QSettings::IniFormat)
        .setValue("didOnboard", true);
}

QProcessEnvironment AppDesktopTest::environment(const QString &library) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TROVELLA_HOME", library);
    env.insert("TROVELLA_DEFAULTS_SUITE", "app-desktop-test");
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

// Starts the app with the test's environment, its output passed through.
bool AppDesktopTest::launch(QProcess &running, const QProcessEnvironment &env) const
{
    running.setProcessEnvironment(env);
    running.setProcessChannelMode(QProcess::ForwardedChannels);
    running.start(app, {});
    return running.waitForStarted();
}

void AppDesktopTest::stopApp(QProcess &running)
{
    running.terminate();
    if (!running.waitForFinished(10000))
        running.kill();
}

void AppDesktopTest::runningApp()
{
    const QString library = root.filePath("library");
    const QString database = library + "/trovella.sqlite";
    QProcess running;
    QVERIFY(launch(running, environment(library)));
    const auto stop = qScopeGuard([&] { stopApp(running); });
    // Up: the library window is shown at launch.
    QTRY_VERIFY_WITH_TIMEOUT(!tool("xdotool", {"search", "--onlyvisible", "--name", "^Trovella$"}).isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database), 10000);

    // Snip: the shortcut opens the crop panel; a drag across it saves the region.
    QTest::qWait(500);
    tool("xdotool", {"key", "ctrl+alt+s"});
    dragAcrossCropPanel();
    if (QTest::currentTestFailed())
        return;
    const char *snips = "SELECT kind, width > 0 FROM items WHERE method = 'snip'";
    QTRY_COMPARE_WITH_TIMEOUT(query(database, snips).size(), 1, 15000);
    QCOMPARE(query(database, snips).first(), (QStringList{"image", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(tool("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}).contains("image/png"),
                             5000);

    // Quick search: the second shortcut shows the panel, pressing it again hides it.
    tool("xdotool", {"key", "ctrl+alt+k"});
    QTRY_VERIFY_WITH_TIMEOUT(!tool("xdotool", {"search", "--onlyvisible", "--name", "^Quick Search$"}).isEmpty(),
                             5000);
    QTest::qWait(300);
    tool("xdotool", {"key", "ctrl+alt+k"});
    QTRY_VERIFY_WITH_TIMEOUT(tool("xdotool", {"search", "--onlyvisible", "--name", "^Quick Search$"}).isEmpty(), 5000);

    // A second launch with a file hands it over and ends at once.
    const QString picture = makeImage(root, "handed.png", Qt::darkCyan);
    QProcess later;
    later.setProcessEnvironment(environment(library));
    later.start(app, {picture});
    QVERIFY(later.waitForFinished(20000));
    QCOMPARE(later.exitCode(), 0);
    const char *manual = "SELECT width, height FROM items WHERE method = 'manual'";
    QTRY_COMPARE_WITH_TIMEOUT(query(database, manual).size(), 1, 15000);
    QCOMPARE(query(database, manual).first(), (QStringList{"64", "48"}));
    QCOMPARE(running.state(), QProcess::Running);
}

void AppDesktopTest::snipCardOverAnotherProgram()
{
    // A snip begun while another program is in front is confirmed by the
    // saved-snip card, although the crop panel is the app's own window.
    const QString library = root.filePath("card-library");
    QProcess running;
    QVERIFY(launch(running, environment(library)));
    QProcess other;
    const auto stop = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(5000);
        stopApp(running);
    });
    QTRY_COMPARE_WITH_TIMEOUT(visibleAppWindows(), 1, 20000);

    other.start("xmessage", {"-geometry", "+40+40", "another program"});
    QVERIFY(other.waitForStarted());
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = tool("xdotool", {"search", "--onlyvisible", "--class", "xmessage"})).isEmpty(),
                             10000);
    window = window.split('\n').first();
    tool("xdotool", {"windowactivate", "--sync", window});
    QTRY_COMPARE_WITH_TIMEOUT(tool("xdotool", {"getactivewindow"}), window, 5000);
    QTest::qWait(500);

    tool("xdotool", {"key", "ctrl+alt+s"});
    dragAcrossCropPanel();
    if (QTest::currentTestFailed())
        return;
    const QString database = library + "/trovella.sqlite";
    QTRY_COMPARE_WITH_TIMEOUT(query(database, "SELECT id FROM items WHERE method = 'snip'").size(), 1, 15000);
    // The library window and the card.
    QTRY_COMPARE_WITH_TIMEOUT(visibleAppWindows(), 2, 5000);
}

void AppDesktopTest::settingsFromTheKeyboard()
{
    // Ctrl+, in the library window opens the settings window; the keyboard
    // alone reaches the "Copied text" switch and flips it, which is stored.
    const QString library = root.filePath("settings-library");
    QProcess running;
    QVERIFY(launch(running, environment(library)));
    const auto stop = qScopeGuard([&] { stopApp(running); });
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = tool("xdotool", {"search", "--onlyvisible", "--name", "^Trovella$"})).isEmpty(),
                             20000);
    window = window.split('\n').first();
    tool("xdotool", {"windowactivate", "--sync", window});
    QTRY_COMPARE_WITH_TIMEOUT(tool("xdotool", {"getactivewindow"}), window, 5000);
    QTest::qWait(300);

    tool("xdotool", {"key", "ctrl+comma"});
    QString settings;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(settings = tool("xdotool", {"search", "--onlyvisible", "--name", "^Trovella Settings$"})).isEmpty(), 10000);
    settings = settings.split('\n').first();
    QTRY_COMPARE_WITH_TIMEOUT(tool("xdotool", {"getactivewindow"}), settings, 5000);
    QTest::qWait(300);
    // Show Welcome, then the three clipboard switches.
    tool("xdotool", {"key", "--delay", "80", "Tab", "Tab", "Tab", "Tab", "space"});

    QFile stored(root.filePath("config/Trovella/app-desktop-test.conf"));
    const auto read = [&stored] {
        if (!stored.open(QIODevice::ReadOnly))
            return QString();
        const QString text = QString::fromUtf8(stored.readAll());
        stored.close();
        return text;
    };
    QTRY_VERIFY_WITH_TIMEOUT(read().contains("captureText=true"), 5000);
    QVERIFY(!read().contains("captureImages=true"));
    QVERIFY(!read().contains("captureLinks=true"));
    // A second Ctrl+, raises the same window.
    tool("xdotool", {"windowactivate", "--sync", window});
    tool("xdotool", {"key", "ctrl+comma"});
    QTRY_COMPARE_WITH_TIMEOUT(tool("xdotool", {"getactivewindow"}), settings, 5000);
    QCOMPARE(tool("xdotool", {"search", "--onlyvisible", "--name", "^Trovella Settings$"}), settings);
}

void AppDesktopTest::welcomeSheet()
{
    const QString library = root.filePath("welcome-library");
    const QString database = library + "/trovella.sqlite";
    QProcessEnvironment env = environment(library);
    env.insert("TROVELLA_DEFAULTS_SUITE", "welcome-desktop-test");
    QProcess running;
    QVERIFY(launch(running, env));
    const auto stop = qScopeGuard([&] { stopApp(running); });

    // A first start shows the sheet over the library window.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow("^Welcome to Trovella$").isEmpty(), 20000);
    const QString sheet = visibleWindow("^Welcome to Trovella$");
    const QString libraryWindow = visibleWindow("^Trovella$");
    QVERIFY(!libraryWindow.isEmpty());
    QTest::qWait(500);

    // The window manager's close leaves both up, on the sheet and on the window under it.
    for (const QString &window : {sheet, libraryWindow}) {
        tool("xdotool", {"windowactivate", window});
        QTest::qWait(300);
        tool("xdotool", {"key", "alt+F4"});
        QTest::qWait(500);
        QCOMPARE(visibleWindow("^Welcome to Trovella$"), sheet);
        QCOMPARE(visibleWindow("^Trovella$"), libraryWindow);
    }

    // The sheet asks for no close function (openbox draws its × all the
    // same; most window managers leave it out), and sits centred on the window.
    const QRegularExpressionMatch motif = QRegularExpression("= (0x[0-9a-f]+), (0x[0-9a-f]+)")
                                              .match(tool("xprop", {"-id", sheet, "_MOTIF_WM_HINTS"}));
    QVERIFY(motif.hasMatch());
    QVERIFY(motif.captured(1).toUInt(nullptr, 16) & 0x1);         // functions given
    QCOMPARE(motif.captured(2).toUInt(nullptr, 16) & 0x21, 0u);   // neither all nor close
    const QPoint offCentre = windowGeometry(sheet).center() - windowGeometry(libraryWindow).center();
    QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2,
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));

    // Ctrl+Q quits with the sheet up, and the next start shows it again.
    tool("xdotool", {"windowactivate", "--sync", sheet});
    QTest::qWait(300);
    tool("xdotool", {"key", "ctrl+q"});
    QVERIFY(running.waitForFinished(10000));
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QCOMPARE(running.exitCode(), 0);
    running.start(app, {});
    QVERIFY(running.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow("^Welcome to Trovella$").isEmpty(), 20000);
    const QString again = visibleWindow("^Welcome to Trovella$");
    QTest::qWait(500);

    // Continue with the keyboard; on the sources step Tab reaches the
    // third switch, "Copied text", and Space turns it on.
    tool("xdotool", {"windowactivate", "--sync", again});
    QTest::qWait(300);
    tool("xdotool", {"key", "Return"});
    QTest::qWait(300);
    tool("xdotool", {"key", "--delay", "80", "Tab", "Tab", "Tab", "space"});
    const QString settingsFile = root.filePath("config/Trovella/welcome-desktop-test.conf");
    QTRY_COMPARE_WITH_TIMEOUT(QSettings(settingsFile, QSettings::IniFormat).value("captureText").toString(),
                              QStringLiteral("true"), 5000);
    QCOMPARE(QSettings(settingsFile, QSettings::IniFormat).value("captureImages", false).toString(),
             QStringLiteral("false"));
    tool("xdotool", {"key", "Return"});
    QTest::qWait(300);
    tool("xdotool", {"key", "Return"});
    QTest::qWait(500);

    // The practice snip with the real shortcut and a drag.
    tool("xdotool", {"key", "ctrl+alt+s"});
    dragAcrossCropPanel();
    if (QTest::currentTestFailed())
        return;
    const char *snips = "SELECT kind FROM items WHERE method = 'snip'";
    QTRY_COMPARE_WITH_TIMEOUT(query(database, snips).size(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindow("^Welcome to Trovella$") == again, 5000);
    if (const QString shots = qEnvironmentVariable("TROVELLA_SHOTS_DIR"); !shots.isEmpty()) {
        QTest::qWait(800);
        tool("import", {"-window", again, shots + "/welcome-practice-snip.png"});
    }

    // "Open Library" ends onboarding and closes the sheet.
    tool("xdotool", {"windowactivate", "--sync", again});
    QTest::qWait(300);
    tool("xdotool", {"key", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindow("^Welcome to Trovella$").isEmpty(), 5000);
    QVERIFY(!visibleWindow("^Trovella$").isEmpty());
    const QSettings stored(settingsFile, QSettings::IniFormat);
    QCOMPARE(stored.value("didOnboard").toString(), QStringLiteral("true"));
    QCOMPARE(stored.value("captureText").toString(), QStringLiteral("true"));
    QCOMPARE(query(database, snips), (QList<QStringList>{{"image"}}));

    // Once completed it is not shown at the next start.
    running.terminate();
    QVERIFY(running.waitForFinished(10000));
    running.start(app, {});
    QVERIFY(running.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow("^Trovella$").isEmpty(), 20000);
    QTest::qWait(1500);
    QVERIFY(visibleWindow("^Welcome to Trovella$").isEmpty());
}

void AppDesktopTest::trayStartedLater()
{
    // At login the app often starts before the panel's tray: its icon docks
    // once a tray appears.
    const QString library = root.filePath("tray-library");
    QProcess running;
    QVERIFY(launch(running, environment(library)));
    QProcess tray;
    const auto stop = qScopeGuard([&] {
        stopApp(running);
        tray.terminate();
        if (!tray.waitForFinished(5000))
            tray.kill();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow("^Trovella$").isEmpty(), 20000);
    QTest::qWait(1000);
    QCOMPARE(trayIcons(), 0);

    tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    QVERIFY(tray.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(trayIcons(), 1, 10000);
}

void AppDesktopTest::snapshotMode_data()
{
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<int>("files");
    QTest::newRow("library") << "" << "light" << 1;
    QTest::newRow("quick") << "quick" << "dark" << 2;
    QTest::newRow("select") << "select" << "light" << 1;
    QTest::newRow("welcome") << "welcome" << "dark" << 2;
    QTest::newRow("settings") << "settings" << "dark" << 2;
}

void AppDesktopTest::snapshotMode()
{
    QFETCH(QString, show);
    QFETCH(QString, appearance);
    QFETCH(int, files);
    QTemporaryDir out;
    QProcessEnvironment env = environment(root.filePath("snapshot-" + show));
    env.insert("TROVELLA_SNAPSHOT_DIR", out.path());
    env.insert("TROVELLA_SNAPSHOT_SHOW", show);
    env.insert("TROVELLA_SNAPSHOT_APPEARANCE", appearance);
    env.insert("TROVELLA_SNAPSHOT_IMPORT", makeImage(root, "a.png", Qt::darkRed) + "::" + makeImage(root, "b.png", Qt::darkBlue));
    QProcess snapshot;
    snapshot.setProcessEnvironment(env);
    snapshot.start(app, {});
    QVERIFY(snapshot.waitForFinished(40000));
    QCOMPARE(snapshot.exitStatus(), QProcess::NormalExit);
    QCOMPARE(snapshot.exitCode(), 0);

    const QString prefix = show.isEmpty() ? QStringLiteral("library") : show;
    const QStringList written = QDir(out.path()).entryList({"*.png"}, QDir::Files);
    QCOMPARE(written.size(), files);
    for (const QString &name : written) {
        QVERIFY2(QRegularExpression("^" + prefix + "-\\d+\\.png$").match(name).hasMatch(), qPrintable(name));
        QVERIFY(QImage(out.filePath(name)).width() > 100);
    }
    // The library window at its staged size: content 1160 × 740 below the menu bar.
    bool staged = false;
    for (const QString &name : written) {
        const QImage image(out.filePath(name));
        staged = staged || (image.width() == 1160 && image.height() > 740);
    }
    QVERIFY(staged);
}

void AppDesktopTest::quitSignalStoresQueuedCaptures_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM, as a logout sends") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void AppDesktopTest::quitSignalStoresQueuedCaptures()
{
    QFETCH(int, signalNumber);
    const QString library = root.filePath(QStringLiteral("signal-%1").arg(signalNumber));
    const QString database = library + "/trovella.sqlite";
    const QProcessEnvironment env = environment(library);
    QProcess running;
    QVERIFY(launch(running, env));
    const auto stop = qScopeGuard([&] {
        if (running.state() != QProcess::NotRunning)
            stopApp(running);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!tool("xdotool", {"search", "--onlyvisible", "--name", "^Trovella$"}).isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database), 10000);

    // Shares handed to the running app, then the signal at once, while
    // they are still on their way into the library.
    const QString shares = root.filePath("runtime/TrovellaShares");
    QVERIFY(QDir().mkpath(shares));
    QStringList files;
    for (int i = 0; i < 20; ++i) {
        const QString path = shares + QStringLiteral("/%1.trovellatext").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("queued share %1 of signal %2").arg(i).arg(signalNumber).toUtf8());
        files << path;
    }
    QProcess later;
    later.setProcessEnvironment(env);
    later.start(app, files);
    QVERIFY(later.waitForFinished(20000));
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(::kill(pid_t(running.processId()), signalNumber), 0);

    QVERIFY(running.waitForFinished(20000));
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QCOMPARE(running.exitCode(), 0);
    // The database file alone holds them, as a backup that leaves out the
    // -wal file sees it.
    const QString copy = library + "/copy-without-log.sqlite";
    QVERIFY(QFile::copy(database, copy));
    QCOMPARE(query(copy, "SELECT COUNT(*) FROM items"), (QList<QStringList>{{"20"}}));
    QCOMPARE(QDir(shares).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(AppDesktopTest)
#include "tst_app_desktop.moc"
