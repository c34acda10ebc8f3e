/*
 * Builds a fixed-size sheet: one replaceable page above a divider and a footer that stays. A
 * change of step_ or practiceSnip_ runs an onChange hook, which rebuilds the page through showStep
 * where it is affected and then refreshes the buttons and dots through updateFooter. The pages are
 * built from the current settings, and the parts that must stay current connect a follow lambda to
 * the settings' signals. Snips come in through the library's lastSnipChanged, and pickUpSnip
 * decides which of them count as practice. The sheet ends through finish, which stores the
 * onboarding flag before it clears the library's request.
 */
#include "WelcomeView.h"

#include "AppCommands.h"
#include "Appearance.h"
#include "CaptureSettings.h"
#include "CaptureSourceList.h"
#include "CaptureStack.h"
#include "Disclosure.h"
#include "Divider.h"
#include "ExclusionsEditor.h"
#include "IconLabel.h"
#include "IconNote.h"
#include "IconView.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "LibraryStore.h"
#include "RoundedFrame.h"
#include "SettingsCard.h"
#include "ShortcutDemos.h"
#include "ShortcutRows.h"
#include "ShortcutWarning.h"
#include "SnipDemo.h"
#include "StepDots.h"
#include "SystemColor.h"
#include "ThumbnailView.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The sheet's texts that would name the other platform, in their desktop form.
const QString subtitleText = QStringLiteral("Your private capture library, right on this computer.");
const QString sourcesDetail =
    QStringLiteral("Nothing you copy is saved until you switch it on here. You can change this any time in "
                   "Settings, and pause clipboard capture from the tray.");
const QString stayText =
    QStringLiteral("Trovella stays in the tray when you close its window, so the shortcuts keep working.");
const QString practiceDetail =
    QStringLiteral("On Wayland your desktop may ask you to allow screenshots the first time. Trovella only captures "
                   "the region you drag over, and only when you press the shortcut.");
const QString savedText =
    QStringLiteral("Saved once to your library and copied. Press Ctrl+V in any app to paste it.");

// The thumbnail's backdrop: the under-page colour at half opacity over the canvas.
constexpr AdaptiveColor thumbnailBackdrop{0xF5F3F0, 0x262624};

// Gives the page a vertical layout without outer margins, so the gaps come from the spacing and
// from margins a caller sets afterwards. The page owns the layout; callers keep the pointer only
// to fill it.
QVBoxLayout *column(QWidget *page, int spacing)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

ToneLabel *wrapping(const QString &text, Tone tone, const QFont &font, QWidget *parent)
{
    auto *label = new ToneLabel(text, tone, font, parent);
    label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the enclosing layout ask for the height at the width it hands out, so a text that
    // wraps onto more lines gets more room.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// A step's heading: a large serif title over a wrapping secondary detail.
QWidget *header(const QString &title, const QString &detail, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *stack = column(heading, 6);
    stack->addWidget(new ToneLabel(title, Tone::primary,
                                   TrovellaFont::system(29, QFont::DemiBold, TrovellaFont::Design::serif), heading));
    stack->addWidget(wrapping(detail, Tone::secondary, TrovellaFont::system(TrovellaFont::body), heading));
    return heading;
}

// One point of the introduction: an accent icon beside a title and its detail.
QWidget *point(TrovellaIcon icon, const QString &title, const QString &detail, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *iconFrame = new QWidget(row);
    // The fixed column around the 22-pixel icon keeps the titles of all points on one left edge,
    // whatever width an icon asks for.
    iconFrame->setFixedWidth(32);
    auto *iconLayout = new QVBoxLayout(iconFrame);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new IconView(icon, 22, std::nullopt, iconFrame), 0, Qt::AlignHCenter | Qt::AlignTop);
    // Takes up the spare height when the detail wraps, which holds the icon level with the title.
    iconLayout->addStretch();
    layout->addWidget(iconFrame);
    auto *text = new QWidget(row);
    auto *texts = column(text, 2);
    texts->addWidget(
        new ToneLabel(title, Tone::primary, TrovellaFont::system(TrovellaFont::headline, QFont::DemiBold), text));
    texts->addWidget(wrapping(detail, Tone::secondary, TrovellaFont::system(TrovellaFont::body), text));
    layout->addWidget(text, 1);
    return row;
}

} // namespace

