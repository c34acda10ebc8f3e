/*
 * Builds the page once in the constructor and then redraws only the connection rows, each time the
 * center signals a change. Two optionals drive the windows on top: draft_ stands for the connect
 * sheet and removing_ for the confirmation box. Their setters first detach and close whatever is
 * open, then store the new value and open a fresh window for it. When the user closes a window,
 * its finished handler clears the matching optional, so value and window end together. A draft set
 * before the page has been shown waits for showEvent.
 */
#include "ConnectorSettingsTab.h"

#include "ConnectionRow.h"
#include "ConnectorCenter.h"
#include "ConnectorRegistry.h"
#include "DebugSnapshot.h"
#include "Divider.h"
#include "IconNote.h"
#include "LibraryButtonStyle.h"
#include "SettingsCard.h"
#include "SettingsHeading.h"
#include "SettingsRow.h"
#include "Timestamp.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

std::optional<ConnectionDraft> ConnectorSettingsTab::snapshotDraft()
{
    return snapshotDraft(DebugSnapshot::value(QStringLiteral("TROVELLA_SNAPSHOT_SHEET")));
}

std::optional<ConnectionDraft> ConnectorSettingsTab::snapshotDraft(const QString &id)
{
    // A draft without a connection is one for a new account; edit() makes the other kind, which
    // carries the connection to change.
    if (auto connector = ConnectorRegistry::connector(id))
        return ConnectionDraft{connector, std::nullopt};
    return std::nullopt;
}

