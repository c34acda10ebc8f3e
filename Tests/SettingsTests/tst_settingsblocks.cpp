/*
 * Exercises the widgets that settings pages are put together from, each built on its own with no
 * stored settings behind it. The tests send real or synthesised clicks, keys and hover events,
 * then read back state, geometry, painted pixels or what assistive technology is told. Two of the
 * widgets, the tab button and the segmented control, report a click but wait for their owner to
 * change the selection, and the tests hold them to that. Layout results are read only after the
 * window is shown and sized, since text wrapping and truncation depend on the final width.
 */
#include "LibraryPalette.h"
#include "MiddleTruncatedLabel.h"
#include "SegmentedControl.h"
#include "SettingsCard.h"
#include "SettingsHeading.h"
#include "SettingsSymbol.h"
#include "SettingsRow.h"
#include "SettingsSwitch.h"
#include "SettingsTabButton.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test: it fills the table for the slot of the same name, which then runs once for each row.
class SettingsBlocksTest : public QObject {
    Q_OBJECT
private slots:
    void longDetailGrowsTheRow();
    void tabButtonBackground_data();
    void tabButtonBackground();
    void switchFlipsFromTheKeyboard();
    void segmentsReportClicksAndFollowTheModel();
    void middleTruncatedLabel();
    void headingsAndDecorationsForAssistiveTechnology();
};

namespace {

// A row laid out in a card of a fixed width, as a settings page holds it.
struct RowHost {
    QWidget host;
    // Points into the widget tree below host; RowHost never deletes it itself, so it must not be
    // used once the host is gone.
    SettingsRow *row;
    explicit RowHost(const QString &detail)
    {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *card = new SettingsCard(&host);
        row = new SettingsRow(TrovellaIcon::image, QStringLiteral("Copied images"), detail,
                              new SettingsSwitch(QStringLiteral("Copied images")));
        card->add(row);
        layout->addWidget(card);
        // The stretch soaks up what is left of the 600 pixels, so the card is not pulled taller
        // and the row's height comes from its content.
        layout->addStretch(1);
        // The width is the same for every host, which leaves the detail text as the only thing
        // that can make two rows differ in height.
        host.resize(360, 600);
        host.show();
        QCoreApplication::processEvents();
    }
};

} // namespace

void SettingsBlocksTest::longDetailGrowsTheRow()
{
    RowHost shortRow(QStringLiteral("Photos and screenshots you copy."));
    // Eight times 33 characters plus 8 more gives 272, far too long for one line in a 360 pixel
    // window.
    const QString longDetail = QStringLiteral("Photos and screenshots you copy, ").repeated(8) + QStringLiteral("the end.");
    RowHost longRow(longDetail);

    // The margin of two text lines rules out a row that wraps once and then cuts the rest off.
    QVERIFY(longRow.row->height() > shortRow.row->height() + 2 * longRow.row->detailLabel()->fontMetrics().height());
    // Whole, not elided, and given the height its lines need.
    QCOMPARE(longRow.row->detailLabel()->text(), longDetail);
    ToneLabel *detail = longRow.row->detailLabel();
    QVERIFY(detail->height() >= detail->heightForWidth(detail->width()));
    // The control stays on the row, right of the text.
    QVERIFY(longRow.row->control()->geometry().left() > detail->geometry().right());
}

void SettingsBlocksTest::tabButtonBackground_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QString>("expected");
    // Both flags are set here to settle which one wins: the fill must be the accent, not the hover
    // shade.
    QTest::newRow("selected and hovered keeps the selected fill") << true << true << "accent";
    QTest::newRow("selected") << true << false << "accent";
    QTest::newRow("hovered") << false << true << "shade";
    QTest::newRow("neither") << false << false << "none";
}

