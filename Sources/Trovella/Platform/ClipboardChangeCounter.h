#pragma once

#include <QObject>

#include <memory>
#include <optional>

class QClipboard;
class QMimeData;

// A number that grows by one each time the clipboard gets new content,
// whoever wrote it: the counterpart of a pasteboard change count.
class ClipboardChangeCounter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    qint64 count() const { return count_; }
    // The window that owns the clipboard as the display server reports it
    // now (one round trip); 0 where there is no server to ask. The count
    // moves only once the event loop has seen the change; this does not wait.
    virtual quint32 owner() const { return 0; }
    // Whether the content on the clipboard now is one of our own writes,
    // where the counter can tell; nothing where only QClipboard can.
    virtual std::optional<bool> ownsContent() const { return std::nullopt; }
    // Marks one of our own writes before it goes out, where the counter
    // needs a mark to tell it.
    virtual void markOwnWrite(QMimeData &) {}
    // Whether the count follows copies made in other applications, so
    // copies can be captured in this session at all.
    virtual bool watchesOtherApps() const { return false; }

    // Data-control selections on Wayland where the compositor offers them,
    // XFixes owner events on X11 when the server has the extension, else
    // QClipboard's own change signal.
    static std::unique_ptr<ClipboardChangeCounter> create(QObject *parent = nullptr);

signals:
    void changed(qint64 count);

protected:
    void bump()
    {
        ++count_;
        emit changed(count_);
    }

private:
    qint64 count_ = 0;
};

// Counts QClipboard::changed(Clipboard): in-process writes at once, other
// clients' writes on the platforms where Qt tracks them (X11; on Wayland
// only while one of our windows has the keyboard focus).
class QtClipboardChangeCounter final : public ClipboardChangeCounter {
    Q_OBJECT
public:
    explicit QtClipboardChangeCounter(QClipboard *clipboard, QObject *parent = nullptr);
    bool watchesOtherApps() const override;
};

// Never changes: for sessions without a clipboard.
class NullClipboardChangeCounter final : public ClipboardChangeCounter {
    Q_OBJECT
public:
    using ClipboardChangeCounter::ClipboardChangeCounter;
};
