#include "LaunchArguments.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace LaunchArguments {

QList<QUrl> urls(const QStringList &arguments, const QString &directory)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QDir base(directory);
    QList<QUrl> result;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QString path = QDir::cleanPath(base.absoluteFilePath(argument));
        QUrl url;
        if (scheme.match(argument).hasMatch() && !QFileInfo::exists(path))
            url = QUrl(argument, QUrl::StrictMode);
        else
            url = QUrl::fromLocalFile(path);
        if (url.isValid())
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
