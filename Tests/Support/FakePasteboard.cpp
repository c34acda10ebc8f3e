/*
 * Serves reads from a map of formats and raises the change count whenever the content is replaced,
 * noting whether the app or another application did it.
 */
#include "FakePasteboard.h"

std::optional<QByteArray> FakePasteboard::data(const QString &format) const
{
    readHappened();
    const auto it = content_.constFind(format);
    if (it == content_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> FakePasteboard::text() const
{
    readHappened();
    for (const QString &f : {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}) {
        const auto it = content_.constFind(f);
        if (it != content_.constEnd())
            return QString::fromUtf8(*it);
    }
    return std::nullopt;
}

void FakePasteboard::readHappened() const
{
    // Moves the count once, during a read, while the bytes stay the same. Clearing the flag leaves
    // later reads undisturbed.
    if (changeOnRead_) {
        changeOnRead_ = false;
        ++count_;
    }
}

void FakePasteboard::setMimeData(QMimeData *data)
{
    content_.clear();
    for (const QString &f : data->formats())
        content_.insert(f, data->data(f));
    // The bytes are copied by now. The caller hands over ownership and must not use the pointer
    // again.
    delete data;
    owned_ = true;
    ++count_;
    ++writes_;
}

void FakePasteboard::setContent(const QMap<QString, QByteArray> &content)
{
    content_ = content;
    owned_ = false;
    ++count_;
}