void SettingsBlocksTest::tabButtonBackground()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    QFETCH(QString, expected);

    QWidget root;
    // Fixes the accent at the root so the expected colour does not hang on a default. The button's
    // Look is read further down and supplies the same accent for the comparison.
    TrovellaAccent::set(&root, AccentChoice::blue);
    auto *layout = new QVBoxLayout(&root);
    auto *button = new SettingsTabButton(QStringLiteral("Capture"), TrovellaIcon::archiveTray, selected, &root);
    layout->addWidget(button);
    root.resize(179, 60);
    root.show();
    if (hovered) {
        // A made-up enter event, delivered before sendEvent returns, sets the hover state without
        // depending on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &enter);
    }
    QCOMPARE(button->hovering(), hovered);

    const Look look = Look::of(button);
    // Selected gives the accent at 14% opacity, hovered gives the primary colour at 6%, and
    // neither gives full transparency.
    const QColor fill = expected == QLatin1String("accent") ? LibraryPalette::opacity(look.accentColor(), 0.14)
                        : expected == QLatin1String("shade") ? LibraryPalette::opacity(look.primary(), 0.06)
                                                             : QColor(Qt::transparent);
    QCOMPARE(button->background(), fill);

    // What is drawn: the fill over the backdrop at a spot left of the icon.
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    // White is the known backdrop. The render call passes DrawChildren without
    // DrawWindowBackground, so the widget's own background is not painted over it and a
    // translucent fill blends with white.
    image.fill(Qt::white);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor drawn = image.pixelColor(4, button->height() / 2);
    // Blends a colour over white, channel by channel: c * a + (1 - a). A channel of 0 at opacity
    // 0.06 becomes 0.94, which is about 240 of 255.
    const auto over = [](const QColor &c) {
        const qreal a = c.alphaF();
        return QColor::fromRgbF(float(c.redF() * a + (1 - a)), float(c.greenF() * a + (1 - a)),
                                float(c.blueF() * a + (1 - a)));
    };
    const QColor want = over(fill);
    // Two steps of slack per channel absorb the rounding of premultiplied 8-bit pixels.
    QVERIFY2(qAbs(drawn.red() - want.red()) <= 2 && qAbs(drawn.green() - want.green()) <= 2
                 && qAbs(drawn.blue() - want.blue()) <= 2,
             qPrintable(drawn.name() + QStringLiteral(" != ") + want.name()));
    QCOMPARE(button->isChecked(), selected);

    // A click runs the action but leaves the selection to the owner.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // Three pixels in from the right edge, so the click also shows that the button answers across
    // its width and not just on its icon and text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(button->isChecked(), selected);
}

void SettingsBlocksTest::switchFlipsFromTheKeyboard()
{
    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    auto *toggle = new SettingsSwitch(QStringLiteral("Copied text"), &root);
    layout->addWidget(toggle);
    root.show();
    // Keyboard focus needs an active window; without the wait, setFocus() might not take effect
    // before the key is sent.
    QVERIFY(QTest::qWaitForWindowActive(&root));
    toggle->setFocus();
    QSignalSpy toggled(toggle, &QAbstractButton::toggled);
    QTest::keyClick(toggle, Qt::Key_Space);
    QCOMPARE(toggled.count(), 1);
    QVERIFY(toggle->isChecked());
    // The second flip comes from the mouse and brings the switch back to off, so both inputs are
    // shown to toggle.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(toggle);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Copied text"));
    QCOMPARE(face->role(), QAccessible::CheckBox);
    // The hint is exactly the track, with no room kept for the text, which reaches the user only
    // as the accessible name.
    QCOMPARE(toggle->sizeHint(), QSize(SettingsSwitch::trackWidth, SettingsSwitch::trackHeight));
}

