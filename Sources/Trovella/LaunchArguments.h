#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The files and links given on the command line (`trovella FILE-or-URL…`).
namespace LaunchArguments {

// Each argument as a URL: an existing path or anything without a scheme is
// a file (relative paths against `directory`); "scheme:…" is a link.
// Arguments that make no valid URL are dropped.
QList<QUrl> urls(const QStringList &arguments, const QString &directory);

// The form a later launch hands to the running one, and back.
QStringList encode(const QList<QUrl> &urls);
QList<QUrl> decode(const QStringList &encoded);

} // namespace LaunchArguments
