/*
 * Runs HotKeyCenter on the real X11 backend against a live X server. The xdotool program sends the
 * key strokes, and the tests count how often the defined actions run once Qt's event loop has
 * handled the events. Further xcb connections play the part of other programs that hold a grab or
 * own the focused window. Each test gets a new center from init() and loses it in cleanup(), so
 * definitions do not carry over.
 */
#include "CaptureSettings.h"
#include "FakeWorkspace.h"
#include "HotKeyCenter.h"
#include "ShortcutRecorder.h"
#include "X11HotKeyBackend.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const Shortcut ctrlAltS = Shortcut::defaultSnip();                                     // X11 key 39
const Shortcut ctrlAltD{2, Shortcut::control | Shortcut::option, QStringLiteral("D")}; // X11 key 40
// The raw grabs made by the second client use this mask, so that they collide with the Ctrl+Alt
// shortcuts above.
constexpr quint16 controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// A failed check returns from this helper only: the test is marked as failed, but its caller
// carries on with the next line.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000), "xdotool did not finish");
    QCOMPARE(process.exitCode(), 0);
}

// The connection belongs to Qt and is only borrowed, so callers must not disconnect it. The
// interface exists only on the xcb platform, which initTestCase() makes sure of.
xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The locked modifiers show in the pointer's modifier state: Mod2 is NumLock.
bool numLockIsOn()
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const bool on = reply && (reply->mask & XCB_MOD_MASK_2);
    // xcb allocates the reply with malloc and leaves it to the caller; a null reply, which reads
    // as off above, may be freed as well.
    std::free(reply);
    return on;
}

// Counts the key presses the server sends for one key code, repeats included.
class PressCounter : public QAbstractNativeEventFilter {
public:
    explicit PressCounter(quint8 keycode) : keycode(keycode) { qApp->installNativeEventFilter(this); }
    ~PressCounter() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_key_press_event_t *>(message);
        // The top bit of response_type marks events sent by another client, and the mask removes
        // it before the comparison.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS && event->detail == keycode)
            ++presses;
        // Returning false passes the event on, so counting a press does not keep it from the hot
        // key backend or from Qt.
        return false;
    }
    const quint8 keycode;
    int presses = 0;
};

} // namespace

class X11HotKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pressReachesTheGrab();
    void refusedWhileAnotherClientHoldsIt();
    void firesWithNumLockOn();
    void heldKeyFiresOnce();
    void storedBareKeyIsNotGrabbed();
    void recorderRefusesAGrabbedCombination();

private:
    std::unique_ptr<HotKeyCenter> center;
    int snips = 0;
};

// A skip in initTestCase() skips every test of the class.
void X11HotKeysTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 display");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
}

void X11HotKeysTest::init()
{
    auto backend = X11HotKeyBackend::create();
    QVERIFY(backend);
    center = std::make_unique<HotKeyCenter>(std::move(backend));
    snips = 0;
}

void X11HotKeysTest::cleanup()
{
    // An action may refer to a local variable of the test that has just ended, so the center has
    // to go before more key events are handled.
    center.reset();
}

void X11HotKeysTest::pressReachesTheGrab()
{
    center->define(1, ctrlAltS, [this] { ++snips; });
    QVERIFY(center->failed().empty());
    xdotool({"key", "ctrl+alt+s"});
    // xdotool returns when the keys are sent, but the press still has to come through the event
    // loop, so the count is polled.
    QTRY_COMPARE(snips, 1);
    // Other combinations of the same key stay with their owners.
    xdotool({"key", "ctrl+s"});
    xdotool({"key", "ctrl+alt+shift+s"});
    // That nothing happens cannot be polled for; the wait handles events for a while, so that a
    // wrong press would be counted.
    QTest::qWait(300);
    QCOMPARE(snips, 1);
}

void X11HotKeysTest::refusedWhileAnotherClientHoldsIt()
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // The check waits for the server's answer, so the grab on key 40 is in force before the center
    // asks for the same combination.
    xcb_generic_error_t *error = xcb_request_check(
        other, xcb_grab_key_checked(other, 0, root, controlAlt, 40, XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC));
    QVERIFY(!error);

    int presses = 0;
    center->define(2, ctrlAltD, [&] { ++presses; });
    QCOMPARE(center->failed(), std::set<quint32>{2});
    QVERIFY(center->registrationWarning().contains(QStringLiteral("Ctrl+Alt+D for quick search")));

    // Once the other client lets go, the next attempt succeeds.
    // (the server drops the other grab once it has seen the disconnect).
    xcb_disconnect(other);
    // Each poll evaluates the comma expression: suspend and resume make the center try its grabs
    // again, and the last operand is the condition. The inner parentheses keep the macro from
    // seeing three arguments.
    QTRY_VERIFY((center->suspend(), center->resume(), center->failed().empty()));
    xdotool({"key", "ctrl+alt+d"});
    QTRY_COMPARE(presses, 1);
}

