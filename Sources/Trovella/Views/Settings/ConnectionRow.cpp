/*
 * Turns one connection and the center's live state into a row of widgets. The constructor builds
 * the widgets once; after that refresh() rewrites their texts, tone and enabled states from the
 * row's copy of the connection, the center's syncing set and its refused switches. Clicks go the
 * other way: syncing and switching to the center, editing and removal to the owner's callbacks.
 */
#include "ConnectionRow.h"

#include "ConnectorCenter.h"
#include "ConnectorRegistry.h"
#include "IconButton.h"
#include "LibraryButtonStyle.h"
#include "RelativeAge.h"
#include "SettingsSwitch.h"
#include "SettingsSymbol.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

// The first match wins: a running sync hides a stored error, and an error hides the account, count
// and age. With name "Work", account "ann", 3 imports and a sync 10 seconds ago, the pieces join
// as "ann · 3 items saved · synced just now".
QString ConnectionRow::status(const Connection &connection, bool syncing, double now)
{
    if (syncing)
        return QStringLiteral("Syncing\u2026");
    if (connection.lastError)
        return *connection.lastError;
    QStringList pieces;
    if (connection.account && *connection.account != connection.name)
        pieces << *connection.account;
    pieces << (connection.imported == 1 ? QStringLiteral("1 item saved")
                                        : QString::number(connection.imported) + QStringLiteral(" items saved"));
    // Paused takes the place of the sync age, and an enabled connection that has not synced yet
    // gets neither piece.
    if (!connection.enabled) {
        pieces << QStringLiteral("paused");
    } else if (connection.lastSync) {
        // A sync stamped in the future (a clock set back) counts as just now.
        const double ago = now - *connection.lastSync;
        pieces << (ago < 60 ? QStringLiteral("synced just now") : QStringLiteral("synced ") + relativeAge(ago));
    }
    return pieces.join(QStringLiteral(" \u00B7 "));
}

ConnectionRow::ConnectionRow(ConnectorCenter &center, const Connection &connection, Clock clock, QWidget *parent)
    : QWidget(parent), center_(center), connection_(connection), clock_(std::move(clock))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(12);

    const auto connector = ConnectorRegistry::connector(connection.typeID);
    symbol_ = new SettingsSymbol(connector ? connector->icon() : TrovellaIcon::question, this);
    row->addWidget(symbol_);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = new QLabel(this);
    name_->setFont(TrovellaFont::system(13, QFont::Medium));
    status_ = new ToneLabel(QString(), Tone::secondary, TrovellaFont::system(TrovellaFont::caption), this);
    status_->setWordWrap(true);
    texts->addWidget(name_);
    texts->addWidget(status_);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    signInAgain_ = new LibraryButton(QStringLiteral("Sign In Again\u2026"), LibraryButtonStyle(false, true), this);
    // The callback is looked up at click time, so the owner may set it after construction or leave
    // it empty.
    connect(signInAgain_, &QAbstractButton::clicked, this, [this] {
        if (onEdit)
            onEdit();
    });
    row->addWidget(signInAgain_);

    auto *toggle = new SettingsSwitch(QStringLiteral("Sync ") + connection.name, this);
    switch_ = toggle;
    // Listens to clicked, which setChecked() does not emit, so refresh() can set the switch
    // without writing back to the center.
    connect(toggle, &QAbstractButton::clicked, this, [this](bool on) { center_.setEnabled(connection_, on); });
    row->addWidget(toggle);

    more_ = new IconButton(TrovellaIcon::dotsThreeCircle, 16, QSize(22, 22), this);
    menu_ = new QMenu(this);
    // Must come before the first refresh(), which indexes into the menu's actions.
    buildMenu();
    connect(more_, &QAbstractButton::clicked, this, [this] {
        refresh();
        menu_->popup(more_->mapToGlobal(QPoint(0, more_->height())));
    });
    row->addWidget(more_);

    // These cover the center's live state; a change to the connection itself arrives through
    // setConnection().
    QObject::connect(&center_, &ConnectorCenter::syncingChanged, this, &ConnectionRow::refresh);
    QObject::connect(&center_, &ConnectorCenter::switchFailuresChanged, this, &ConnectionRow::refresh);
    refresh();
}

QLabel *ConnectionRow::statusLabel() const
{
    return status_;
}

bool ConnectionRow::syncing() const
{
    return center_.syncing().contains(connection_.id);
}

void ConnectionRow::setConnection(const Connection &connection)
{
    connection_ = connection;
    refresh();
}

// refresh() finds Sync Now and Edit by position, as actions 0 and 1, so a new entry belongs after
// them or the indexes there must move too.
void ConnectionRow::buildMenu()
{
    auto *sync = menu_->addAction(QStringLiteral("Sync Now"), this, [this] { center_.sync(connection_.id); });
    sync->setObjectName(QStringLiteral("syncNow"));
    auto *edit = menu_->addAction(QStringLiteral("Edit\u2026"), this, [this] {
        if (onEdit)
            onEdit();
    });
    edit->setObjectName(QStringLiteral("edit"));
    menu_->addSeparator();
    auto *remove = menu_->addAction(QStringLiteral("Remove\u2026"), this, [this] {
        if (onRemove)
            onRemove();
    });
    remove->setObjectName(QStringLiteral("remove"));
}

void ConnectionRow::refresh()
{
    const bool busy = syncing();
    name_->setText(connection_.name);
    // A switch the database refused shows why, and the stored state below.
    const QString refused = busy ? QString() : center_.switchFailures().value(connection_.id);
    // Without a clock the time is 0, so a stored sync time after 1970 lies in the future and reads
    // as just now.
    status_->setText(!refused.isEmpty() ? refused : status(connection_, busy, clock_ ? clock_() : 0));
    status_->setTone((connection_.lastError || !refused.isEmpty()) && !busy ? Tone::orange : Tone::secondary);
    // Matches the exact error text; a connection without an error compares unequal, which keeps
    // the button hidden.
    signInAgain_->setVisible(!busy && connection_.lastError == ConnectorError::signInRejectedText());
    // A click has already flipped the switch, so this puts it back to the stored state when the
    // change was refused.
    switch_->setChecked(connection_.enabled);
    switch_->setAccessibleName(QStringLiteral("Sync ") + connection_.name);
    more_->setAccessibleName(QStringLiteral("More actions for ") + connection_.name);
    const auto actions = menu_->actions();
    actions[0]->setEnabled(!busy && connection_.enabled);
    actions[1]->setEnabled(ConnectorRegistry::connector(connection_.typeID) != nullptr);
}
