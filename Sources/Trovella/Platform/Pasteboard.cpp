#include "Pasteboard.h"

#include "ClipboardChangeCounter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace {
QPointer<Pasteboard> installed;
}

Pasteboard &Pasteboard::general()
{
    if (installed)
        return *installed;
    static SystemPasteboard *system = [] {
        auto *p = new SystemPasteboard(QGuiApplication::clipboard(), ClipboardChangeCounter::create());
        // Lives as long as the application object.
        p->setParent(QCoreApplication::instance());
        return p;
    }();
    return *system;
}

void Pasteboard::setGeneral(Pasteboard *p)
{
    installed = p;
}

SystemPasteboard::SystemPasteboard(QClipboard *clipboard, std::unique_ptr<ClipboardChangeCounter> counter,
                                   QObject *parent)
    : Pasteboard(parent), clipboard_(clipboard), counter_(std::move(counter))
{
}

SystemPasteboard::~SystemPasteboard() = default;

qint64 SystemPasteboard::changeCount() const
{
    return counter_ ? counter_->count() : 0;
}

QStringList SystemPasteboard::formats() const
{
    const QMimeData *m = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    return m ? m->formats() : QStringList();
}

std::optional<QByteArray> SystemPasteboard::data(const QString &format) const
{
    const QMimeData *m = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    if (!m || !m->hasFormat(format))
        return std::nullopt;
    return m->data(format);
}

std::optional<QString> SystemPasteboard::text() const
{
    const QMimeData *m = clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
    if (!m || !m->hasText())
        return std::nullopt;
    return m->text();
}

bool SystemPasteboard::ownsContent() const
{
    return clipboard_ && clipboard_->ownsClipboard();
}

void SystemPasteboard::setMimeData(QMimeData *data)
{
    if (clipboard_)
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    else
        delete data;
}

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
