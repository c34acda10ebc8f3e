#pragma once

#include "ToneLabel.h"

// One line of selectable text that gives way to its neighbours: when it
// does not fit it is cut in the middle with an ellipsis. The full text is
// its tooltip, and copying the whole shown text copies the full text.
class MiddleTruncatedLabel : public ToneLabel {
    Q_OBJECT
public:
    MiddleTruncatedLabel(const QString &text, Tone tone, const QFont &font, QWidget *parent = nullptr);

    QString fullText() const { return full_; }
    void setFullText(const QString &text);
    // What is drawn at the current width.
    QString shownText() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void elide();
    // The selection as it should reach the clipboard.
    QString copiedText() const;

    QString full_;
};
