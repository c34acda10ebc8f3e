#include "ClipboardFetcher.h"
#include "DataControlClipboardFetcher.h"
#include "X11ClipboardFetcher.h"

#include "Pasteboard.h"

std::unique_ptr<ClipboardFetcher> ClipboardFetcher::create(const Pasteboard &qtRoad, QObject *parent)
{
    if (auto w = DataControlClipboardFetcher::create(parent))
        return w;
    if (auto x = X11ClipboardFetcher::create(parent))
        return x;
    return std::make_unique<QtClipboardFetcher>(qtRoad, parent);
}

void ClipboardFetcher::deliver(QObject *context, Done done, std::optional<ClipContent> result)
{
    if (!context)
        return;
    // Posted to context: dropped with it when it goes first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
        Qt::QueuedConnection);
}

QtClipboardFetcher::QtClipboardFetcher(const Pasteboard &pasteboard, QObject *parent)
    : ClipboardFetcher(parent), pasteboard_(pasteboard)
{
}

void QtClipboardFetcher::fetch(Read read, QObject *context, Done done)
{
    deliver(context, std::move(done), read(pasteboard_));
}
