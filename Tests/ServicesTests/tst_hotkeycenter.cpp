/*
 * Exercises HotKeyCenter through a FakeHotKeyBackend, so refusals and key presses can be staged
 * without real desktop keys. Each test starts with a fresh center, backend and CaptureSettings
 * over a cleared ini file. A define or resume goes from the center to the fake backend, and the
 * center then calls onStatusChange, which passes the center to
 * CaptureSettings::updateShortcutWarning. Tests read the outcome at both ends: what the backend
 * holds, and which ids failed or what warning text results.
 */
#include "CaptureSettings.h"
#include "FakeHotKeyBackend.h"
#include "HotKeyBackend.h"
#include "HotKeyCenter.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The warningNames table has a column of this enum, and test data columns need a type known to
// Qt's metatype system.
Q_DECLARE_METATYPE(HotKeyBackend::Reach)

namespace {

// The expected warnings spell these defaults out as Ctrl+Alt+S and Ctrl+Alt+K, so a changed
// default means changed strings throughout the tests.
const Shortcut snip = Shortcut::defaultSnip();
const Shortcut quick = Shortcut::defaultQuick();

QString bothRefused()
{
    return QStringLiteral("The desktop would not register Ctrl+Alt+S for snip or Ctrl+Alt+K for "
                          "quick search. Another app may be using it; pick a different shortcut.");
}

} // namespace

class HotKeyCenterTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defineRegistersAndPressRunsLater();
    void redefineReplacesTheCombination();
    void sameCombinationForTwoIdsIsRefused();
    void suspendAndResume();
    void warningNames_data();
    void warningNames();
    void warningFollowsRegistrations();

private:
    // Declared first and so destroyed last: the ini file behind store lies in it. One directory
    // serves all tests of the run.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<CaptureSettings> settings;
    // Not owned. It points into the center, so it dangles from cleanup() until the next init().
    FakeHotKeyBackend *backend = nullptr;
    std::unique_ptr<HotKeyCenter> center;
    int statusCalls = 0;
};

void HotKeyCenterTest::init()
{
    store = std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat);
    // Every test opens the same path, so values left by the previous test would otherwise be
    // loaded here.
    store->clear();
    settings = std::make_unique<CaptureSettings>(*store);
    auto fake = std::make_unique<FakeHotKeyBackend>();
    // The pointer has to be taken before the move below hands the backend to the center.
    backend = fake.get();
    center = std::make_unique<HotKeyCenter>(std::move(fake));
    statusCalls = 0;
    // Dereferences both center and settings, so neither may be gone while the center can still
    // report a status.
    center->onStatusChange = [this] {
        ++statusCalls;
        settings->updateShortcutWarning(*center);
    };
}

void HotKeyCenterTest::cleanup()
{
    // The center goes first because its callback uses settings; settings goes before the store it
    // was built on.
    center.reset();
    settings.reset();
    store.reset();
}

void HotKeyCenterTest::defineRegistersAndPressRunsLater()
{
    int snips = 0;
    center->define(1, snip, [&] { ++snips; });
    QCOMPARE(backend->installs, 1);
    QCOMPARE(backend->held.at(1), snip);
    QCOMPARE(statusCalls, 1);
    QVERIFY(center->failed().empty());

    backend->press(snip);
    QCOMPARE(snips, 0); // never inside the event dispatch
    // The press has only queued the action; this macro runs the event loop until the count reaches
    // 1 or the wait times out.
    QTRY_COMPARE(snips, 1);

    backend->press(quick); // nothing defined for it
    // Gives a wrongly queued action the chance to run before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(snips, 1);

    center->define(2, quick, [] {});
    // Still 1 after a second define: the backend is installed once, not once per shortcut.
    QCOMPARE(backend->installs, 1);
    QCOMPARE(center->shortcut(2), quick);
    QVERIFY(!center->shortcut(3));
}

void HotKeyCenterTest::redefineReplacesTheCombination()
{
    center->define(1, snip, [] {});
    const Shortcut other{2, Shortcut::control | Shortcut::shift, QStringLiteral("D")};
    int presses = 0;
    center->define(1, other, [&] { ++presses; });
    // One entry for id 1 means the old combination was released, not kept beside the new one.
    QCOMPARE(backend->held.size(), size_t(1));
    QCOMPARE(backend->held.at(1), other);
    backend->press(snip);
    backend->press(other);
    QTRY_COMPARE(presses, 1);
    // A late second press, from the old combination, would raise the count to 2 here.
    QCoreApplication::processEvents();
    QCOMPARE(presses, 1);
}

void HotKeyCenterTest::sameCombinationForTwoIdsIsRefused()
{
    center->define(1, snip, [] {});
    center->define(2, snip, [] {});
    // The id that claimed the combination first keeps it; only the later one is refused.
    QCOMPARE(center->failed(), std::set<quint32>{2});
    QCOMPARE(settings->shortcutWarning(),
             QStringLiteral("The desktop would not register Ctrl+Alt+S for quick search. Another "
                            "app may be using it; pick a different shortcut."));
}

void HotKeyCenterTest::suspendAndResume()
{
    center->define(1, snip, [] {});
    center->define(2, quick, [] {});
    // Drops the calls made by the two defines above.
    statusCalls = 0;

    center->suspend();
    QVERIFY(center->suspended());
    QVERIFY(backend->held.empty());
    QCOMPARE(statusCalls, 0);

    // A shortcut defined while recording is stored, not registered.
    const Shortcut newSnip{2, Shortcut::control | Shortcut::option, QStringLiteral("D")};
    center->define(1, newSnip, [] {});
    QVERIFY(backend->held.empty());
    QCOMPARE(center->shortcut(1), newSnip);

    center->resume();
    QVERIFY(!center->suspended());
    QCOMPARE(backend->held.size(), size_t(2));
    QCOMPARE(backend->held.at(1), newSnip);
    // Counted since before suspend(), so it covers the define made meanwhile as well as the
    // resume.
    QCOMPARE(statusCalls, 2);
}

