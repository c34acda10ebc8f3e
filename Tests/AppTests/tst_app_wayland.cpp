// The real app on a headless Wayland desktop (scripts/with-wayland-desktop):
// a snip through the desktop's screenshot portal, a cancelled pick that
// stores nothing and shows nothing, and the colour scheme following the
// desktop's dark-style setting.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include "../Support/ReadOnlyQuery.h"

#include <optional>

namespace {

const QString app = QStringLiteral(TROVELLA_BIN_DIR "/trovella");
const QString appId = QStringLiteral("org.trovella.Trovella");

// Runs a program to its end and returns its trimmed output. A program that can't be started gives
// an empty string, and one still running after ten seconds gives what it has printed so far, so
// callers judge the output and get no separate error.
QString tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The app's windows on the desktop: each one's title and rectangle.
struct Shown {
    QString title;
    QRect rect;
};

// Walks the window tree depth first and appends each visible window whose app_id is the app's. The
// is_string test comes first because a node may have no app_id or a null one, and reading that as
// a string would throw.
void collect(const nlohmann::json &node, QList<Shown> &out)
{
    if (node.value("app_id", nlohmann::json()).is_string() && node["app_id"].get<std::string>() == appId.toStdString()
        && node.value("visible", false)) {
        const nlohmann::json &r = node["rect"];
        out.append({QString::fromStdString(node.value("name", std::string())),
                    QRect(r.value("x", 0), r.value("y", 0), r.value("width", 0), r.value("height", 0))});
    }
    for (const char *children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const nlohmann::json &child : node[children])
                collect(child, out);
}

QList<Shown> appWindows()
{
    QList<Shown> out;
    // With exceptions turned off, text that is not JSON, such as the empty output of a failed
    // swaymsg, gives a discarded value. The list is then empty and a caller that polls can try
    // again.
    const nlohmann::json tree = nlohmann::json::parse(tool("swaymsg", {"-r", "-t", "get_tree"}).toStdString(), nullptr,
                                                      false);
    if (!tree.is_discarded())
        collect(tree, out);
    return out;
}

// Matches the exact title, so other windows of the app don't count. Having no such window yet is
// an ordinary result, which initTestCase polls on.
std::optional<QRect> libraryWindow()
{
    for (const Shown &w : appWindows())
        if (w.title == QStringLiteral("Trovella"))
            return w.rect;
    return std::nullopt;
}

// Mean lightness (0–255) of a rectangle of the desktop, read with grim.
int lightness(const QRect &rect, const QString &folder)
{
    const QString shot = folder + QStringLiteral("/screen.png");
    // The old picture goes first: if grim fails there is then no file to load and the result is
    // -1, not the lightness of an earlier screen.
    QFile::remove(shot);
    QProcess grim;
    grim.start(QStringLiteral("grim"), {shot});
    grim.waitForFinished(10000);
    const QImage image(shot);
    if (image.isNull())
        return -1;
    // Clipping to the picture keeps each pixel read inside it. Every seventh pixel in both
    // directions is sampled: an area of 70 × 14 gives 10 columns and 2 rows, so 20 samples. An
    // area wholly off the screen gives none, hence -1.
    const QRect area = rect.intersected(image.rect());
    qint64 sum = 0, count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 7)
        for (int x = area.left(); x <= area.right(); x += 7) {
            sum += QColor(image.pixel(x, y)).lightness();
            ++count;
        }
    return count ? int(sum / count) : -1;
}