// The order of the body counts: body_ and the footer widgets must exist before showStep and
// updateFooter use them. The starting step is set in the initializer, before the hooks are
// attached, so the two calls at the end build the first page.
WelcomeView::WelcomeView(LibraryStore &library, CaptureSettings &settings, qint64 step, qint64 lastStep,
                         QWidget *parent)
    : QDialog(parent), library_(library), settings_(settings), step_(this, step), practiceSnip_(this, std::nullopt),
      showExclusions_(this, false), lastStep_(lastStep)
{
    setObjectName(QStringLiteral("welcomeSheet"));
    setWindowTitle(QStringLiteral("Welcome to Trovella"));
    setFixedSize(sheetWidth, sheetHeight);
    TrovellaTheme::apply(settings_, this);

    auto *sheet = column(this, 0);
    auto *bodyArea = new QWidget(this);
    body_ = column(bodyArea, 0);
    body_->setContentsMargins(36, 30, 36, 0);
    // Stretch 1 gives the page all the height that the divider and footer leave, so the footer
    // keeps its place from step to step.
    sheet->addWidget(bodyArea, 1);
    sheet->addWidget(new Divider(Qt::Horizontal, this));

    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    back_ = new LibraryButton(QStringLiteral("Back"), LibraryButtonStyle(false, false), footer);
    // The equal stretches on both sides centre the dots between the visible buttons, not in the
    // sheet, so they shift when Back is hidden.
    dots_ = new StepDots(lastStep_, footer);
    trailing_ = new LibraryButton(QStringLiteral("Continue"), LibraryButtonStyle(true, false), footer);
    row->addWidget(back_);
    row->addStretch(1);
    row->addWidget(dots_);
    row->addStretch(1);
    row->addWidget(trailing_);
    sheet->addWidget(footer);

    connect(back_, &QAbstractButton::clicked, this, &WelcomeView::goBack);
    // Chosen at the time of the click, so one connection serves every step: with lastStep_ 3,
    // steps 0, 1 and 2 go forward and step 3 finishes.
    connect(trailing_, &QAbstractButton::clicked, this, [this] {
        if (step_ < lastStep_)
            goForward();
        else
            finish();
    });
    // The library window's Quit is out of reach while the sheet is up.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            [] { AppCommands::quit(); });
    // A snip that is in the library before the sheet opens is marked as not for practice, in case
    // the sheet starts on the last step and a signal about that snip arrives there.
    if (const std::optional<Item> snip = library_.lastSnip())
        elsewhereSnip_ = snip->id;
    connect(&library_, &LibraryStore::lastSnipChanged, this, &WelcomeView::pickUpSnip);

    step_.onChange = [this] {
        showStep();
        updateFooter();
    };
    // Only the practice page draws the snip, and it is the page for every step but 0, 1 and 2, as
    // in showStep's default case. Rebuilding another page would throw away its widgets, and
    // whatever the user is doing in them, for no visible change.
    practiceSnip_.onChange = [this] {
        if (step_ != 0 && step_ != 1 && step_ != 2)
            showStep();
        updateFooter();
    };
    showStep();
    updateFooter();
}

// Builds the sheet with steps 0 to 3 but leaves showing it to the caller. The window flags and the
// modality are set while it is still hidden, since Qt hides a window whose flags change and
// applies a new modality only at the next show.
QWidget *WelcomeView::present(LibraryStore &library, CaptureSettings &settings, qint64 step, QWidget *parent)
{
    auto *sheet = new WelcomeView(library, settings, step, 3, parent);
    // A title bar without a close button: the final button is the way out.
    sheet->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sheet->setWindowModality(Qt::WindowModal);
    // The filter goes on the top-level window, whose moves eventFilter watches for. Qt removes it
    // when the sheet is destroyed, and without a parent there is nothing to follow.
    if (QWidget *window = parent ? parent->window() : nullptr)
        window->installEventFilter(sheet);
    return sheet;
}

