/*
 * Keeps the full text in full_ and gives the base label only the version that fits, cut again on
 * each resize or text change. Size hints come from the full text, so a shortened label still asks
 * for the room it really needs.
 */
#include "MiddleTruncatedLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

MiddleTruncatedLabel::MiddleTruncatedLabel(const QString &text, Tone tone, const QFont &font, QWidget *parent)
    : ToneLabel(text, tone, font, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Takes the width left over, shrinking before anything beside it does.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFullText(text);
}

void MiddleTruncatedLabel::setFullText(const QString &text)
{
    full_ = text;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    elide();
}

// The 2 extra pixels match the 2 that elide() takes off: a text 100 wide asks for 102, and at 102
// it has 100 to fill and stays whole.
QSize MiddleTruncatedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(full_) + 2, metrics.height());
}

QSize MiddleTruncatedLabel::minimumSizeHint() const
{
    return QSize(0, QFontMetrics(font()).height());
}

void MiddleTruncatedLabel::resizeEvent(QResizeEvent *event)
{
    ToneLabel::resizeEvent(event);
    elide();
}

void MiddleTruncatedLabel::elide()
{
    const QString shown = QFontMetrics(font()).elidedText(full_, Qt::ElideMiddle, qMax(0, width() - 2));
    // Setting the text drops the user's selection, so it is left alone when the cut comes out the
    // same.
    if (text() != shown)
        QLabel::setText(shown);
}

QString MiddleTruncatedLabel::copiedText() const
{
    // A partial selection is copied as seen, ellipsis included.
    const QString selected = selectedText();
    return selected == text() ? full_ : selected;
}

void MiddleTruncatedLabel::keyPressEvent(QKeyEvent *event)
{
    // Handled before the base class, which would copy the shortened text.
    if (event == QKeySequence::Copy && hasSelectedText()) {
        QGuiApplication::clipboard()->setText(copiedText());
        event->accept();
        return;
    }
    ToneLabel::keyPressEvent(event);
}

void MiddleTruncatedLabel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this,
                                   [this] { QGuiApplication::clipboard()->setText(copiedText()); });
    copy->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("Select All"), this, [this] { setSelection(0, int(text().size())); });
    menu.exec(event->globalPos());
}
