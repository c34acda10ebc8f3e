#pragma once

#include "Connections.h"
#include "Connector.h"

#include <QDialog>
#include <QMap>

#include <memory>
#include <optional>

class ConnectorCenter;
class IconNote;
class LibraryButton;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class ToneLabel;
class Workspace;

// What the connect sheet is open for: a new connection of `connector`, or
// editing `existing`.
struct ConnectionDraft {
    std::shared_ptr<const Connector> connector;
    std::optional<Connection> existing;

    // The existing connection's id when editing, else the connector's.
    QString id() const { return existing ? existing->id : connector->id(); }
};

// The form that adds or edits a connection: the connector's fields (secret
// ones hidden as typed), an optional name and the help link; Connect or Save
// hands them to ConnectorCenter::connect and closes on success, or shows the
// failure with the typed values kept. An attempt still running when the
// sheet closes runs to its end; its outcome then reaches only the center.
class ConnectSheet : public QDialog {
    Q_OBJECT
public:
    ConnectSheet(ConnectorCenter &center, ConnectionDraft draft, Workspace &workspace, QWidget *parent = nullptr);

    const ConnectionDraft &draft() const { return draft_; }
    bool working() const { return working_; }
    std::optional<QString> failure() const { return failure_; }
    bool isComplete() const;

    // Every field filled (trimmed), except secret fields while editing, which
    // keep the stored secret when left blank. The name is never required.
    static bool isComplete(const Connector &connector, const QMap<QString, QString> &values, bool editing);
    // "Connect <connector>" or "Edit <stored name>".
    static QString title(const ConnectionDraft &draft);

    // The field for a key, or the name field for "name"; for tests and focus.
    QLineEdit *field(const QString &key) const;
    QLineEdit *nameField() const { return name_; }
    LibraryButton *confirmButton() const { return confirm_; }
    LibraryButton *cancelButton() const { return cancel_; }

    // Runs one connect attempt with the values as typed.
    void connectNow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ConnectorCenter &center_;
    ConnectionDraft draft_;
    Workspace &workspace_;
    QMap<QString, QString> values_;
    bool working_ = false;
    std::optional<QString> failure_;

    QMap<QString, QLineEdit *> fields_;
    QLineEdit *name_ = nullptr;
    IconNote *failureLabel_ = nullptr;
    ProgressSpinner *spinner_ = nullptr;
    LibraryButton *cancel_ = nullptr;
    LibraryButton *confirm_ = nullptr;
};
