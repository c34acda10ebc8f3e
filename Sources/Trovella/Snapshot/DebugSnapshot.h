#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// The snapshot mode: driven by TROVELLA_SNAPSHOT_* variables, it stages the
// app's windows after start-up, writes each visible one as a PNG file and
// ends the process with status 0.
namespace DebugSnapshot {

// The process environment, copied once on first use; every
// TROVELLA_SNAPSHOT_ variable is read from this copy.
const QHash<QString, QString> &environment();
// The variable's value; empty when absent.
QString value(const QString &name);

// TROVELLA_SNAPSHOT_STEP as a number (0 when absent or not a number): the
// welcome sheet's first step.
qint64 welcomeStep();
// An optional sign and at least one digit, nothing else, in 64 bits.
std::optional<qint64> parseStep(const QString &text);

// One TROVELLA_SNAPSHOT_CONNECT entry: "<connector id>|k=v&k=v".
struct ConnectSpec {
    QString connectorID;
    QMap<QString, QString> values;
    bool operator==(const ConnectSpec &) const = default;
};
// Specs separated by ";"; pieces without an identifier are dropped.
QList<ConnectSpec> parseConnectSpecs(const QString &text);
// TROVELLA_SNAPSHOT_IMPORT: paths separated by ":", relative ones against
// `directory`.
QList<QUrl> importURLs(const QString &text, const QString &directory);
// The file-name prefix of a show mode ("library" for none); nothing when the
// mode could name a file outside the folder.
std::optional<QString> filePrefix(const QString &show);

// Writes every visible window of `windows` wider than 100 pixels to
// <folder>/<prefix>-<position>.png; the position counts every window.
// Returns the files written.
QStringList capture(const QList<QWidget *> &windows, const QString &prefix, const QString &folder);

// Called last by the start-up: does nothing unless TROVELLA_SNAPSHOT_DIR
// is set and not empty. Returns at once; the mode runs on timers.
void runIfRequested();

} // namespace DebugSnapshot