void HotKeyCenterTest::warningNames_data()
{
    using Reach = HotKeyBackend::Reach;
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<QList<quint32>>("refusedIds");
    QTest::addColumn<QList<quint32>>("heldIds");
    QTest::addColumn<QString>("warning");
    QTest::newRow("none") << Reach::everywhere << QList<quint32>{} << QList<quint32>{1, 2} << QString();
    QTest::newRow("snip") << Reach::everywhere << QList<quint32>{1} << QList<quint32>{}
                          << "The desktop would not register Ctrl+Alt+S for snip. Another app "
                             "may be using it; pick a different shortcut.";
    // Ids are defined in the order listed, quick search before snip, yet the text names snip
    // first.
    QTest::newRow("both, snip first whatever the order")
        << Reach::everywhere << QList<quint32>{2, 1} << QList<quint32>{} << bothRefused();
    // Any id but 1 and 2 gets the extra shortcut, Ctrl+Shift+F, and is named after the app.
    QTest::newRow("an unnamed id") << Reach::everywhere << QList<quint32>{7} << QList<quint32>{}
                                   << "The desktop would not register Ctrl+Shift+F for Trovella. "
                                      "Another app may be using it; pick a different shortcut.";
    // Wayland: no app may claim global keys, so no other program is to blame.
    QTest::newRow("no global keys on this desktop")
        << Reach::nowhere << QList<quint32>{2, 1} << QList<quint32>{}
        << "This desktop does not let apps set global shortcuts, so Ctrl+Alt+S for snip and Ctrl+Alt+K for "
           "quick search do not work. Take snips and open quick search from the tray menu or the library window.";
    QTest::newRow("no global keys, one defined")
        << Reach::nowhere << QList<quint32>{1} << QList<quint32>{}
        << "This desktop does not let apps set global shortcuts, so Ctrl+Alt+S for snip does not work. Take "
           "snips and open quick search from the tray menu or the library window.";
    // Xwayland: the grab holds but fires only while an X11 window has the focus.
    QTest::newRow("X11 windows only")
        << Reach::x11WindowsOnly << QList<quint32>{} << QList<quint32>{1, 2}
        << "On this desktop Ctrl+Alt+S for snip and Ctrl+Alt+K for quick search work only while a window of an "
           "X11 app is in front.";
    // Two sentences: the refused shortcut appears only in the first, the held one only in the
    // second.
    QTest::newRow("X11 windows only, one held by another X11 client")
        << Reach::x11WindowsOnly << QList<quint32>{2} << QList<quint32>{1}
        << "The desktop would not register Ctrl+Alt+K for quick search. Another app may be using it; pick a "
           "different shortcut. On this desktop Ctrl+Alt+S for snip works only while a window of an X11 app is "
           "in front.";
}

void HotKeyCenterTest::warningNames()
{
    QFETCH(HotKeyBackend::Reach, reach);
    QFETCH(QList<quint32>, refusedIds);
    QFETCH(QList<quint32>, heldIds);
    QFETCH(QString, warning);
    const Shortcut extra{3, Shortcut::control | Shortcut::shift, QStringLiteral("F")};
    const auto of = [&](quint32 id) { return id == 1 ? snip : id == 2 ? quick : extra; };
    // The fake's answers must be in place before the defines, because registration happens inside
    // define().
    backend->reachAnswer = reach;
    for (quint32 id : refusedIds)
        backend->takenByOthers << of(id);
    for (quint32 id : refusedIds + heldIds)
        center->define(id, of(id), [] {});
    QCOMPARE(center->registrationWarning(), warning);
}

void HotKeyCenterTest::warningFollowsRegistrations()
{
    QSignalSpy changes(settings.get(), &CaptureSettings::shortcutWarningChanged);
    backend->takenByOthers = {snip, quick};
    center->define(1, snip, [] {});
    center->define(2, quick, [] {});
    QCOMPARE(center->failed(), (std::set<quint32>{1, 2}));
    QCOMPARE(settings->shortcutWarning(), bothRefused());
    // The first define yields a text naming snip alone, the second one naming both: two changes.
    QCOMPARE(changes.count(), 2);

    // While recording, a status call leaves the warning as it was, even
    // though the text would now name another shortcut.
    center->suspend();
    const Shortcut newSnip{2, Shortcut::control | Shortcut::option, QStringLiteral("D")};
    center->define(1, newSnip, [] {});
    // Called by hand, since suspend() makes no status call of its own.
    center->onStatusChange();
    QCOMPARE(settings->shortcutWarning(), bothRefused());

    // The same text again is no change.
    center->define(1, snip, [] {});
    // Leaves only the signals of the resume to be counted; both shortcuts are still taken, so both
    // are refused again.
    changes.clear();
    center->resume();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(settings->shortcutWarning(), bothRefused());

    // Once both register, the warning disappears.
    backend->takenByOthers.clear();
    // The center is not suspended at this point; resume() still tries the refused shortcuts again.
    center->resume();
    QVERIFY(center->failed().empty());
    QVERIFY(settings->shortcutWarning().isEmpty());
}

QTEST_MAIN(HotKeyCenterTest)
#include "tst_hotkeycenter.moc"
