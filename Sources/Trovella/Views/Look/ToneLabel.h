#pragma once

#include "TrovellaTheme.h"

#include <QLabel>

// The text colours views use beside the palette's own; orange, red and
// green are the system's, for warnings, failures and success.
enum class Tone { primary, secondary, tertiary, muted, orange, red, green };

// The colour of a tone in a look.
QColor toneColor(Tone tone, const Look &look);

// A label drawn in a tone, following the appearance. A wrapped one breaks a
// word wider than itself anywhere instead of growing past its column.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString &text, Tone tone, const QFont &font, QWidget *parent = nullptr);

    Tone tone() const { return tone_; }
    void setTone(Tone tone);

    // Wraps and cuts the text after `lines` lines with an ellipsis; 0 keeps
    // it whole. setText() of this class keeps the whole text.
    void setMaxLines(int lines);
    void setText(const QString &text);
    QString fullText() const { return full_; }

    // `text` cut to at most `lines` lines of `width` in `font`.
    static QString clamp(const QString &text, const QFont &font, int width, int lines);
    // `text` with a zero-width space wherever a line of `width` must break
    // inside a word.
    static QString breakAnywhere(const QString &text, const QFont &font, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void applyTone();
    void applyClamp();
    QString shownText(int width) const;
    // The selection without the inserted break marks.
    QString copyableSelection() const;

    Tone tone_;
    QString full_;
    int maxLines_ = 0;
};
