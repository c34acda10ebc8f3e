/*
 * Drives the shortcut recorders with simulated clicks and key presses in a real, active window,
 * then checks what is stored, shown and held as hot keys. For every test function and data row,
 * init wires settings, hot key center and rows together around a fake backend, and cleanup takes
 * them apart. A recorded combination travels from the recorder into the settings, whose callback
 * defines both hot keys anew; the center's status callback then refreshes the warning. While a
 * recorder listens, the hot keys are suspended, so the tests check that each way of ending a
 * recording resumes them.
 */
#include "CaptureSettings.h"
#include "FakeHotKeyBackend.h"
#include "FakeWorkspace.h"
#include "HotKeyCenter.h"
#include "ShortcutRecorder.h"
#include "ShortcutRows.h"
#include "ToneLabel.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class ShortcutRecorderTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void presses_data();
    void presses();
    void escapeInsideAModalDialog();
    void keysNeverReachShortcuts();
    void oneRecorderAtATime();
    void endsWhenAWindowLosesActivation();
    void destroyedWhileRecording();
    void hiddenWhileRecording();
    void warningUnderTheCard();
    void heldElsewhereIsRefused();
    void followsAShortcutChangedElsewhere();

private:
    // Lives as long as the test object, so its settings file would carry over from one test to the
    // next if init did not remove it.
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<CaptureSettings> settings_;
    std::unique_ptr<HotKeyCenter> hotKeys_;
    // Not owned: the object belongs to hotKeys_, so this pointer dangles from cleanup until the
    // next init.
    FakeHotKeyBackend *backend_ = nullptr;
    FakeWorkspace workspace_;
    std::unique_ptr<QWidget> window_;
    ShortcutRows *rows_ = nullptr;
};

void ShortcutRecorderTest::init()
{
    // By now cleanup has destroyed the previous store, which writes its pending changes on
    // destruction. Removing the file after that brings back the default shortcuts, Ctrl+Alt+S and
    // Ctrl+Alt+K.
    QFile::remove(dir_.filePath(QStringLiteral("Trovella.conf")));
    store_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("Trovella.conf")), QSettings::IniFormat);
    settings_ = std::make_unique<CaptureSettings>(*store_);
    auto backend = std::make_unique<FakeHotKeyBackend>();
    // Taken before the move, which leaves the unique_ptr null.
    backend_ = backend.get();
    hotKeys_ = std::make_unique<HotKeyCenter>(std::move(backend));
    // Id 1 is the snip shortcut and id 2 the quick one; presses looks up the held combination by
    // id 1. The handlers stay empty because the tests look at what is held, not at what a hot key
    // triggers.
    hotKeys_->define(1, settings_->snipShortcut(), [] {});
    hotKeys_->define(2, settings_->quickShortcut(), [] {});
    HotKeyCenter *center = hotKeys_.get();
    CaptureSettings *settings = settings_.get();
    // The two callbacks hold raw pointers to each other's objects, so neither may fire once its
    // counterpart is gone.
    settings_->onShortcutsChanged = [center, settings] {
        center->define(1, settings->snipShortcut(), [] {});
        center->define(2, settings->quickShortcut(), [] {});
    };
    center->onStatusChange = [center, settings] { settings->updateShortcutWarning(*center); };
    // Assigning a new value sets the beep count back while the object the rows refer to stays in
    // place.
    workspace_ = FakeWorkspace();

    window_ = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window_.get());
    rows_ = new ShortcutRows(*settings_, *hotKeys_, workspace_, window_.get());
    layout->addWidget(rows_);
    window_->show();
    // Key and activation tests depend on the window being active. If this fails in init, Qt Test
    // skips the test function.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void ShortcutRecorderTest::cleanup()
{
    // The window goes first: several tests end while still recording, and a recorder that is
    // destroyed then resumes the hot keys, so the center must still exist. The store goes last
    // because the settings are built on it.
    window_.reset();
    hotKeys_.reset();
    settings_.reset();
    store_.reset();
}

