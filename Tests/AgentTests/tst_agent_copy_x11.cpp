// The Agents tab's copies against the real clipboard and the clipboard
// monitor on an X server: they never come back as library items.

#include "../CaptureTests/CaptureFixtures.h"

#include "AppServices.h"
#include "CaptureSettings.h"
#include "ClipboardChangeCounter.h"
#include "ClipboardMonitor.h"
#include "CopyButton.h"
#include "FakeActiveApplicationSource.h"
#include "SnipService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

class TestAgentCopyX11 : public QObject {
    Q_OBJECT

private slots:
    void copiesAreNotCaptured()
    {
        // Other platform plugins, such as offscreen, have no X clipboard that xclip could write
        // to.
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        TestLibrary lib;
        SystemPasteboard pasteboard(QGuiApplication::clipboard(), ClipboardChangeCounter::create());
        // Makes this pasteboard the one the copy buttons write to, so their copies land on the
        // same clipboard the monitor watches.
        Pasteboard::setGeneral(&pasteboard);
        FakeActiveApplicationSource apps;
        const RunningApplication editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242};
        apps.setFrontmost(editor);
        CaptureSettings settings(*lib.defaults);
        settings.setCaptureText(true);
        ClipboardMonitor monitor(pasteboard, *lib.store, settings, apps);
        AppServices::shared().clipboard = &monitor;
        monitor.start();

        const auto stored = [&](const QString &text) {
            const QList<Item> items = lib.allItems();
            return std::any_of(items.begin(), items.end(), [&](const Item &i) { return i.text == text; });
        };

        // Another program's copy is captured, so the monitor is watching.
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                 QStringLiteral("printf 'copied elsewhere' | xclip -selection "
                                                                "clipboard >/dev/null 2>&1")});
        // Without this positive case, the checks at the end would also pass with a monitor that
        // captures nothing.
        QTRY_VERIFY_WITH_TIMEOUT(stored(QStringLiteral("copied elsewhere")), 5000);
        // Counted after the foreign copy has arrived, so that item belongs to the baseline.
        const qsizetype before = lib.allItems().size();

        // Names the editor as the active application before each copy, as it was for the captured
        // one.
        apps.activate(editor);
        CopyButton button(QStringLiteral("claude mcp add --scope user trovella -- ~/.local/share/Trovella/trovella-mcp"),
                          QStringLiteral("Copy Command"));
        button.click();
        // Waits until the first text is on the clipboard; otherwise the second copy could replace
        // it too early.
        QTRY_COMPARE(pasteboard.text(), std::optional<QString>(button.copyText()));
        apps.activate(editor);
        CopyButton::copy(QStringLiteral("/home/someone/.local/share/Trovella/trovella-mcp"));
        QTRY_COMPARE(pasteboard.text(), std::optional<QString>("/home/someone/.local/share/Trovella/trovella-mcp"));

        // Several polls later nothing new is in the library.
        QTest::qWait(1000);
        lib.settle();
        // The size covers both copies, including the bare path that the next check does not look
        // for.
        QCOMPARE(lib.allItems().size(), before);
        QVERIFY(!stored(button.copyText()));

        // Both globals point at locals of this function, so they are cleared before those go out
        // of scope.
        AppServices::shared().clipboard = nullptr;
        Pasteboard::setGeneral(nullptr);
    }
};

QTEST_MAIN(TestAgentCopyX11)
#include "tst_agent_copy_x11.moc"
