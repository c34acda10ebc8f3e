#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The app's settings store: $XDG_CONFIG_HOME/Trovella/Trovella.conf, or the
// suite named by TROVELLA_DEFAULTS_SUITE (…/Trovella/<suite>.conf).
namespace TrovellaDefaults {

// Fixed for the process; created on first use. Main thread only.
QSettings &store();

// The store for a suite name as the environment gives it: the suite when
// the name is usable, else the standard store. When that path holds
// something other than a regular file, a store in memory that starts empty.
std::unique_ptr<QSettings> open(const QString &suite);
// Letters, digits, ".", "_" and "-", but not "." or "..".
bool isUsableSuiteName(const QString &suite);

// Readers; each caller supplies its own default.
// The stored text, or nothing when absent or not text.
std::optional<QString> string(const QSettings &settings, const QString &key);
// The stored bytes, or nothing when absent or not bytes.
std::optional<QByteArray> data(const QSettings &settings, const QString &key);
// The stored value read as a Boolean: "true"/"yes" or a non-zero number is
// true; absent or anything else is false.
bool boolean(const QSettings &settings, const QString &key);

// Stores the value and writes the file at once.
void write(QSettings &settings, const QString &key, const QVariant &value);

} // namespace TrovellaDefaults
