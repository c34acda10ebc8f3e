/*
 * Measures the wrapped text with its own QTextLayouts, one per paragraph, and fixes the frame's
 * height to the clamped sum. It runs once at construction and again on each resize of the editor's
 * viewport, as a new width changes the wrapping.
 */
#include "PreviewHeight.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QtMath>

PreviewHeight::PreviewHeight(QPlainTextEdit *text, QWidget *frame, const QString &content)
    : QObject(frame), text_(text), frame_(frame), content_(content)
{
    text->viewport()->installEventFilter(this);
    fit();
}

bool PreviewHeight::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

void PreviewHeight::fit()
{
    const qreal margin = text_->document()->documentMargin();
    const qreal chrome = 2 * margin + 4;
    // At least 1, so a viewport narrower than its margins still gives a usable line width.
    const qreal width = qMax<qreal>(1, text_->viewport()->width() - 2 * margin);
    QTextOption option = text_->document()->defaultTextOption();
    option.setWrapMode(text_->wordWrapMode());
    // Lays out only as far as the cap, so a long text costs no more: a
    // paragraph's first 4,000 characters already fill 220 at any
    // inspector width.
    qreal height = 0;
    for (const QStringView paragraph : QStringView(content_).tokenize(u'\n')) {
        QTextLayout layout(paragraph.left(4000).toString(), text_->font());
        layout.setTextOption(option);
        layout.beginLayout();
        // An empty paragraph still yields one line, so blank lines add their height.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
            if (height + chrome > maximum)
                break;
        }
        layout.endLayout();
        if (height + chrome > maximum)
            break;
    }
    // With a margin of 4, chrome is 12: one 17-pixel line gives 29 and is raised to 44, three give
    // 63.
    frame_->setFixedHeight(qBound(minimum, qCeil(height + chrome), maximum));
}
