#include "ToneLabel.h"

#include "LibraryPalette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

QColor toneColor(Tone tone, const Look &look)
{
    switch (tone) {
    case Tone::primary: return look.primary();
    case Tone::secondary: return look.secondary();
    case Tone::tertiary: {
        QColor color = look.primary();
        color.setAlphaF(0.26f);
        return color;
    }
    case Tone::muted: return look.resolve(LibraryPalette::muted);
    case Tone::orange: return look.scheme == ColorScheme::dark ? QColor(0xFF9F0A) : QColor(0xFF9500);
    case Tone::red: return look.scheme == ColorScheme::dark ? QColor(0xFF453A) : QColor(0xFF3B30);
    case Tone::green: return look.scheme == ColorScheme::dark ? QColor(0x32D74B) : QColor(0x28CD41);
    }
    return look.primary();
}

ToneLabel::ToneLabel(const QString &text, Tone tone, const QFont &font, QWidget *parent)
    : QLabel(text, parent), tone_(tone), full_(text)
{
    setFont(font);
    applyTone();
}

void ToneLabel::setTone(Tone tone)
{
    tone_ = tone;
    applyTone();
}

bool ToneLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange: applyTone(); break;
    default: break;
    }
    return QLabel::event(event);
}

void ToneLabel::applyTone()
{
    const QColor color = toneColor(tone_, Look::of(this));
    if (palette().color(QPalette::WindowText) == color)
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void ToneLabel::setMaxLines(int lines)
{
    maxLines_ = lines;
    if (lines > 0) {
        setWordWrap(true);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    applyClamp();
}

void ToneLabel::setText(const QString &text)
{
    full_ = text;
    if (maxLines_ > 0)
        applyClamp();
    else
        QLabel::setText(text);
}

QString ToneLabel::clamp(const QString &text, const QFont &font, int width, int lines)
{
    if (lines <= 0 || width <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    qsizetype lastStart = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (count == lines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        ++count;
    }
    layout.endLayout();
    if (!more)
        return text;
    const QString last = text.mid(lastStart).simplified();
    return text.left(lastStart)
           + QFontMetricsF(font).elidedText(last + QChar(0x2026), Qt::ElideRight, width);
}

QSize ToneLabel::sizeHint() const
{
    if (maxLines_ <= 0)
        return QLabel::sizeHint();
    const QSize hint = QLabel::sizeHint();
    const int lineHeight = qCeil(QFontMetricsF(font()).lineSpacing());
    return QSize(hint.width(), qMin(hint.height(), lineHeight * maxLines_ + 2));
}

int ToneLabel::heightForWidth(int width) const
{
    if (maxLines_ <= 0)
        return QLabel::heightForWidth(width);
    const QString shown = clamp(full_, font(), width, maxLines_);
    const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, width, 100000),
                                                          Qt::TextWordWrap | Qt::TextWrapAnywhere, shown);
    return bounds.height();
}

void ToneLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    applyClamp();
}

void ToneLabel::applyClamp()
{
    if (maxLines_ <= 0)
        return;
    const QString shown = clamp(full_, font(), width(), maxLines_);
    if (text() != shown)
        QLabel::setText(shown);
}
