/*
 * Boils one client's values in the AgentCenter down to a State and draws that State with a fixed
 * set of widgets. Control runs in a circle: a button or menu entry calls the center, the center's
 * change signals call refresh(), and refresh() works out the next State and touches the marks,
 * texts and menu only when it differs from the one shown. The choices of caption, button and menu
 * sit in the static state() function, which needs no widget. Menu entries travel as plain strings,
 * so state() and rebuildMenu() must spell them the same.
 */
#include "AgentRow.h"

#include "AccessibleMarks.h"
#include "AgentCenter.h"
#include "CopyButton.h"
#include "IconButton.h"
#include "IconSet.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "ProgressSpinner.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaIcon.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The client's mark: its symbol, or the state of a registration, on a tile.
class AgentMark : public QWidget {
public:
    AgentMark(AgentClient client, QWidget *parent) : QWidget(parent), client_(client)
    {
        setFixedSize(30, 30);
        // Clicks on the tile fall through to the row beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setMark(AgentRow::State::Mark mark)
    {
        if (mark_ == mark)
            return;
        mark_ = mark;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = Look::of(this);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(tile, look.resolve(LibraryPalette::inset));
        // The icons are centred in the 30-pixel tile: a 16-pixel one starts at (30 - 16) / 2 = 7,
        // the 15-pixel symbol at 7.5.
        switch (mark_) {
        case AgentRow::State::Mark::warning:
            paintIcon(painter, TrovellaIcon::warning, QRectF(7, 7, 16, 16), toneColor(Tone::orange, look));
            break;
        case AgentRow::State::Mark::check:
            paintIcon(painter, TrovellaIcon::checkCircle, QRectF(7, 7, 16, 16), toneColor(Tone::green, look));
            break;
        case AgentRow::State::Mark::symbol:
            SystemSymbol::paint(AgentRow::symbol(client_), painter, QRectF(7.5, 7.5, 15, 15),
                                look.resolve(LibraryPalette::muted));
            break;
        }
    }

private:
    AgentClient client_;
    AgentRow::State::Mark mark_ = AgentRow::State::Mark::symbol;
};

// Picks the wording for a client that is not installed: these two read "Not found on this
// computer", the others "Not installed".
bool hasTool(AgentClient client)
{
    return client == AgentClient::claudeCode || client == AgentClient::codex;
}

} // namespace

QString AgentRow::symbol(AgentClient client)
{
    switch (client.value()) {
    case AgentClient::claudeCode: return QStringLiteral("terminal");
    case AgentClient::codex: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case AgentClient::cursor: return QStringLiteral("cursorarrow");
    case AgentClient::claudeDesktop: return QStringLiteral("desktopcomputer");
    }
    // Reached only by a value outside the cases above.
    return QStringLiteral("terminal");
}

