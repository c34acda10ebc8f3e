/*
 * Wraps Fusion and replaces its scroll bars, menu margin and focus frame, passing other requests
 * on to the proxy base. The scroll bar rests on subControlRect, which works out the handle and the
 * track on either side of it; drawComplexControl asks it for the handle and paints that. The focus
 * ring is split the same way: pixelMetric reserves its margin and drawControl strokes it. Two
 * Appearance functions are defined here as well, supplying the style and the interface font.
 */
#include "TrovellaStyle.h"

#include "Appearance.h"
#include "LibraryPalette.h"
#include "TrovellaFont.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {
constexpr int scrollBarExtent = 10;
constexpr int sliderMinimum = 24;
// Room on each side of the control for the ring. drawControl's 2-pixel stroke fills the outer two
// pixels, which leaves a 1-pixel gap to the control.
constexpr int focusMargin = 3;
} // namespace

QStyle *Appearance::createStyle()
{
    // A new object without a parent on each call, so the receiver has to take ownership.
    return new TrovellaStyle;
}

QFont Appearance::uiFont()
{
    return TrovellaFont::system(13);
}

// QProxyStyle takes ownership of the Fusion instance.
TrovellaStyle::TrovellaStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int TrovellaStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return scrollBarExtent;
    case PM_ScrollBarSliderMin: return sliderMinimum;
    case PM_MenuVMargin: return 6;
    case PM_FocusFrameHMargin:
    case PM_FocusFrameVMargin: return focusMargin;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int TrovellaStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    // A click on the track moves the page, as without arrow buttons nothing else would.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return false;
    // The ring goes on the window (or the scroll area's viewport) above the
    // control, so a box the control fills exactly does not clip it.
    if (hint == SH_FocusFrame_AboveWidget)
        return true;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect TrovellaStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // The cast gives null for an option that is not a slider's, and then the base style answers.
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect groove = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    const int range = bar->maximum - bar->minimum;
    int slider = length;
    // The handle's share of the track is the page's share of the whole content: a 200-pixel track
    // with range 300 and page 100 gives 200 * 100 / 400 = 50. The 64-bit product keeps long
    // documents from overflowing, and the inner qMin keeps the lower bound within the upper on a
    // track shorter than 24 pixels. With no range the handle fills the track, and the division is
    // never reached.
    if (range > 0)
        slider = qBound(qMin(sliderMinimum, length), int(qint64(length) * bar->pageStep / (range + bar->pageStep)),
                        length);
    // Mapped over the track left free by the handle, so the last value ends flush with the groove:
    // in the example, position 150 of 300 starts at 75 of 150. sliderPosition, unlike the value,
    // follows a drag even with tracking off.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - slider,
                                              bar->upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(groove.left() + from, groove.top(), size, groove.height())
                          : QRect(groove.left(), groove.top() + from, groove.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarGroove: return groove;
    case SC_ScrollBarSlider: return along(start, slider);
    case SC_ScrollBarSubPage: return along(0, start);
    // Together the two pages and the handle cover the groove without gap or overlap: 0 to 75, 75
    // to 125 and 125 to 200 in the example.
    case SC_ScrollBarAddPage: return along(start + slider, length - start - slider);
    default: return QRect(); // no arrow buttons
    }
}

void TrovellaStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                       const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum == bar->minimum)
        return;
    // The inset is for painting alone; subControlRect still reports the full thickness. A 10-pixel
    // bar thus shows a 6-pixel handle with ends of radius 3.
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(2, 2, -2, -2);
    const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    const bool hovered = bar->state & State_MouseOver;
    // The text colour of the scheme in use, faint until touched.
    const QColor color = LibraryPalette::opacity(bar->palette.color(QPalette::WindowText),
                                                 pressed ? 0.6 : (hovered ? 0.45 : 0.3));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    const qreal radius = qMin(handle.width(), handle.height()) / 2.0;
    painter->drawRoundedRect(QRectF(handle), radius, radius);
    painter->restore();
}

void TrovellaStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (element != CE_FocusFrame) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The ring around the focused control, in the window's tint.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the stroke stays inside the option's rectangle.
    painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 6, 6);
    painter->restore();
}
