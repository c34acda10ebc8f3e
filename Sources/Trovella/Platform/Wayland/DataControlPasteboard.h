#pragma once

#include "Pasteboard.h"

#include <QHash>

#include <functional>

// One Wayland selection as the clipboard reader sees it on the fetcher's
// thread: the offered types mapped to clipboard formats, each format's bytes
// received from the owner on request. Read-only.
class DataControlPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    // Brings the bytes of one offered type, at most maxBytes of them;
    // nothing when the owner did not send them all in time.
    using Receive = std::function<std::optional<QByteArray>(const QString &mimeType, qint64 maxBytes)>;
    // The number of the selection current now.
    using Current = std::function<quint64()>;

    DataControlPasteboard(QStringList offered, Receive receive, Current current, qint64 maxTextBytes,
                          qint64 maxDataBytes);

    // The current selection's number: another one means the content changed.
    qint64 changeCount() const override { return qint64(current_()); }
    quint32 owner() const override { return quint32(current_()); }
    QStringList formats() const override;
    std::optional<QByteArray> data(const QString &format) const override;
    std::optional<QString> text() const override;
    bool ownsContent() const override { return false; }
    void setMimeData(QMimeData *data) override;

    // A transfer asked for did not complete (time-out, too large, owner
    // gone): what was read says nothing about the clipboard.
    bool failed() const { return failed_; }

private:
    std::optional<QByteArray> fetch(const QString &mimeType, qint64 maxBytes) const;

    QStringList offered_;
    Receive receive_;
    Current current_;
    qint64 maxTextBytes_;
    qint64 maxDataBytes_;
    // Each type is received once per read, also when asked for twice.
    mutable QHash<QString, std::optional<QByteArray>> received_;
    mutable bool failed_ = false;
};