// Counts the lines of the log kept beside the region file. The log is not there before the first
// pick, which counts as zero.
int picks()
{
    QFile log(qEnvironmentVariable("TROVELLA_SLURP_REGION") + QStringLiteral(".picks"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count('\n'));
}

// Sets what the region picker will answer, as "x,y WIDTHxHEIGHT"; empty text makes the pick a
// cancelled one. Call it before takeSnip, since the picker reads the answer during the snip. The
// file is closed, and so written out, on return.
void answerPicks(const QByteArray &region)
{
    QFile file(qEnvironmentVariable("TROVELLA_SLURP_REGION"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(region);
}

} // namespace

class AppWaylandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void snipThroughThePortal();
    void cancelledPickStoresNothing();
    void schemeFollowsTheDesktop();

private:
    void takeSnip();
    int snips() const;

    QTemporaryDir root;
    QString database;
    // One app process and one library serve all the tests, so stored snips add up from test to
    // test. snipThroughThePortal expects exactly one and has to stay the first that stores any.
    // Being declared after root, the process object is destroyed before the folder is removed.
    QProcess running;
};

void AppWaylandTest::initTestCase()
{
    // CTest builds the app first and runs this inside scripts/with-wayland-desktop.
    QVERIFY2(QFile::exists(app), "the trovella app is not built");
    QVERIFY2(!qEnvironmentVariableIsEmpty("SWAYSOCK") && !qEnvironmentVariableIsEmpty("TROVELLA_SLURP_REGION"),
             "runs inside scripts/with-wayland-desktop");
    QVERIFY(root.isValid());
    const QString library = root.filePath(QStringLiteral("library"));
    database = library + QStringLiteral("/trovella.sqlite");
    // Written before the app starts, at the path that the XDG_CONFIG_HOME and suite name below
    // lead to, so that the welcome sheet does not cover the library window.
    QSettings(root.filePath(QStringLiteral("config/Trovella/wayland-test.conf")), QSettings::IniFormat)
        .setValue(QStringLiteral("didOnboard"), true);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TROVELLA_HOME"), library);
    env.insert(QStringLiteral("TROVELLA_DEFAULTS_SUITE"), QStringLiteral("wayland-test"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    running.setProcessEnvironment(env);
    running.setProcessChannelMode(QProcess::ForwardedChannels);
    running.start(app, {});
    QVERIFY(running.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(libraryWindow().has_value(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database), 10000);
}

void AppWaylandTest::cleanupTestCase()
{
    if (running.state() == QProcess::NotRunning)
        return;
    running.terminate();
    if (!running.waitForFinished(10000))
        running.kill();
}

int AppWaylandTest::snips() const
{
    return int(readOnlyQuery(database, "SELECT id FROM items WHERE method = 'snip'").size());
}

// Take Snip from the library window's keyboard shortcut, until the
// desktop's region picker runs: a key from a virtual keyboard that has
// only just been made is sometimes lost.
void AppWaylandTest::takeSnip()
{
    const int before = picks();
    // Each attempt focuses the library window again, then sends the key and waits up to three
    // seconds for the log to grow. The loop condition reads the log once more, so a pick logged
    // late does not cause a second key press.
    for (int attempt = 0; attempt < 5 && picks() == before; ++attempt) {
        tool(QStringLiteral("swaymsg"), {QStringLiteral("[app_id=\"%1\" title=\"^Trovella$\"] focus").arg(appId)});
        QTest::qWait(200);
        tool(QStringLiteral("wtype"), {"-M", "ctrl", "-s", "50", "1", "-s", "50", "-m", "ctrl"});
        if (QTest::qWaitFor([&] { return picks() != before; }, 3000))
            break;
    }
    // One more than before, not an absolute number: the log keeps the picks of earlier tests. It
    // fails both when no pick ran and when two did.
    QCOMPARE(picks(), before + 1);
}

void AppWaylandTest::snipThroughThePortal()
{
    answerPicks("20,30 200x100\n");
    takeSnip();
    QTRY_COMPARE_WITH_TIMEOUT(snips(), 1, 15000);
    QCOMPARE(readOnlyQuery(database, "SELECT kind, width, height FROM items WHERE method = 'snip'").first(),
             (QStringList{"image", "200", "100"}));
    // The file the desktop wrote for the snip is gone once it is stored.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/tmp/out.png")), 5000);
    const QString types = tool(QStringLiteral("wl-paste"), {"--list-types"});
    QVERIFY2(types.contains(QStringLiteral("image/png")), qPrintable(types));
}

void AppWaylandTest::cancelledPickStoresNothing()
{
    answerPicks("");
    // Both counts are taken before the snip because earlier tests may have left items behind; the
    // checks below compare against them.
    const int stored = snips();
    const int windows = int(appWindows().size());
    takeSnip();
    // Long enough for an alert or an item to show.
    QTest::qWait(2000);
    QCOMPARE(snips(), stored);
    QStringList titles;
    for (const Shown &w : appWindows())
        titles << w.title;
    QVERIFY2(titles.size() == windows, qPrintable(titles.join(u'|')));

    // The snip has ended: the next one is taken.
    answerPicks("0,0 64x48\n");
    takeSnip();
    QTRY_COMPARE_WITH_TIMEOUT(snips(), stored + 1, 15000);
}

void AppWaylandTest::schemeFollowsTheDesktop()
{
    const std::optional<QRect> window = libraryWindow();
    QVERIFY(window);
    const QString folder = root.path();
    const auto scheme = [](const char *value) {
        tool(QStringLiteral("gsettings"),
             {"set", "org.gnome.desktop.interface", "color-scheme", QString::fromLatin1(value)});
    };
    // A failed check returns from the test early, and the guard still puts the desktop's setting
    // back.
    const auto restore = qScopeGuard([&] { scheme("default"); });
    // Starting from the default makes the later switch to dark a real change, whatever the desktop
    // had before. The gap between the limits 100 and 150 keeps a half-changed screen from passing
    // as either scheme.
    scheme("default");
    QTRY_VERIFY_WITH_TIMEOUT(lightness(*window, folder) > 150, 10000);
    scheme("prefer-dark");
    QTRY_VERIFY_WITH_TIMEOUT(lightness(*window, folder) < 100, 10000);
    scheme("default");
    QTRY_VERIFY_WITH_TIMEOUT(lightness(*window, folder) > 150, 10000);
}

QTEST_GUILESS_MAIN(AppWaylandTest)
#include "tst_app_wayland.moc"