// Mark, caption, button and menu are chosen one after the other from the same inputs. For example,
// notConnected with a setup command, no failure and nothing running gives the plain symbol, "Not
// connected", the Connect button and a menu holding just "Copy Setup Command".
AgentRow::State AgentRow::state(AgentClient client, std::optional<AgentStatus> status, bool working,
                                const std::optional<QString> &failure, bool justConnected,
                                const std::optional<QString> &setupCommand)
{
    State state;
    // A stale failure is hidden while a new action runs.
    const std::optional<QString> shownFailure = working ? std::nullopt : failure;

    // An empty status equals no AgentStatus value, so a client not yet checked keeps the symbol
    // mark. The mark follows the status alone: a failure on a connected client changes the caption
    // but leaves the check.
    if (status == AgentStatus::broken)
        state.mark = State::Mark::warning;
    else if (status == AgentStatus::connected)
        state.mark = State::Mark::check;

    // The first match wins: running action, failure, unknown status, known status. The switch may
    // dereference the status because the branch before it has taken the empty one.
    if (working)
        state.caption = QStringLiteral("Working\u2026");
    else if (shownFailure)
        state.caption = *shownFailure;
    else if (!status)
        state.caption = QStringLiteral("Checking\u2026");
    else {
        switch (*status) {
        case AgentStatus::notInstalled:
            // "on this Mac" in the original wording.
            state.caption = hasTool(client) ? QStringLiteral("Not found on this computer")
                                            : QStringLiteral("Not installed");
            break;
        case AgentStatus::notConnected: state.caption = QStringLiteral("Not connected"); break;
        case AgentStatus::connected:
            state.caption = justConnected ? QStringLiteral("Connected. Start a new session to use it.")
                                          : QStringLiteral("Connected");
            break;
        case AgentStatus::broken:
            state.caption = QStringLiteral("Connected to a copy of Trovella that is no longer there");
            break;
        }
    }
    // A broken registration stays orange while an action runs, so its "Working…" is orange too; a
    // failure's colour goes away with its text.
    state.captionWarning = shownFailure.has_value() || status == AgentStatus::broken;

    // Leaving here keeps primary at none and the menu empty, so the row offers no second action
    // while one is running.
    if (working) {
        state.spinner = true;
        return state;
    }
    // Connected, unknown, and not installed without a setup command all fall through to no button.
    if (status == AgentStatus::notInstalled && setupCommand)
        state.primary = State::Primary::copyCommand;
    else if (status == AgentStatus::notConnected)
        state.primary = State::Primary::connect;
    else if (status == AgentStatus::broken)
        state.primary = State::Primary::reconnect;

    // Linked means there is a registration to remove, whether or not it still works. A client that
    // is not installed gets no menu even with a command, since its button already copies it.
    const bool linked = status == AgentStatus::connected || status == AgentStatus::broken;
    if (linked || (status == AgentStatus::notConnected && setupCommand)) {
        if (status == AgentStatus::connected)
            state.menu << QStringLiteral("Connect Again");
        if (setupCommand)
            state.menu << QStringLiteral("Copy Setup Command");
        // The divider goes in only when an entry stands above "Disconnect". Broken without a
        // command gives just "Disconnect"; broken with one gives "Copy Setup Command", "-",
        // "Disconnect".
        if (linked && (status == AgentStatus::connected || setupCommand))
            state.menu << QStringLiteral("-");
        if (linked)
            state.menu << QStringLiteral("Disconnect");
    }
    return state;
}

// The contains() checks keep "no entry" apart from a default value: value() alone would turn a
// client without a status into one with a status, and a missing failure into an empty caption.
AgentRow::State AgentRow::state(const AgentCenter &center, AgentClient client)
{
    const AgentStatusMap statuses = center.statuses();
    const AgentTextMap failures = center.failures();
    const AgentTextMap commands = center.setupCommands();
    return state(client, statuses.contains(client) ? std::optional(statuses.value(client)) : std::nullopt,
                 center.working().contains(client),
                 failures.contains(client) ? std::optional(failures.value(client)) : std::nullopt,
                 center.justConnected().contains(client),
                 commands.contains(client) ? std::optional(commands.value(client)) : std::nullopt);
}

