/*
 * Finds the application behind the active window by running the resolver on a one-thread pool and
 * taking the result back through a queued call. frontmostFor() answers at once from the cached
 * pair lastWindow_ and last_, or leaves a request number in asked_ so that the result is emitted
 * later. matchActive() numbers its requests, and that number decides whether a returning result
 * becomes current or counts as stale.
 */
#include "MatchingActiveApplicationSource.h"

#include <QCoreApplication>
#include <QPointer>

MatchingActiveApplicationSource::MatchingActiveApplicationSource(Resolve resolve,
                                                                 std::optional<RunningApplication> noWindow,
                                                                 QObject *parent)
    : ActiveApplicationSource(parent),
      resolve_(resolve ? std::move(resolve)
                       : Resolve([](const DesktopAppResolver::WindowHints &hints) {
                             return DesktopAppResolver::shared().resolve(hints);
                         })),
      noWindow_(std::move(noWindow))
{
    resolving_.setMaxThreadCount(1);
}

std::optional<RunningApplication> MatchingActiveApplicationSource::frontmostFor(
    std::optional<quint64> window, const std::function<DesktopAppResolver::WindowHints()> &hints)
{
    if (!window)
        return noWindow_;
    if (window == lastWindow_)
        return last_;
    // Not matched yet: matching may scan every desktop entry, so it runs on
    // the resolving thread and frontmostFound() brings the result.
    if (inFlight_ != window)
        matchActive(window, hints(), false);
    // inFlight_ belongs to request requested_, so a repeated call for that window joins the
    // running match instead of starting a second one.
    asked_ = requested_;
    return std::nullopt;
}

void MatchingActiveApplicationSource::matchActive(std::optional<quint64> window,
                                                  const DesktopAppResolver::WindowHints &hints, bool announceIt)
{
    const quint64 request = ++requested_;
    if (!window) {
        // The raised requested_ has already made running matches stale, so a late result cannot
        // overwrite the no-window state.
        inFlight_.reset();
        lastWindow_.reset();
        if (announceIt)
            announce(noWindow_);
        else
            last_ = noWindow_;
        return;
    }
    inFlight_ = window;
    QPointer<MatchingActiveApplicationSource> self(this);
    ++pending_;
    resolving_.start([self, announceIt, request, window = *window, resolve = resolve_, hints] {
        const RunningApplication app = resolve(hints);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, announceIt, request, window, app] {
                if (!self)
                    return;
                --self->pending_;
                if (request == self->asked_) {
                    emit self->frontmostFound(app);
                    // A slot connected to the signal may have deleted this object.
                    if (!self)
                        return;
                }
                // With window A as request 1 and B as request 2, A's result finds 1 != 2 and
                // leaves last_ alone.
                if (request != self->requested_) {
                    // Its window was active for a moment: a copy made there
                    // still has to be refused when the app is excluded.
                    if (announceIt)
                        emit self->passedThrough(app);
                } else {
                    self->inFlight_.reset();
                    self->lastWindow_ = window;
                    if (announceIt)
                        self->announce(app);
                    else
                        self->last_ = app;
                }
                if (self && self->pending_ == 0)
                    emit self->resolved();
            },
            Qt::QueuedConnection);
    });
}

void MatchingActiveApplicationSource::announce(const std::optional<RunningApplication> &app)
{
    // Focus moving between windows of one application is no activation.
    if (app && app != last_)
        emit activated(*app);
    // Stored even when empty: after a spell with no known application, the same one is announced
    // again.
    last_ = app;
}