QString WelcomeView::exclusionSummary(qsizetype userExclusions)
{
    // Zero needs a text of its own, or the label would end in "and 0 more".
    if (userExclusions == 0)
        return QStringLiteral("Excluded apps: password managers");
    return QStringLiteral("Excluded apps: password managers and %1 more").arg(userExclusions);
}

// Traced: "Saving snips and links" becomes "snips and links", then "Snips and links", then "Snips
// and links." A line without "Saving ", such as "Paused", only gains its full stop.
QString WelcomeView::summarySentence(const QString &statusLine)
{
    QString sentence = statusLine;
    sentence.remove(QStringLiteral("Saving "));
    // Index 0 does not exist in an empty string; such a line comes out as a lone full stop.
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(QLatin1Char('.')))
        sentence += QLatin1Char('.');
    return sentence;
}

// Checks no lower bound. The footer hides Back at step 0, so a click cannot go below it; other
// callers must check for themselves.
void WelcomeView::goBack()
{
    step_ = step_ - 1;
}

// Checks no upper bound either; the trailing button's handler calls it only while step_ is below
// lastStep_.
void WelcomeView::goForward()
{
    step_ = step_ + 1;
}

void WelcomeView::finish()
{
    // Clearing the library's flag can get this sheet closed and deleted before the call returns.
    // The QPointer then turns null, and the test below stops before it touches a member of a dead
    // object.
    QPointer<WelcomeView> self(this);
    // Stored first, because settings_ is a member and may be out of reach once the next call has
    // returned.
    settings_.setDidOnboard(true);
    library_.setShowWelcome(false);
    // Presented by the library window, the cleared flag has closed the sheet already.
    if (self && isVisible())
        close();
}

// QDialog calls this for Escape, and its own version hides the dialog; the empty body is what
// keeps the sheet up.
void WelcomeView::reject() {}

void WelcomeView::closeEvent(QCloseEvent *event)
{
    // spontaneous() is true for a close sent by the window system and false for one made by
    // close(). It is refused only while the library still asks for the sheet, so once finish has
    // cleared that flag either kind gets through.
    if (event->spontaneous() && library_.showWelcome()) {
        event->ignore();
        return;
    }
    // Not QDialog's: that one rejects, which does nothing here.
    QWidget::closeEvent(event);
}

void WelcomeView::showEvent(QShowEvent *event)
{
    // The base class goes first, since it may position the dialog itself; centring afterwards has
    // the last word.
    QDialog::showEvent(event);
    centreOnParent();
}

bool WelcomeView::eventFilter(QObject *watched, QEvent *event)
{
    // Shown together with a library window the window manager has not
    // placed yet, the sheet would stay where that window first stood.
    if (watched == parentWidget() && isVisible()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show: centreOnParent(); break;
        default: break;
        }
    }
    // Nothing is swallowed here: the parent's events are only observed, and the base class gives
    // the result.
    return QDialog::eventFilter(watched, event);
}

void WelcomeView::centreOnParent()
{
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    // A window that is not showing may not have its final position yet; its Show event brings
    // another call through eventFilter.
    if (!window || !window->isVisible())
        return;
    // A window's pos() is the top-left of its frame.
    QRect placed = frameGeometry();
    // Both rectangles include the window frame, so the title bars count. A 600 × 590 sheet frame
    // over a parent frame at (100, 100) of 1000 × 800 lands at (300, 205).
    placed.moveCenter(window->frameGeometry().center());
    // While the parent is dragged this runs for each move event, so a sheet already in place is
    // not moved again.
    if (placed.topLeft() != pos())
        move(placed.topLeft());
}

