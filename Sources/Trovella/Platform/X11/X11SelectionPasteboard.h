#pragma once

#include "Pasteboard.h"

#include <QDeadlineTimer>
#include <QHash>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>

// An X connection of the clipboard reader's own, with the atoms it asks
// by. Used by one thread at a time.
struct X11SelectionConnection {
    xcb_connection_t *conn = nullptr;
    uint32_t root = 0;
    uint8_t xfixesFirstEvent = 0;
    uint32_t clipboard = 0, targets = 0, incr = 0, property = 0;
    uint32_t utf8String = 0, text = 0, plainUtf8 = 0, plain = 0;
    // Target names by atom and back; atoms live as long as the server.
    QHash<uint32_t, QString> names;
    QHash<QString, uint32_t> atoms;

    // Nothing when the display cannot be reached or lacks XFixes.
    static std::unique_ptr<X11SelectionConnection> open();
    ~X11SelectionConnection();

    QString nameOf(uint32_t atom);
    // 0 when the server knows no such name: then no owner offers it.
    uint32_t atomOf(const QString &name);
};

// The CLIPBOARD selection as one read sees it, asked over the reader's own
// connection from a window made for this read: ConvertSelection, the
// SelectionNotify answer, INCR chunks announced by PropertyNotify. Each
// request waits at most requestTimeoutMs, the whole read until `deadline`.
// After a time-out, a transfer over its cap, a new owner or a dead one,
// every further request gives nothing and failed() is true. Lives on the
// reader's thread; `stop` (with a write to wakeFd) ends a wait early.
class X11SelectionPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    static constexpr int requestTimeoutMs = 1000;

    X11SelectionPasteboard(X11SelectionConnection &x, QDeadlineTimer deadline, int wakeFd,
                           const std::atomic_bool &stop);
    ~X11SelectionPasteboard() override;

    bool failed() const { return failed_; }

    // Owner changes seen on this read's window.
    qint64 changeCount() const override { return changes_; }
    quint32 owner() const override;
    QStringList formats() const override;
    std::optional<QByteArray> data(const QString &format) const override;
    std::optional<QString> text() const override;
    bool ownsContent() const override { return false; }
    void setMimeData(QMimeData *data) override;

private:
    // The bytes the owner gives for target, at most cap of them.
    std::optional<QByteArray> convert(uint32_t target, qint64 cap, uint32_t *type = nullptr) const;
    std::optional<QByteArray> incremental(qint64 cap, uint32_t *type) const;
    // The next event that `want` accepts, or nothing once the request's
    // time is up or the read has failed.
    template <typename Want>
    xcb_generic_event_t *waitFor(Want want) const;
    const QList<uint32_t> &targetAtoms() const;
    void fail() const { failed_ = true; }

    X11SelectionConnection &x_;
    QDeadlineTimer deadline_;
    int wakeFd_;
    const std::atomic_bool &stop_;
    uint32_t window_ = 0;
    mutable bool failed_ = false;
    mutable qint64 changes_ = 0;
    mutable std::optional<QList<uint32_t>> targets_;
};