void SettingsBlocksTest::segmentsReportClicksAndFollowTheModel()
{
    SegmentedControl control(QStringLiteral("Card size"), {"Small", "Medium", "Large"});
    control.setSelectedIndex(1);
    control.show();
    QSignalSpy activated(&control, &SegmentedControl::activated);
    QTest::mouseClick(control.segments()[2], Qt::LeftButton);
    QCOMPARE(activated.count(), 1);
    // The signal's first argument is the index of the clicked segment, counted from 0, so "Large"
    // is 2.
    QCOMPARE(activated.first().first().toInt(), 2);
    // Nothing moves until the owner says so.
    QVERIFY(control.segments()[1]->isChecked());
    QVERIFY(!control.segments()[2]->isChecked());
    control.setSelectedIndex(2);
    QVERIFY(control.segments()[2]->isChecked());
    // The weight follows the selection: the segment that gains it turns demi-bold and the one that
    // loses it goes back to normal.
    QCOMPARE(control.segments()[2]->font().weight(), QFont::DemiBold);
    QCOMPARE(control.segments()[1]->font().weight(), QFont::Normal);
    QCOMPARE(control.accessibleName(), QStringLiteral("Card size"));
}

void SettingsBlocksTest::middleTruncatedLabel()
{
    // 14 + 12 * 17 + 8 makes 226 characters, which cannot fit beside a button in 300 pixels.
    const QString path = QStringLiteral("/home/someone/") + QStringLiteral("very-long-folder/").repeated(12)
                         + QStringLiteral("Trovella");
    QWidget root;
    auto *row = new QHBoxLayout(&root);
    auto *label = new MiddleTruncatedLabel(path, Tone::muted, TrovellaFont::system(TrovellaFont::caption), &root);
    // The label gets all the stretch and the button has a fixed size policy, so a shortage of
    // width has to be taken from the path.
    row->addWidget(label, 1);
    auto *button = new QPushButton(QStringLiteral("Show in Folder"), &root);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(button);
    root.resize(300, 40);
    root.show();
    QCoreApplication::processEvents();

    // The button keeps its label; the path gives way, cut in its middle.
    QCOMPARE(button->width(), button->sizeHint().width());
    const QString shown = label->shownText();
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("/home/")));
    QVERIFY(shown.endsWith(QStringLiteral("Trovella")));
    QCOMPARE(label->toolTip(), path);

    // Selecting everything shown copies the whole path; a part copies that part.
    label->setFocus();
    // Selection positions count in the shown, shortened text, so the length comes from shown and
    // not from path.
    label->setSelection(0, int(shown.size()));
    QTest::keySequence(label, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), path);
    // Start 1 and length 4 skip the leading slash of "/home/" and take "home".
    label->setSelection(1, 4);
    QTest::keySequence(label, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("home"));

    // Given room, the whole path shows.
    root.resize(2000, 40);
    QCoreApplication::processEvents();
    QCOMPARE(label->shownText(), path);
}

// A heading is told as one by its role, not by a description; an icon
// tile is passed over.
void SettingsBlocksTest::headingsAndDecorationsForAssistiveTechnology()
{
    QWidget page;
    auto *heading = new SettingsHeading(QStringLiteral("Agents"), QStringLiteral("Detail."), &page);
    // headline() hands back a bare label with no SettingsHeading around it, so its role has to be
    // checked separately from the title label's.
    ToneLabel *section = SettingsHeading::headline(QStringLiteral("Any other MCP client"), &page);
    auto *tile = new SettingsSymbol(TrovellaIcon::sparkle, &page);
    page.show();
    for (QWidget *widget : {static_cast<QWidget *>(heading->titleLabel()), static_cast<QWidget *>(section)}) {
        QAccessibleInterface *told = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(told);
        QCOMPARE(told->role(), QAccessible::Heading);
        QVERIFY(told->text(QAccessible::Description).isEmpty());
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(heading->titleLabel())->text(QAccessible::Name),
             QStringLiteral("Agents"));
    QCOMPARE(QAccessible::queryAccessibleInterface(section)->text(QAccessible::Name),
             QStringLiteral("Any other MCP client"));
    // The tile was shown along with the page, so this state is what it reports about itself and
    // not a result of being hidden.
    QVERIFY(QAccessible::queryAccessibleInterface(tile)->state().invisible);
}

// Supplies main() with an application object and runs the class above. The moc file is included
// after it because a class with Q_OBJECT declared in a .cpp needs its generated code in the same
// unit.
QTEST_MAIN(SettingsBlocksTest)
#include "tst_settingsblocks.moc"