// The scheme is looked up at each paint, so the first repaint after a change between light and
// dark uses the new colour.
void WelcomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::canvas.resolve(Appearance::schemeOf(this)));
}

// Example with lastStep_ 3: snip A taken on step 2 goes into elsewhereSnip_. On step 3 a signal
// about A is ignored, while a new snip B becomes the practice snip and its hook rebuilds the card.
void WelcomeView::pickUpSnip()
{
    const std::optional<Item> snip = library_.lastSnip();
    if (step_ != lastStep_) {
        elsewhereSnip_ = snip ? std::optional<QString>(snip->id) : std::nullopt;
        return;
    }
    // A snip taken on another step whose text recognition or note arrives
    // now is still not a practice snip.
    if (snip && elsewhereSnip_ == snip->id)
        return;
    // An empty value is assigned as well, so when the library no longer has a last snip the card
    // returns to the demo and the footer to "Skip for Now".
    practiceSnip_ = snip;
}

void WelcomeView::showStep()
{
    if (content_) {
        // Hidden at once, so a recorder on it stops before the next step shows.
        body_->removeWidget(content_);
        content_->hide();
        // Deleted from the event loop and not here, as a signal from a widget on the old page may
        // still be on the call stack.
        content_->deleteLater();
    }
    // Any step other than 0, 1 or 2 shows the practice page. pickUpSnip goes by lastStep_ instead,
    // so the two agree when lastStep_ is 3.
    switch (step_.value()) {
    case 0: content_ = introduction(); break;
    case 1: content_ = sources(); break;
    case 2: content_ = shortcuts(); break;
    default: content_ = practice(); break;
    }
    // A widget made under a visible parent starts out hidden; adding it to the layout is what gets
    // it shown.
    body_->addWidget(content_);
    // Return always presses the trailing button, whatever has focus.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Push buttons in a dialog are auto-default from the start, and a focused one would take
    // Return for itself. The loop above therefore has to cover the new page's buttons too, which
    // is why it runs at each step.
    trailing_->setDefault(true);
    // The hidden page may have held the keyboard focus; this gives it a definite new place.
    trailing_->setFocus();
}

// Must run after a change of step_ or of practiceSnip_, as the last label depends on both. Going
// back keeps the practice snip, so a return to the last step shows "Open Library" again. Both
// final labels lead to finish.
void WelcomeView::updateFooter()
{
    back_->setVisible(step_ > 0);
    dots_->setCurrent(step_);
    if (step_ < lastStep_)
        trailing_->setText(QStringLiteral("Continue"));
    else
        trailing_->setText(practiceSnip_.value() ? QStringLiteral("Open Library") : QStringLiteral("Skip for Now"));
}