AgentRow::AgentRow(AgentCenter &center, AgentClient client, QWidget *parent)
    : QWidget(parent), center_(center), client_(client)
{
    setObjectName(QStringLiteral("agentRow-") + client.rawValue());
    setAccessibleName(client.displayName());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    mark_ = new AgentMark(client, this);
    // The caption says the state the mark draws.
    AccessibleMarks::decoration(mark_);
    row->addWidget(mark_);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new QLabel(client.displayName(), this);
    name->setFont(TrovellaFont::system(13, QFont::Medium));
    caption_ = new ToneLabel(QString(), Tone::secondary, TrovellaFont::system(TrovellaFont::caption), this);
    caption_->setWordWrap(true);
    texts->addWidget(name);
    texts->addWidget(caption_);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    spinner_ = new ProgressSpinner(16, this);
    row->addWidget(spinner_);

    copy_ = new CopyButton(QString(), QStringLiteral("Copy Command"), this);
    row->addWidget(copy_);
    // Both buttons run the same connect call and differ only in their text. Auto-default is off so
    // that Enter in a surrounding dialog does not press them.
    const auto act = [this](bool reconnect) {
        auto *button = new LibraryButton(reconnect ? QStringLiteral("Reconnect") : QStringLiteral("Connect"),
                                         LibraryButtonStyle(false, true), this);
        button->setAutoDefault(false);
        button->setAccessibleName(button->text() + QLatin1Char(' ') + client_.displayName());
        connect(button, &QAbstractButton::clicked, this, [this] { center_.connect(client_); });
        return button;
    };
    connect_ = act(false);
    reconnect_ = act(true);
    row->addWidget(connect_);
    row->addWidget(reconnect_);

    more_ = new IconButton(TrovellaIcon::dotsThreeCircle, 16, QSize(22, 22), this);
    more_->setAccessibleName(QStringLiteral("More actions for ") + client.displayName());
    menu_ = new QMenu(this);
    // The point (0, height) is the button's lower left corner, so the menu opens just below it.
    connect(more_, &QAbstractButton::clicked, this,
            [this] { menu_->popup(more_->mapToGlobal(QPoint(0, more_->height()))); });
    row->addWidget(more_);

    // Each signal leads to the same full recalculation, so the order in which the center emits
    // them does not matter.
    for (auto signal : {&AgentCenter::statusesChanged, &AgentCenter::workingChanged, &AgentCenter::failuresChanged,
                        &AgentCenter::justConnectedChanged, &AgentCenter::setupCommandsChanged})
        connect(&center_, signal, this, &AgentRow::refresh);
    shown_.caption = QStringLiteral("?"); // differs from any state, so the first refresh draws
    refresh();
}

QLabel *AgentRow::captionLabel() const
{
    return caption_;
}

// Answers from shown_ and not from widget visibility, so it also holds before the window is on
// screen. Null while working and for states that offer no button.
QWidget *AgentRow::primaryControl() const
{
    switch (shown_.primary) {
    case State::Primary::copyCommand: return copy_;
    case State::Primary::connect: return connect_;
    case State::Primary::reconnect: return reconnect_;
    case State::Primary::none: return nullptr;
    }
    return nullptr;
}

void AgentRow::refresh()
{
    const State next = state(center_, client_);
    const QString command = center_.setupCommands().value(client_);
    // Set before the comparison because State does not hold the command's text: a changed command
    // can leave State equal, and the button would go on copying the old one.
    copy_->setCopyText(command);
    if (next == shown_)
        return;
    shown_ = next;
    // mark_ is a plain QWidget pointer because AgentMark is local to this source. The cast relies
    // on the constructor putting nothing else there.
    static_cast<AgentMark *>(mark_)->setMark(next.mark);
    caption_->setText(next.caption);
    caption_->setTone(next.captionWarning ? Tone::orange : Tone::secondary);
    spinner_->setVisible(next.spinner);
    copy_->setVisible(next.primary == State::Primary::copyCommand);
    connect_->setVisible(next.primary == State::Primary::connect);
    reconnect_->setVisible(next.primary == State::Primary::reconnect);
    more_->setVisible(!next.menu.isEmpty());
    rebuildMenu(next);
}

// Matches each entry by its text, so a new entry in state() needs a branch here as well; without
// one it is dropped silently.
void AgentRow::rebuildMenu(const State &state)
{
    menu_->clear();
    for (const QString &entry : state.menu) {
        if (entry == u"-") {
            menu_->addSeparator();
        } else if (entry == u"Connect Again") {
            menu_->addAction(entry, this, [this] { center_.connect(client_); });
        } else if (entry == u"Copy Setup Command") {
            // The command is looked up at the click, not when the menu is built, since a change of
            // the command's text alone does not rebuild the menu.
            menu_->addAction(entry, this, [this] {
                if (const auto commands = center_.setupCommands(); commands.contains(client_))
                    CopyButton::copy(commands.value(client_));
            });
        } else if (entry == u"Disconnect") {
            menu_->addAction(entry, this, [this] { center_.disconnect(client_); });
        }
    }
}