// An empty clock falls back to Timestamp::now, so clock_ can be called in every row without a
// check. The draft from the environment is only stored here, because window() is not the final
// window until the tab has been placed and shown.
ConnectorSettingsTab::ConnectorSettingsTab(ConnectorCenter &center, Workspace &workspace, Clock clock,
                                           QWidget *parent)
    : QWidget(parent), center_(center), workspace_(workspace), clock_(clock ? std::move(clock) : Clock(&Timestamp::now)),
      draft_(snapshotDraft())
{
    setObjectName(QStringLiteral("connectorSettings"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(19);

    stack->addWidget(new SettingsHeading(QStringLiteral("Connectors"),
                                         QStringLiteral("Bring saved links from other services into your library."),
                                         this));

    // Your connections.
    auto *connections = new QVBoxLayout;
    connections->setSpacing(9);
    auto *header = new QHBoxLayout;
    header->addWidget(SettingsHeading::headline(QStringLiteral("Your connections"), this));
    header->addStretch(1);
    syncAll_ = new LibraryButton(QStringLiteral("Sync All Now"), LibraryButtonStyle(false, true), this);
    connect(syncAll_, &QAbstractButton::clicked, &center_, &ConnectorCenter::syncAll);
    header->addWidget(syncAll_);
    connections->addLayout(header);
    list_ = new SettingsCard;
    connections->addWidget(list_);
    stack->addLayout(connections);

    // Add Connector.
    auto *adding = new QVBoxLayout;
    adding->setSpacing(9);
    adding->addWidget(SettingsHeading::headline(QStringLiteral("Add Connector"), this));
    auto *offers = new SettingsCard;
    // Dividers go between offers, not around them: the first connector gets none, so three
    // connectors give two dividers. Each button's handler holds its own copy of the connector,
    // which keeps it usable after the loop ends.
    for (const auto &connector : ConnectorRegistry::all()) {
        if (connector != ConnectorRegistry::all().first())
            offers->addInsetDivider();
        auto *add = new LibraryButton(QStringLiteral("Add"), TrovellaIcon::plus, 13, LibraryButtonStyle(false, true));
        add->setAccessibleName(QStringLiteral("Add ") + connector->name());
        connect(add, &QAbstractButton::clicked, this,
                [this, connector] { setDraft(ConnectionDraft{connector, std::nullopt}); });
        addButtons_.insert(connector->id(), add);
        offers->add(new SettingsRow(connector->icon(), connector->name(), connector->summary(), add, offers));
    }
    adding->addWidget(offers);
    auto *many = new ToneLabel(QStringLiteral("You can add multiple accounts or feeds from the same service."),
                               Tone::muted, TrovellaFont::system(TrovellaFont::callout), this);
    many->setWordWrap(true);
    adding->addWidget(many);
    stack->addLayout(adding);

    stack->addWidget(new Divider(Qt::Horizontal, this));

    // "Mac's Keychain" in the original wording: on Linux the sign-ins live in
    // the desktop's Secret Service keyring.
    stack->addWidget(new IconNote(QStringLiteral("Trovella reads your connected services about every 30 minutes "
                                                 "while running. Sign-ins stay in your system keyring."),
                                  TrovellaIcon::shieldCheck, 16, Tone::muted,
                                  TrovellaFont::system(TrovellaFont::callout), this));
    stack->addStretch(1);

    // The first fill is called by hand, since the signal reports later changes only. It must come
    // after list_ and syncAll_ are created, because reloadRows() uses both.
    connect(&center_, &ConnectorCenter::connectionsChanged, this, &ConnectorSettingsTab::reloadRows);
    reloadRows();
}

// Both members are QPointers, so if the window has already deleted its children they read null and
// the deletes do nothing.
ConnectorSettingsTab::~ConnectorSettingsTab()
{
    // The sheet and the confirmation are children of the window, not of the
    // tab: they go with the page.
    delete sheet_.data();
    delete confirmation_.data();
}

LibraryButton *ConnectorSettingsTab::addButton(const QString &connectorID) const
{
    return addButtons_.value(connectorID);
}

// The pointer returned is good only until the next rebuild in reloadRows(), which throws the row
// widgets away.
ConnectionRow *ConnectorSettingsTab::row(const QString &connectionID) const
{
    for (ConnectionRow *row : rowList_) {
        if (row->connection().id == connectionID)
            return row;
    }
    return nullptr;
}

// Compares the ids in the center with those on screen to choose between updating rows and
// rebuilding the list. Order counts: going from A, B to B, A is a rebuild, while a changed name or
// status under the same ids is not.
void ConnectorSettingsTab::reloadRows()
{
    const QList<Connection> connections = center_.connections();
    QStringList ids, shown;
    for (const Connection &connection : connections)
        ids << connection.id;
    for (ConnectionRow *row : std::as_const(rowList_))
        shown << row->connection().id;

    // The second half covers the very first call with no connections. Both lists are empty and so
    // equal, but the placeholder row does not exist yet, and the rebuild has to run to create it.
    // On later empty calls emptyRow_ is set and the loop runs zero times.
    if (ids == shown && !(ids.isEmpty() && !emptyRow_)) {
        // Same rows in the same order: update them in place, so an open
        // menu or a focused switch stays where it is.
        for (int i = 0; i < connections.size(); ++i)
            rowList_[i]->setConnection(connections[i]);
    } else {
        QVBoxLayout *rows = list_->stack();
        // takeAt() hands over the layout item but not its widget, so each is disposed of
        // separately. The widget is deleted later because this call may come from one of its own
        // handlers, and it is hidden now so it does not linger until then.
        while (QLayoutItem *item = rows->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        // These pointers refer to widgets now waiting for deletion, so they are dropped before
        // anything can look them up.
        rowList_.clear();
        emptyRow_ = nullptr;
        if (connections.isEmpty()) {
            emptyRow_ = new SettingsRow(TrovellaIcon::plugsConnected, QStringLiteral("No connectors yet"),
                                        QStringLiteral("Choose a service below to start syncing."), nullptr, list_);
            list_->add(emptyRow_);
        }
        for (const Connection &connection : connections) {
            if (connection.id != connections.first().id)
                list_->addInsetDivider();
            auto *row = new ConnectionRow(center_, connection, clock_, list_);
            // The handlers ask the row for its connection when they run, not when they are made.
            // After an in-place update they therefore pass on the current data.
            row->onEdit = [this, row] { edit(row->connection()); };
            row->onRemove = [this, row] { setRemoving(row->connection()); };
            list_->add(row);
            rowList_ << row;
        }
    }
    // With no connections at all any_of gives false, so the button is off for an empty list as
    // well as when every connection is disabled.
    syncAll_->setEnabled(std::any_of(connections.cbegin(), connections.cend(),
                                     [](const Connection &connection) { return connection.enabled; }));
}

// Does nothing when no registered connector has the connection's type, as there would be no
// connector to build the draft from.
void ConnectorSettingsTab::edit(const Connection &connection)
{
    if (auto connector = ConnectorRegistry::connector(connection.typeID))
        setDraft(ConnectionDraft{connector, connection});
}

void ConnectorSettingsTab::showEvent(QShowEvent *event)
{
    // Only the first show goes further; returning to the page later does not reopen anything. If
    // the draft is cleared or its sheet opened before the timer fires, presentSheet() sees that
    // and returns.
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // A sheet asked for at creation opens once the window is up.
    if (draft_)
        QTimer::singleShot(0, this, [this] { presentSheet(); });
}

// The old sheet is disconnected before it is closed. Otherwise its finished handler would run in
// the middle of the switch. That handler also does the deleting, so deleteLater() has to be called
// here instead.
void ConnectorSettingsTab::setDraft(std::optional<ConnectionDraft> draft)
{
    if (sheet_) {
        // The old sheet goes; its running attempt, if any, carries on in the center.
        ConnectSheet *old = sheet_;
        sheet_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    draft_ = std::move(draft);
    // Before the first show the draft is just kept, and showEvent() opens it. From then on shown_
    // stays true, and a new draft opens its sheet at once.
    if (draft_ && (shown_ || isVisible()))
        presentSheet();
}

void ConnectorSettingsTab::presentSheet()
{
    // Makes repeated calls harmless: one sheet at most, and none without a draft.
    if (!draft_ || sheet_)
        return;
    auto *sheet = new ConnectSheet(center_, *draft_, workspace_, window());
    sheet_ = sheet;
    // The handler compares against the sheet it was made for, so a late signal from a replaced
    // sheet could not wipe the newer draft.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Closing for any reason ends the draft.
        if (sheet_ == sheet) {
            sheet_ = nullptr;
            draft_.reset();
        }
        sheet->deleteLater();
    });
    // open() returns at once, so the result arrives through finished, not here.
    sheet->open();
}

// Follows the same order as setDraft(): forget the old box, disconnect it, close it, and only then
// store the new value.
void ConnectorSettingsTab::setRemoving(std::optional<Connection> connection)
{
    if (confirmation_) {
        QMessageBox *old = confirmation_;
        confirmation_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    removing_ = std::move(connection);
    if (!removing_)
        return;
    auto *box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("removeConfirmation"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Remove ") + removing_->name + QStringLiteral("?"));
    box->setText(QStringLiteral("Remove ") + removing_->name + QStringLiteral("?"));
    box->setInformativeText(QStringLiteral("Trovella forgets the sign-in and stops syncing. "
                                           "Items it already saved stay in your library."));
    // Cancel is the default button, so pressing Enter does not remove anything. The click handler
    // below carries its own copy of the connection, because removing_ is already empty by the time
    // it runs.
    QPushButton *remove = box->addButton(QStringLiteral("Remove Connector"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("removeConnector"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    confirmation_ = box;
    // The box closes (and `removing_` clears) before this runs.
    connect(remove, &QAbstractButton::clicked, this, [this, presented = *removing_] { center_.remove(presented); });
    connect(box, &QDialog::finished, this, [this, box] {
        if (confirmation_ == box) {
            confirmation_ = nullptr;
            removing_.reset();
        }
        box->deleteLater();
    });
    box->open();
}
