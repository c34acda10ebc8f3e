/*
 * Shows plain text in a tone's colour and, when wrapping, gives QLabel a version fitted to the
 * width. full_ keeps the text as given; shownText cuts it to maxLines_ and then adds break marks,
 * and applyClamp hands the result to QLabel after a resize, a new text or a new line limit.
 * Copying strips the marks again. The colour is looked up anew when the label is shown or
 * reparented or a palette changes.
 */
#include "ToneLabel.h"

#include "LibraryPalette.h"
#include "SystemColor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTextLayout>

namespace {
// A zero-width space, so QLabel may wrap at it without the reader seeing a character.
constexpr QChar breakMark(0x200B);

// Wraps at word boundaries or anywhere. A plain layout runs "\n" into the line; a line separator breaks it.
void setUp(QTextLayout &layout, const QString &text, const QFont &font)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(laid);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
}
}

QColor toneColor(Tone tone, const Look &look)
{
    switch (tone) {
    case Tone::primary: return look.primary();
    case Tone::secondary: return look.secondary();
    case Tone::tertiary: return look.tertiary();
    case Tone::muted: return look.resolve(LibraryPalette::muted);
    case Tone::orange: return look.resolve(SystemColor::orange);
    case Tone::red: return look.resolve(SystemColor::red);
    case Tone::green: return look.resolve(SystemColor::green);
    }
    // Reached only by a value outside the enum.
    return look.primary();
}

ToneLabel::ToneLabel(const QString &text, Tone tone, const QFont &font, QWidget *parent)
    : QLabel(parent), tone_(tone), full_(text)
{
    // Titles, notes and recognised text are shown as written, never as markup.
    setTextFormat(Qt::PlainText);
    QLabel::setText(text);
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
    // setPalette raises a PaletteChange, which leads back here through event(); this comparison
    // ends that loop.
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
    // A limit turns wrapping on, and going back to 0 leaves it on. The size policy makes layouts
    // ask heightForWidth.
    if (lines > 0) {
        setWordWrap(true);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    applyClamp();
}

// QLabel::setText is not virtual, so callers must go through a ToneLabel for full_ to follow.
void ToneLabel::setText(const QString &text)
{
    full_ = text;
    if (wordWrap() && width() > 0)
        applyClamp();
    else
        QLabel::setText(text);
}

// Asks the layout for one line more than allowed to learn whether anything is left over; text that
// fits comes back unchanged.
QString ToneLabel::clamp(const QString &input, const QFont &font, int width, int lines)
{
    if (lines <= 0 || width <= 0)
        return input;
    QString text = input;
    // Every line ending becomes a single newline, which setUp swaps one for one, so positions in
    // the layout also index text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextLayout layout;
    setUp(layout, text, font);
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
        return input;
    // The last line's own paragraph, elided; a later paragraph only shows as "…".
    QString last = text.mid(lastStart);
    if (const qsizetype end = last.indexOf(QLatin1Char('\n')); end >= 0)
        last = last.left(end);
    // The appended ellipsis marks the cut even where the last line itself fits; where it does not,
    // eliding trims it to the width.
    return text.left(lastStart)
           + QFontMetricsF(font).elidedText(last.simplified() + QChar(0x2026), Qt::ElideRight, width);
}

QString ToneLabel::breakAnywhere(const QString &text, const QFont &font, int width)
{
    if (width <= 0 || text.isEmpty())
        return text;
    QTextLayout layout;
    setUp(layout, text, font);
    const QString laid = layout.text();
    QList<qsizetype> breaks;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const qsizetype start = line.textStart();
        // A break after a space or line separator needs no help, and one after an existing mark
        // needs no second.
        if (start > 0 && !laid.at(start - 1).isSpace() && laid.at(start - 1) != breakMark)
            breaks << start;
    }
    layout.endLayout();
    QString result = text;
    // Inserts from the back so that earlier positions stay valid: with breaks at 5 and 10,
    // inserting at 10 leaves 5 in place.
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it)
        result.insert(*it, breakMark);
    return result;
}

QString ToneLabel::shownText(int width) const
{
    const QString clamped = maxLines_ > 0 ? clamp(full_, font(), width, maxLines_) : full_;
    return breakAnywhere(clamped, font(), width);
}

QSize ToneLabel::sizeHint() const
{
    if (!wordWrap())
        return QLabel::sizeHint();
    const QSize hint = QLabel::sizeHint();
    if (maxLines_ <= 0)
        return hint;
    const int lineHeight = qCeil(QFontMetricsF(font()).lineSpacing());
    // A line spacing of 15.2 rounds up to 16, so two lines are capped at 34 pixels.
    return QSize(hint.width(), qMin(hint.height(), lineHeight * maxLines_ + 2));
}

QSize ToneLabel::minimumSizeHint() const
{
    if (!wordWrap())
        return QLabel::minimumSizeHint();
    // Any width will do: a long word breaks where the line ends.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right() + QFontMetrics(font()).averageCharWidth(),
                 QLabel::minimumSizeHint().height());
}

int ToneLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    const int inner = qMax(1, width - m.left() - m.right());
    // Measures the text as it would be shown at the width asked for, since the text QLabel holds
    // now was fitted to the current one.
    const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, inner, 100000),
                                                          Qt::TextWordWrap | Qt::TextWrapAnywhere, shownText(inner));
    return bounds.height() + m.top() + m.bottom();
}

void ToneLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    applyClamp();
}

void ToneLabel::applyClamp()
{
    if (!wordWrap())
        return;
    const QString shown = shownText(contentsRect().width());
    // Setting the text can cause a new layout and another resize; equal text stops the cycle.
    if (text() != shown)
        QLabel::setText(shown);
}

QString ToneLabel::copyableSelection() const
{
    return selectedText().remove(breakMark);
}

void ToneLabel::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy && hasSelectedText()) {
        // QLabel's own copying would include the break marks.
        QGuiApplication::clipboard()->setText(copyableSelection());
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ToneLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"));
    copy->setEnabled(hasSelectedText());
    connect(copy, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(copyableSelection()); });
    // Selects the text as shown, so a cut label copies its cut form.
    connect(menu.addAction(QStringLiteral("Select All")), &QAction::triggered, this,
            [this] { setSelection(0, int(text().size())); });
    menu.exec(event->globalPos());
}
