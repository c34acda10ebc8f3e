/*
 * A click copies the stored text, switches the button to its "copied" look and starts a timer that
 * switches it back. The static copy() does the clipboard part alone, so it can be used without a
 * button.
 */
#include "CopyButton.h"

#include "AppServices.h"
#include "ClipboardMonitor.h"
#include "Pasteboard.h"
#include "SnipService.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>

void CopyButton::copy(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    // The write comes first, so that the monitor records a write that has already happened.
    // Without a monitor the copy still works.
    Pasteboard::general().setMimeData(data);
    if (ClipboardMonitor *monitor = AppServices::shared().clipboard)
        monitor->recordOwnWrite();
}

CopyButton::CopyButton(const QString &text, const std::optional<QString> &title, QWidget *parent)
    : LibraryButton(title.value_or(QString()), LibraryButtonStyle(false, true), parent), text_(text), title_(title)
{
    setAutoDefault(false);
    setToolTip(title.value_or(QStringLiteral("Copy")));
    // Gives the button its resting icon or title and its accessible name before the first click.
    setCopied(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        copy(text_);
        setCopied(true);
        // Each click resets at its own time, 1.2 s after it.
        QTimer::singleShot(feedbackMs, this, [this] { setCopied(false); });
    });
}

void CopyButton::setCopied(bool copied)
{
    copied_ = copied;
    if (title_) {
        setText(copied ? QStringLiteral("Copied") : *title_);
        // "Copied" may be wider or narrower than the title, so the layout has to measure the
        // button again.
        updateGeometry();
    } else {
        setTrovellaIcon(copied ? TrovellaIcon::check : TrovellaIcon::copy, 16);
    }
    setAccessibleName(copied ? QStringLiteral("Copied") : title_.value_or(QStringLiteral("Copy")));
    update();
}