void ShortcutRecorderTest::presses_data()
{
    // Key and modifiers are the press; the other columns are the state after it. Label and snip
    // differ while recording goes on: the refused Ctrl+Alt+K shows "Already used", yet the stored
    // shortcut is still Ctrl+Alt+S.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("snip");

    const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("the other shortcut beeps, shows Already used and keeps recording")
        << int(Qt::Key_K) << ctrlAlt << 1 << true << "Already used" << "Ctrl+Alt+S";
    QTest::newRow("Shift and a letter beeps") << int(Qt::Key_A) << int(Qt::ShiftModifier) << 1 << true
                                              << "Press shortcut…" << "Ctrl+Alt+S";
    QTest::newRow("a plain letter beeps") << int(Qt::Key_A) << 0 << 1 << true << "Press shortcut…" << "Ctrl+Alt+S";
    QTest::newRow("a modifier alone is silent") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 0 << true
                                                << "Press shortcut…" << "Ctrl+Alt+S";
    QTest::newRow("a valid combination is stored") << int(Qt::Key_J) << ctrlAlt << 0 << false << "Ctrl+Alt+J"
                                                   << "Ctrl+Alt+J";
    // The check for a taken combination must leave out the recorder's own one, or pressing it
    // again would beep instead of ending the recording.
    QTest::newRow("its own current shortcut is taken again") << int(Qt::Key_S) << ctrlAlt << 0 << false
                                                             << "Ctrl+Alt+S" << "Ctrl+Alt+S";
    QTest::newRow("Escape ends it unchanged") << int(Qt::Key_Escape) << 0 << 0 << false << "Ctrl+Alt+S"
                                              << "Ctrl+Alt+S";
}

void ShortcutRecorderTest::presses()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, beeps);
    QFETCH(bool, recording);
    QFETCH(QString, label);
    QFETCH(QString, snip);

    ShortcutRecorder *recorder = rows_->snipRecorder();
    QCOMPARE(recorder->label(), QStringLiteral("Ctrl+Alt+S"));
    QTest::mouseClick(recorder, Qt::LeftButton);
    QVERIFY(recorder->recording());
    QVERIFY(hotKeys_->suspended());
    QCOMPARE(recorder->label(), QStringLiteral("Press shortcut…"));

    // Sent to the window, not to the recorder, which has to catch keys wherever they arrive.
    QTest::keyClick(window_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(workspace_.beeps, beeps);
    QCOMPARE(recorder->recording(), recording);
    QCOMPARE(hotKeys_->suspended(), recording);
    QCOMPARE(recorder->label(), label);
    QCOMPARE(settings_->snipShortcut().display(), snip);
    QCOMPARE(settings_->quickShortcut().display(), QStringLiteral("Ctrl+Alt+K"));
    if (!recording) {
        // Resumed: both hot keys are held again, with what was recorded.
        QCOMPARE(backend_->held.size(), size_t(2));
        QCOMPARE(backend_->held.at(1).display(), snip);
    }
    // Reads the value through a second QSettings and the JSON form, not through the settings
    // object under test. The Ctrl+Alt+J row is the one that gets into the branch below.
    QSettings reread(store_->fileName(), QSettings::IniFormat);
    if (snip != QLatin1String("Ctrl+Alt+S")) {
        const auto saved = Shortcut::fromJson(reread.value(QStringLiteral("snipShortcut")).toByteArray());
        QVERIFY(saved);
        QCOMPARE(saved->display(), snip);
        QCOMPARE(saved->modifiers, Shortcut::control | Shortcut::option);
    }
}

void ShortcutRecorderTest::escapeInsideAModalDialog()
{
    QDialog dialog(window_.get());
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    ShortcutRecorder *recorder = rows_->quickRecorder();
    // A direct call, because the recorder's window sits behind the modal dialog.
    recorder->click();
    QVERIFY(recorder->recording());

    // The recorder must consume this Escape. If it leaked through, the dialog would close along
    // with the recording.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QVERIFY(!recorder->recording());
    QVERIFY(!hotKeys_->suspended());
    QCOMPARE(settings_->quickShortcut().display(), QStringLiteral("Ctrl+Alt+K"));
    // With recording over, Escape reaches the dialog again.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void ShortcutRecorderTest::keysNeverReachShortcuts()
{
    int quits = 0;
    auto *quit = new QAction(window_.get());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window_->addAction(quit);
    connect(quit, &QAction::triggered, this, [&quits] { ++quits; });
    // Shows first that the action does fire on Ctrl+Q, so that an unchanged count during recording
    // means the recorder took the key.
    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quits, 1);

    rows_->snipRecorder()->click();
    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quits, 1);
    QCOMPARE(settings_->snipShortcut().display(), QStringLiteral("Ctrl+Q"));
}

