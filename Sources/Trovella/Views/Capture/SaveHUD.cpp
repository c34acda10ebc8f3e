/*
 * Shows a small card in a screen corner after a snip is saved, fades it in, and fades it out after
 * a set time or on a click. SaveHUD keeps one panel, one animation and one timer and reuses them,
 * while each show() puts a fresh HUDView into the panel. The view paints the whole card itself and
 * reports a click through its callback, which hides the card and reveals the item in the library.
 * show() and hide() share the animation, so each stops it and drops its old connection before
 * setting it up again.
 */
#include "SaveHUD.h"

#include "AppServices.h"
#include "Appearance.h"
#include "LibraryStore.h"
#include "LibraryPalette.h"
#include "SystemColor.h"
#include "ThumbnailView.h"
#include "TrovellaFont.h"
#include "IconSet.h"
#include "TrovellaTheme.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

namespace {

constexpr int inset = 12;
// The gap between the thumbnail and the text beside it.
constexpr int spacing = 12;
constexpr QSize thumbnailSize(64, 48);
constexpr int checkSize = 16;
constexpr qreal cornerRadius = 14;

// Wrapped lines of `text` in `width`; the text is never cut vertically.
QList<QString> wrapped(const QString &text, const QFont &font, qreal width)
{
    QList<QString> lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words only; a single word wider than the width stays whole and runs over.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width decides how much text the line takes, so its start and length are read
        // afterwards, and the next createLine() continues from there.
        line.setLineWidth(width);
        // A wrapped line keeps the space it was broken at; trimming removes it.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

QString HUDView::title()
{
    return QStringLiteral("Saved to Trovella");
}

QString HUDView::detail()
{
    return QStringLiteral("Copied. Press Ctrl+V to paste, or click to add a note.");
}

HUDView::HUDView(const Item &item, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent), item_(item), onOpen_(std::move(onOpen))
{
    setFixedSize(cardWidth, cardHeight);
    setCursor(Qt::PointingHandCursor);
    // Serves as the image loader. It stays hidden, since paintEvent draws its image inside the
    // card's own clip.
    thumbnail_ = new ThumbnailView(item_, ContentMode::fit, this);
    thumbnail_->hide();
    // Repaints once the image has arrived; qOverload<> picks the update() without parameters.
    connect(thumbnail_, &ThumbnailView::loaded, this, qOverload<>(&QWidget::update));
}

void HUDView::paintEvent(QPaintEvent *)
{
    const Look look = Look::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(rect());

    // There is no blurred material here: an almost opaque window colour stands in.
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape, LibraryPalette::opacity(look.resolve(LibraryPalette::canvas), 0.96));
    painter.setPen(QPen(LibraryPalette::opacity(look.primary(), 0.12), 1));
    // A one-pixel pen is centred on its path, so moving the path in by half a pixel keeps the
    // whole line inside the card. The radius shrinks by the same half, from 14 to 13.5, to stay
    // parallel to the edge.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);

    const QRectF content = card.adjusted(inset, inset, -inset, -inset);
    const QRectF thumb(content.left(), content.center().y() - thumbnailSize.height() / 2.0, thumbnailSize.width(),
                       thumbnailSize.height());
    QPainterPath thumbShape;
    thumbShape.addRoundedRect(thumb, 6, 6);
    // The clip must be undone before the text is drawn, or everything outside the thumbnail would
    // be cut off.
    painter.save();
    painter.setClipPath(thumbShape);
    // A faint dark ground, visible where a fitted picture does not fill the frame.
    painter.fillRect(thumb, QColor::fromRgbF(0, 0, 0, 0.15f));
    ThumbnailView::paint(painter, thumb, thumbnail_->image(), ContentMode::fit);
    painter.restore();

    // Text stack, centred vertically beside the thumbnail.
    const qreal left = thumb.right() + spacing;
    const qreal width = content.right() - left;
    const QFont titleFont = TrovellaFont::system(TrovellaFont::callout, QFont::DemiBold);
    const QFont detailFont = TrovellaFont::system(TrovellaFont::caption);
    // The title row is at least as tall as the check mark: a font height of 14 gives 16, one of 20
    // stays 20.
    const qreal titleHeight = qMax<qreal>(checkSize, QFontMetricsF(titleFont).height());
    const QList<QString> lines = wrapped(detail(), detailFont, width);
    const qreal lineHeight = QFontMetricsF(detailFont).lineSpacing();
    // Example: a title row of 18 and two lines of 14 make 18 + 2 + 28 = 48, so the stack starts 24
    // above the centre.
    const qreal stackHeight = titleHeight + 2 + lines.size() * lineHeight;
    qreal y = content.center().y() - stackHeight / 2;

    paintIcon(painter, TrovellaIcon::checkCircle, QRectF(left, y + (titleHeight - checkSize) / 2, checkSize, checkSize),
              look.resolve(SystemColor::green));
    painter.setFont(titleFont);
    painter.setPen(look.primary());
    // The title starts after the 16-pixel check mark and a gap of 6, and its width shrinks by the
    // same 22.
    painter.drawText(QRectF(left + checkSize + 6, y, width - checkSize - 6, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
    // The gap of 2 must match the one in stackHeight, or the stack is no longer centred.
    y += titleHeight + 2;
    painter.setFont(detailFont);
    painter.setPen(look.secondary());
    for (const QString &line : lines) {
        painter.drawText(QRectF(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

// A release also arrives here when the pointer has left the card since the press; the bounds check
// lets the user back out of a click that way.
void HUDView::mouseReleaseEvent(QMouseEvent *event)
{
    // The whole rounded card takes clicks, its transparent corners included.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_)
        onOpen_();
}

SaveHUD &SaveHUD::shared()
{
    // Created on first use and not deleted, so static cleanup cannot destroy a timer or widget
    // after the application object has gone.
    static SaveHUD *instance = new SaveHUD;
    return *instance;
}

SaveHUD::SaveHUD()
{
    dismissal_ = new QTimer(this);
    dismissal_->setSingleShot(true);
    dismissal_->setInterval(dismissalMilliseconds);
    connect(dismissal_, &QTimer::timeout, this, &SaveHUD::hide);
}

void SaveHUD::show(const Item &item)
{
    // Ends the previous card's countdown; the new card gets the full time from the start() at the
    // end.
    dismissal_->stop();
    if (!panel_) {
        // The flags and WA_ShowWithoutActivating keep keyboard focus in the app the user is
        // working in, where the copied snip may be pasted next. The translucent background lets
        // the rounded corners show through.
        panel_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->setAttribute(Qt::WA_TranslucentBackground);
        panel_->setFixedSize(HUDView::cardWidth, HUDView::cardHeight);
        fade_ = new QPropertyAnimation(this);
    }
    // A show during the fade-out cancels it, so its end cannot hide the new card.
    fade_->stop();
    fade_->disconnect(this);

    // Removes the previous card, if there is one. The fade is stopped first because on Wayland its
    // target is an effect that belongs to this card.
    delete panel_->findChild<HUDView *>(QString(), Qt::FindDirectChildrenOnly);
    QPointer<SaveHUD> self(this);
    // Copied, because the item reference may no longer be valid when the card is clicked.
    const QString id = item.id;
    auto *view = new HUDView(item, [self, id] {
        if (self)
            self->hide();
        AppServices::shared().showLibrary();
        if (auto *library = AppServices::shared().library)
            library->reveal(id);
    }, panel_);
    view->move(0, 0);
    // A child added to a panel that is already visible stays hidden until it is shown itself.
    view->show();

    // A Wayland client sets neither a window's place nor its opacity: the
    // compositor places the card, and the card fades its own painting.
    const bool wayland = QGuiApplication::platformName().startsWith(u"wayland");
    if (wayland) {
        // The view owns the effect, so each card brings its own and the animation has to be
        // pointed at it again.
        auto *effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
        fade_->setTargetObject(effect);
        fade_->setPropertyName("opacity");
    } else {
        fade_->setTargetObject(panel_);
        fade_->setPropertyName("windowOpacity");
    }
    // Set to zero before the panel appears, so it does not flash at full opacity before the fade
    // begins.
    fade_->targetObject()->setProperty(fade_->propertyName(), 0.0);

    // The card goes to the screen under the pointer, or to the primary one when the pointer is on
    // none.
    QScreen *screen = wayland ? nullptr : QGuiApplication::screenAt(QCursor::pos());
    if (!screen && !wayland)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Available geometry leaves out desktop panels. Position plus width is used because
        // QRect::right() is one less: x 0 and width 1920 give 1919.
        const QRect visible = screen->availableGeometry();
        panel_->move(visible.x() + visible.width() - HUDView::cardWidth - screenMargin,
                     visible.y() + visible.height() - HUDView::cardHeight - screenMargin);
    }

    panel_->show();
    panel_->raise();
    fade_->setDuration(fadeInMilliseconds);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->start();

    // Started together with the fade-in, so the countdown includes it.
    dismissal_->start();
}

void SaveHUD::hide()
{
    dismissal_->stop();
    // Nothing is on screen, so there is nothing to fade; this also covers a call before the first
    // show().
    if (!panel_ || !panel_->isVisible())
        return;
    fade_->stop();
    // Drops the handler of an earlier hide(), so repeated calls do not pile up connections.
    fade_->disconnect(this);
    fade_->setDuration(fadeOutMilliseconds);
    // Starts from the current opacity: a card hidden at 0.4 during its fade-in goes from 0.4 to 0
    // without a jump.
    fade_->setStartValue(fade_->targetObject()->property(fade_->propertyName()));
    fade_->setEndValue(0.0);
    // The panel is hidden but kept for the next show(). finished is not emitted when stop() cuts
    // the fade short, so a new card is not hidden by it.
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (panel_)
            panel_->hide();
    });
    fade_->start();
}
