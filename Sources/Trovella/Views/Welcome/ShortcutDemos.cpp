/*
 * Stacks two shortcut rows and drives both from one Loop. Each frame signal reaches showFrame,
 * which gives the first half of the period to the snip row and the second half to the search row.
 */
#include "ShortcutDemos.h"

#include "Loop.h"
#include "ShortcutDemo.h"

#include <QVBoxLayout>

ShortcutDemos::ShortcutDemos(const Shortcut &snip, const Shortcut &search, QWidget *parent)
    : QWidget(parent),
      snip_(new ShortcutDemo(snip, QStringLiteral("Snip, copied and saved"), this)),
      search_(new ShortcutDemo(search, QStringLiteral("Search Trovella from any app"), this))
{
    setFocusPolicy(Qt::NoFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The rows keep 2 below their caps for the shadow; 10 more make the caps 12 apart.
    column->setSpacing(10);
    column->addWidget(snip_, 0, Qt::AlignLeft);
    column->addWidget(search_, 0, Qt::AlignLeft);

    loop_ = new Loop(this, period, Loop::systemClock()(), resting);
    connect(loop_, &Loop::frame, this, &ShortcutDemos::showFrame);
    // The loop's first frame was emitted in its constructor, before the connection above existed.
    showFrame(loop_->progress());
}

void ShortcutDemos::setShortcuts(const Shortcut &snip, const Shortcut &search)
{
    snip_->setShortcut(snip);
    search_->setShortcut(search);
}

void ShortcutDemos::showFrame(double t)
{
    // At t = 0.1 the rows get 0.2 and -0.8; at t = 0.6 they get 1.2 and 0.2. The row outside 0…1
    // rests unpressed.
    snip_->setProgress(2 * t);
    search_->setProgress(2 * t - 1);
}