void ShortcutRecorderTest::oneRecorderAtATime()
{
    ShortcutRecorder *snip = rows_->snipRecorder();
    ShortcutRecorder *quick = rows_->quickRecorder();
    QTest::mouseClick(snip, Qt::LeftButton);
    QCOMPARE(ShortcutRecorder::active(), snip);
    // Starting the second recorder has to end the first before it suspends the hot keys; in the
    // other order the first one's resume would leave them live while the second records.
    QTest::mouseClick(quick, Qt::LeftButton);
    QVERIFY(!snip->recording());
    QCOMPARE(snip->label(), QStringLiteral("Ctrl+Alt+S"));
    QVERIFY(quick->recording());
    QCOMPARE(ShortcutRecorder::active(), quick);
    QVERIFY(hotKeys_->suspended());
    // A second click ends it.
    QTest::mouseClick(quick, Qt::LeftButton);
    QVERIFY(!quick->recording());
    QVERIFY(!ShortcutRecorder::active());
    QVERIFY(!hotKeys_->suspended());
}

void ShortcutRecorderTest::endsWhenAWindowLosesActivation()
{
    rows_->snipRecorder()->click();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Polled, since the change of activation may reach the recorder only through the event loop.
    QTRY_VERIFY(!rows_->snipRecorder()->recording());
    QVERIFY(!hotKeys_->suspended());
}

void ShortcutRecorderTest::destroyedWhileRecording()
{
    QPointer<ShortcutRecorder> recorder = rows_->snipRecorder();
    recorder->click();
    QVERIFY(hotKeys_->suspended());
    // Deleting a child also takes it off its parent's list, so the window does not delete it
    // again. The QPointer turns null, and the recorder's destruction alone must resume both hot
    // keys and clear the active recorder.
    delete recorder.data();
    QVERIFY(!recorder);
    QVERIFY(!hotKeys_->suspended());
    QCOMPARE(backend_->held.size(), size_t(2));
    QVERIFY(!ShortcutRecorder::active());
}

void ShortcutRecorderTest::hiddenWhileRecording()
{
    rows_->quickRecorder()->click();
    // Hides the parent, not the recorder; the recording must end within this call, as nothing
    // waits afterwards.
    rows_->hide();
    QVERIFY(!rows_->quickRecorder()->recording());
    QVERIFY(!hotKeys_->suspended());
}

void ShortcutRecorderTest::warningUnderTheCard()
{
    QVERIFY(rows_->warning()->isHidden());
    // Another program holds Ctrl+Alt+J.
    backend_->takenByOthers << Shortcut{38, Shortcut::control | Shortcut::option, QStringLiteral("J")};
    // Here the backend does not tell that the combination is taken, so it is accepted and stored.
    // Holding it then fails, and that status change brings up the warning.
    rows_->snipRecorder()->click();
    QTest::keyClick(window_.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!rows_->warning()->isHidden());
    QVERIFY(rows_->warningLabel()->text().contains(QStringLiteral("Ctrl+Alt+J")));
    // Recording a free combination has to clear the warning again.
    rows_->snipRecorder()->click();
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(rows_->warning()->isHidden());
}

// Where the desktop tells that another program holds a combination, the
// recorder refuses it as it refuses the other shortcut.
void ShortcutRecorderTest::heldElsewhereIsRefused()
{
    backend_->tellsTaken = true;
    backend_->takenByOthers << Shortcut{38, Shortcut::control | Shortcut::option, QStringLiteral("J")};
    ShortcutRecorder *recorder = rows_->snipRecorder();
    recorder->click();
    QTest::keyClick(window_.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(recorder->recording());
    QCOMPARE(recorder->label(), QStringLiteral("Already used"));
    QCOMPARE(settings_->snipShortcut(), Shortcut::defaultSnip());
    QCOMPARE(workspace_.beeps, 1);
    // The refused combination was never stored, so there is no failed hot key to warn about.
    QVERIFY(rows_->warning()->isHidden());
    // No new click: the refusal left the recorder listening, and the next valid press completes
    // the same recording.
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!recorder->recording());
    QCOMPARE(settings_->snipShortcut().keyLabel, QStringLiteral("L"));
}

// Recorded in another window (the welcome sheet, say): this one shows and
// names the new combination.
void ShortcutRecorderTest::followsAShortcutChangedElsewhere()
{
    ShortcutRecorder *recorder = rows_->snipRecorder();
    QCOMPARE(recorder->accessibleName(), QStringLiteral("Ctrl+Alt+S"));
    // Goes straight to the settings, past the recorder, which must update its label and accessible
    // name before the setter returns.
    settings_->setSnipShortcut({38, Shortcut::control | Shortcut::option, QStringLiteral("J")});
    QCOMPARE(recorder->label(), QStringLiteral("Ctrl+Alt+J"));
    QCOMPARE(recorder->accessibleName(), QStringLiteral("Ctrl+Alt+J"));
}

// Widgets need the QApplication that this macro creates.
QTEST_MAIN(ShortcutRecorderTest)
#include "tst_shortcutrecorder.moc"