QWidget *WelcomeView::introduction()
{
    auto *page = new QWidget(this);
    auto *stack = column(page, 22);
    stack->addWidget(new CaptureStack(page), 0, Qt::AlignHCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto *title = new ToneLabel(QStringLiteral("Welcome to Trovella"), Tone::primary,
                                TrovellaFont::system(35, QFont::DemiBold, TrovellaFont::Design::serif), page);
    title->setAlignment(Qt::AlignHCenter);
    titles->addWidget(title);
    auto *subtitle = wrapping(subtitleText, Tone::secondary, TrovellaFont::system(TrovellaFont::title3), page);
    subtitle->setAlignment(Qt::AlignHCenter);
    titles->addWidget(subtitle);
    stack->addLayout(titles);

    auto *points = new QVBoxLayout;
    points->setSpacing(16);
    points->setContentsMargins(0, 4, 0, 0);
    points->addWidget(point(TrovellaIcon::cornersOut, QStringLiteral("Snip and keep working"),
                            QStringLiteral("Drag over part of your screen. Trovella saves the snip and puts it on "
                                           "your clipboard, ready to paste."),
                            page));
    points->addWidget(point(TrovellaIcon::note, QStringLiteral("Remember why"),
                            QStringLiteral("Add your own note to anything. Trovella also reads the text inside images "
                                           "so you can search it."),
                            page));
    points->addWidget(point(TrovellaIcon::magnifyingGlass, QStringLiteral("Search from anywhere"),
                            QStringLiteral("Browse the library, search from any app, or let Claude Code and Codex look "
                                           "things up for you."),
                            page));
    stack->addLayout(points);
    // Collects the leftover height at the bottom, so the content stays together at the top of the
    // page.
    stack->addStretch(1);
    return page;
}

QWidget *WelcomeView::sources()
{
    auto *page = new QWidget(this);
    auto *stack = column(page, 16);
    stack->addWidget(header(QStringLiteral("Choose what Trovella saves"), sourcesDetail, page));
    stack->addWidget(new CaptureSourceList(settings_, false, page));

    auto *editorArea = new QWidget;
    auto *editorLayout = column(editorArea, 0);
    editorLayout->setContentsMargins(0, 6, 0, 0);
    editorLayout->addWidget(new ExclusionsEditor(settings_, 84, editorArea));
    auto *exclusions = new Disclosure(exclusionSummary(settings_.excludedApps().size()), editorArea, page);
    // The page is built anew on each visit, so the open state lives in showExclusions_ and is put
    // back here. The signal is connected only afterwards, so restoring does not write the value
    // back.
    exclusions->setExpanded(showExclusions_);
    connect(exclusions, &Disclosure::expandedChanged, this, [this](bool open) { showExclusions_ = open; });
    auto follow = [this, exclusions] {
        exclusions->setEnabled(settings_.anyClipboardCapture());
        exclusions->setLabel(exclusionSummary(settings_.excludedApps().size()));
    };
    // The disclosure is the context object of these connections, so they end when it is deleted
    // with its page and follow never runs on a dead pointer. The list works because the four
    // signals have the same pointer type.
    for (auto changed : {&CaptureSettings::captureImagesChanged, &CaptureSettings::captureLinksChanged,
                         &CaptureSettings::captureTextChanged, &CaptureSettings::excludedAppsChanged})
        connect(&settings_, changed, exclusions, follow);
    // The label is right from the constructor, but the enabled state is first set here.
    follow();
    stack->addWidget(exclusions);
    stack->addStretch(1);
    return page;
}

QWidget *WelcomeView::shortcuts()
{
    auto *page = new QWidget(this);
    auto *stack = column(page, 16);
    stack->addWidget(header(QStringLiteral("Pick your shortcuts"),
                            QStringLiteral("These work in every app while Trovella is running. Click a shortcut, then "
                                           "press the keys you want."),
                            page));
    stack->addWidget(new ShortcutRows(settings_, page));

    auto *demoArea = new QWidget(page);
    auto *demoLayout = column(demoArea, 0);
    demoLayout->setContentsMargins(0, 4, 0, 4);
    auto *demos = new ShortcutDemos(settings_.snipShortcut(), settings_.quickShortcut(), demoArea);
    demoLayout->addWidget(demos, 0, Qt::AlignLeft);
    // The demos start with the current shortcuts, so this is needed only when the user records a
    // new one on the rows above.
    auto follow = [this, demos] { demos->setShortcuts(settings_.snipShortcut(), settings_.quickShortcut()); };
    connect(&settings_, &CaptureSettings::snipShortcutChanged, demos, follow);
    connect(&settings_, &CaptureSettings::quickShortcutChanged, demos, follow);
    stack->addWidget(demoArea);

    stack->addWidget(
        new IconNote(stayText, TrovellaIcon::window, 16, Tone::secondary, TrovellaFont::system(TrovellaFont::callout), page));
    stack->addStretch(1);
    return page;
}

QWidget *WelcomeView::practice()
{
    auto *page = new QWidget(this);
    auto *stack = column(page, 16);
    stack->addWidget(header(QStringLiteral("Take a practice snip"), practiceDetail, page));
    stack->addWidget(practiceCard(page));

    auto *summary = new QVBoxLayout;
    summary->setSpacing(4);
    summary->addWidget(new ToneLabel(QStringLiteral("Trovella will save:"), Tone::primary,
                                     TrovellaFont::system(TrovellaFont::callout, QFont::DemiBold), page));
    auto *sentence = wrapping(summarySentence(settings_.statusLine()), Tone::secondary,
                              TrovellaFont::system(TrovellaFont::callout), page);
    summary->addWidget(sentence);
    auto follow = [this, sentence] { sentence->setText(summarySentence(settings_.statusLine())); };
    // Besides the three capture switches, pausing and whether the clipboard can be watched are
    // followed, so the sentence is read from statusLine again after each of them.
    for (auto changed : {&CaptureSettings::captureImagesChanged, &CaptureSettings::captureLinksChanged,
                         &CaptureSettings::captureTextChanged, &CaptureSettings::pausedChanged,
                         &CaptureSettings::clipboardWatchableChanged})
        connect(&settings_, changed, sentence, follow);
    stack->addLayout(summary);
    stack->addStretch(1);
    return page;
}

// Returns one of two cards: the saved snip with its thumbnail, or the looping demo with a button
// and a hint. Neither card watches practiceSnip_; its hook has showStep build a new page, and with
// it a new card.
QWidget *WelcomeView::practiceCard(QWidget *parent)
{
    if (const std::optional<Item> &snip = practiceSnip_.value()) {
        auto *card = new QWidget(parent);
        auto *stack = column(card, 12);
        auto *thumbnail = new ThumbnailView(*snip, ContentMode::fit);
        auto *frame = new RoundedFrame(thumbnail, {10, thumbnailBackdrop, LibraryPalette::canvas, true}, card);
        frame->setFixedHeight(190);
        stack->addWidget(frame);
        auto *saved = new IconLabel(savedText, TrovellaIcon::checkCircle, 16, card);
        saved->setIconColor(Look::of(parent).resolve(SystemColor::green));
        saved->setFont(TrovellaFont::system(TrovellaFont::body));
        stack->addWidget(saved, 0, Qt::AlignHCenter);
        auto *again = new LibraryButton(QStringLiteral("Snip Again"), LibraryButtonStyle(false, true), card);
        // Nothing comes back from this call to the card. The finished snip arrives through
        // lastSnipChanged and pickUpSnip, and a cancelled one leaves the current card standing.
        connect(again, &QAbstractButton::clicked, this, [] { AppCommands::takeSnip(); });
        stack->addWidget(again, 0, Qt::AlignHCenter);
        return card;
    }

    auto *card = new SettingsCard(parent);
    auto *inner = new QWidget(card);
    auto *stack = column(inner, 14);
    stack->setContentsMargins(12, 18, 12, 18);
    stack->addWidget(new SnipDemo(SnipDemo::defaultPhoto, inner), 0, Qt::AlignHCenter);
    auto *take = new LibraryButton(QStringLiteral("Take a Practice Snip"), LibraryButtonStyle(true, false), inner);
    connect(take, &QAbstractButton::clicked, this, [] { AppCommands::takeSnip(); });
    stack->addWidget(take, 0, Qt::AlignHCenter);
    // Created empty, because follow builds the text from the shortcut and fills it in below, both
    // now and after each change of the shortcut.
    auto *hint = wrapping(QString(), Tone::secondary, TrovellaFont::system(TrovellaFont::callout), inner);
    hint->setAlignment(Qt::AlignHCenter);
    auto follow = [this, hint] {
        hint->setText(QStringLiteral("or press ") + settings_.snipShortcut().display() +
                      QStringLiteral(", then drag. Press Esc to cancel; a cancelled snip saves nothing."));
    };
    connect(&settings_, &CaptureSettings::snipShortcutChanged, hint, follow);
    follow();
    stack->addWidget(hint);
    stack->addWidget(new ShortcutWarning(settings_, ShortcutWarning::Scope::snip, inner));
    card->add(inner);
    return card;
}