void X11HotKeysTest::firesWithNumLockOn()
{
    center->define(1, ctrlAltS, [this] { ++snips; });
    const bool wasOn = numLockIsOn();
    if (!wasOn)
        xdotool({"key", "Num_Lock"});
    // Leave the lock as found, also when a check below fails.
    const auto restore = qScopeGuard([wasOn] {
        if (!wasOn)
            xdotool({"key", "Num_Lock"});
    });
    // Without this check a lock that failed to switch would let the test pass with NumLock off.
    QVERIFY(numLockIsOn());
    // An X11 grab matches its modifiers exactly. With NumLock on the press carries Mod2 besides
    // Control and Mod1, so a grab for controlAlt alone would miss it.
    xdotool({"key", "ctrl+alt+s"});
    QTRY_COMPARE(snips, 1);
    xdotool({"key", "Caps_Lock"});
    xdotool({"key", "ctrl+alt+s"});
    // The second press puts Caps Lock back as it was. It comes before the polled check, which
    // would leave the test on failure.
    xdotool({"key", "Caps_Lock"});
    QTRY_COMPARE(snips, 2);
}

void X11HotKeysTest::heldKeyFiresOnce()
{
    center->define(1, ctrlAltS, [this] { ++snips; });
    PressCounter raw(39);
    xdotool({"keydown", "ctrl+alt+s"});
    // Long enough for the server's key repeat to start.
    QTest::qWait(1500);
    xdotool({"keyup", "ctrl+alt+s"});
    QTest::qWait(300);
    // One press would satisfy the next check even without any repeat filtering, so the test first
    // makes sure that repeats arrived.
    QVERIFY2(raw.presses > 1, "the server did not repeat the held key");
    QCOMPARE(snips, 1);
    // After the release a new press has to count again, so the held state must have been cleared.
    xdotool({"key", "ctrl+alt+s"});
    QTRY_COMPARE(snips, 2);
}

// A settings file may name a key without Ctrl, Alt or Super; grabbing it
// would take that key from every program. It is read as the default, so a
// plain A typed into another program's window reaches that window.
void X11HotKeysTest::storedBareKeyIsNotGrabbed()
{
    QTemporaryDir dir;
    QSettings stored(dir.filePath(QStringLiteral("bare.conf")), QSettings::IniFormat);
    stored.setValue(QStringLiteral("snipShortcut"), QByteArray(R"({"keyCode":0,"modifiers":0,"keyLabel":"A"})"));
    stored.sync();
    CaptureSettings settings(stored);
    center->define(1, settings.snipShortcut(), [this] { ++snips; });

    // Another client's window, which takes the focus and listens for keys.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const auto disconnect = qScopeGuard([other] { xcb_disconnect(other); });
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t window = xcb_generate_id(other);
    const quint32 events = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(other, window);
    // xcb only queues requests; without the flush the server might not know the window when
    // xdotool asks for it.
    xcb_flush(other);
    const QString id = QString::number(window);
    // A window can take the focus only once it is viewable, so the command is repeated until it
    // succeeds.
    QTRY_VERIFY(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) == 0);

    constexpr quint8 keyA = 30 + 8; // evdev A, as an X11 key code
    xdotool({"key", "a"});
    bool reached = false;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        // Each poll empties the queue, as other events may come first. An event is read before it
        // is freed, and the loop ends when the poll returns null.
        while (xcb_generic_event_t *event = xcb_poll_for_event(other)) {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS && press->detail == keyA && press->event == window)
                reached = true;
            std::free(event);
        }
        return reached;
    }()), 5000);
    QTest::qWait(100);
    QCOMPARE(snips, 0);
    QCOMPARE(settings.snipShortcut(), Shortcut::defaultSnip());
}

// Recording, a combination another program has grabbed still reaches the
// recorder, which refuses it like the other shortcut.
void X11HotKeysTest::recorderRefusesAGrabbedCombination()
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const auto release = qScopeGuard([other] { xcb_disconnect(other); });
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    QVERIFY(!xcb_request_check(other, xcb_grab_key_checked(other, 0, root, controlAlt, 40, XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC)));
    QVERIFY(center->takenElsewhere(ctrlAltD));
    QVERIFY(!center->takenElsewhere(ctrlAltS));

    Shortcut value = ctrlAltS;
    FakeWorkspace workspace;
    QWidget window;
    // The recorder is a child of the window, which is declared after value and workspace and so is
    // destroyed before them; the references the recorder uses stay valid.
    auto *recorder = new ShortcutRecorder({[&value] { return value; }, [&value](const Shortcut &s) { value = s; }},
                                          [] { return Shortcut::defaultQuick(); }, *center, workspace, &window);
    window.resize(200, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    recorder->click();
    QVERIFY(recorder->recording());
    QTest::qWait(200);
    xdotool({"key", "ctrl+alt+d"});
    QTRY_COMPARE(recorder->label(), QStringLiteral("Already used"));
    QCOMPARE(workspace.beeps, 1);
    QCOMPARE(value, ctrlAltS);
    // A refused combination does not end the recording, so the user can try another at once.
    QVERIFY(recorder->recording());
    xdotool({"key", "ctrl+alt+j"});
    QTRY_VERIFY(!recorder->recording());
    QCOMPARE(value.keyLabel, QStringLiteral("J"));
    QCOMPARE(value.modifiers, Shortcut::control | Shortcut::option);
}

QTEST_MAIN(X11HotKeysTest)
#include "tst_x11hotkeys.moc"
