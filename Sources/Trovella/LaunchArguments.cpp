/*
 * Turns command-line arguments into file and link URLs, and carries such a list between launches
 * as text. urls settles relative paths against the given directory, so decode needs no directory
 * of its own.
 */
#include "LaunchArguments.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// QUrl lowers the scheme and the host; our links count only as written.
bool trovellaLinkAsWritten(const QString &argument, const QUrl &url)
{
    if (url.scheme() != QLatin1String("trovella"))
        return true;
    QString written = url.scheme() + QLatin1Char(':');
    if (argument.mid(written.size()).startsWith(QLatin1String("//")))
        written += QLatin1String("//") + url.host(QUrl::FullyEncoded);
    return argument.startsWith(written);
}

} // namespace

namespace LaunchArguments {

QList<QUrl> urls(const QStringList &arguments, const QString &directory)
{
    // At least two characters must come before the colon, so "c:notes" counts as a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QDir base(directory);
    QList<QUrl> result;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QString path = QDir::cleanPath(base.absoluteFilePath(argument));
        QUrl url;
        // The disk is asked first, so an existing file named "notes:today" opens as a file
        // although it looks like a link.
        if (scheme.match(argument).hasMatch() && !QFileInfo::exists(path))
            url = QUrl(argument, QUrl::StrictMode);
        else
            url = QUrl::fromLocalFile(path);
        if (url.isValid() && trovellaLinkAsWritten(argument, url))
            result << url;
    }
    return result;
}

QStringList encode(const QList<QUrl> &urls)
{
    QStringList encoded;
    for (const QUrl &url : urls)
        encoded << url.toString(QUrl::FullyEncoded);
    return encoded;
}

QList<QUrl> decode(const QStringList &encoded)
{
    QList<QUrl> urls;
    for (const QString &text : encoded) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid())
            urls << url;
    }
    return urls;
}

} // namespace LaunchArguments
