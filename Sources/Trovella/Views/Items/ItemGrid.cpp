/*
 * Lays the library out as cards and keeps finished drawings of the resting ones. Painting asks the
 * model for a picture of the needed size, then either copies the kept image of a card or, when
 * something it was drawn from has changed, draws that card afresh. Cards under or just left by the
 * pointer bypass this and are drawn directly, with a timer moving their hover amounts until they
 * settle. Column count and cell size follow from the width and the card size setting, and fall
 * back to medium if the settings object is gone.
 */
#include "ItemGrid.h"

#include "ItemCard.h"
#include "ItemDisplay.h"
#include "ItemListModel.h"
#include "LibraryStore.h"
#include "ThumbnailCache.h"
#include "Timestamp.h"

#include <QDateTime>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

constexpr int hoverMilliseconds = 120;
constexpr int hoverTick = 16;
// Room around a drawn card for its resting shadow; less than half the
// smallest spacing, so neighbours never overlap.
constexpr int shadowRoom = 5;

} // namespace

ItemGrid::CardMetrics ItemGrid::cardMetrics(CardSize size)
{
    switch (size) {
    case CardSize::small: return {12, 158, 112};
    case CardSize::medium: return {16, 205, 152};
    case CardSize::large: return {16, 280, 208};
    }
    // Reached only by a value outside the three enumerators, which gets the medium figures.
    return {16, 205, 152};
}

int ItemGrid::columnCount(qreal width, CardSize size, qreal padding)
{
    const CardMetrics m = cardMetrics(size);
    // One spacing is added because n cards have n - 1 gaps. Width 1000, medium, padding 22: (1000
    // - 44 + 16) / (16 + 205) = 4.39, cut to 4.
    return qMax(1, int((width - 2 * padding + m.spacing) / (m.spacing + m.nominalWidth)));
}

ItemGrid::ItemGrid(LibraryStore &library, CaptureSettings &settings, Action onPreview, Action onDelete,
                   int padding, QWidget *parent)
    : ItemCollectionView(library, std::move(onPreview), std::move(onDelete), parent), settings_(&settings),
      padding_(padding)
{
    setObjectName(QStringLiteral("itemGrid"));
    hoverTimer_ = new QTimer(this);
    hoverTimer_->setInterval(hoverTick);
    connect(hoverTimer_, &QTimer::timeout, this, &ItemGrid::stepHover);
    // Card size changes the geometry of the cells and needs a new layout; cropping changes only
    // what is drawn inside them, so a repaint is enough.
    connect(&settings, &CaptureSettings::cardSizeChanged, this, &ItemGrid::relayout);
    connect(&settings, &CaptureSettings::cropThumbnailsChanged, viewport(), qOverload<>(&QWidget::update));
    // The cards' ages stay current.
    auto *ticker = new QTimer(this);
    ticker->setInterval(60 * 1000);
    connect(ticker, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    ticker->start();
}

int ItemGrid::columns() const
{
    // Uses the widget's own width, not the viewport's, so a scroll bar that takes room narrows the
    // cells without changing their number.
    return columnCount(width(), settings_ ? settings_->cardSize() : CardSize::medium, padding_);
}

ItemCollectionView::Metrics ItemGrid::metrics() const
{
    const CardMetrics card = cardMetrics(settings_ ? settings_->cardSize() : CardSize::medium);
    Metrics m;
    m.columns = columns();
    m.spacing = card.spacing;
    m.margins = QMargins(padding_, 4, padding_, padding_);
    // Width left over is shared among the cells. A viewport of 1000 with four medium columns: 1000
    // - 44 - 48 = 908, so each cell is 227 wide rather than the nominal 205.
    const qreal free = viewport()->width() - 2.0 * padding_ - (m.columns - 1) * card.spacing;
    m.cellWidth = qMax<qreal>(10, free / m.columns);
    m.cellHeight = card.previewHeight + ItemCard::infoHeight();
    return m;
}

int ItemGrid::stepForKey(int key) const
{
    switch (key) {
    case Qt::Key_Left: return -1;
    case Qt::Key_Right: return 1;
    case Qt::Key_Up: return -columns();
    case Qt::Key_Down: return columns();
    default: return 0;
    }
}

bool ItemGrid::DrawnCard::sameAs(const DrawnCard &other) const
{
    // Compares every field but the image itself. Anything new that affects a resting card's look
    // must be added here too, or an outdated image keeps being shown.
    return item == other.item && selected == other.selected && previewHeight == other.previewHeight
           && crop == other.crop && scheme == other.scheme && accent == other.accent
           && thumbnail == other.thumbnail && size == other.size && offset == other.offset
           && ratio == other.ratio && subtitle == other.subtitle;
}

void ItemGrid::paintCell(QPainter &painter, int row, const QRectF &rect, bool selected)
{
    const Item &item = model().item(row);
    const qreal hover = hoverAmount(row);
    ItemCard::State state;
    state.selected = selected;
    state.hover = hover;
    state.previewHeight = cardMetrics(settings_ ? settings_->cardSize() : CardSize::medium).previewHeight;
    state.crop = settings_ ? settings_->cropThumbnails() : true;
    const Look look = Look::of(this);
    const qreal ratio = painter.device()->devicePixelRatio();
    // Decoded at the size the card draws it.
    const QImage thumbnail = model().thumbnail(
        item, ThumbnailCache::pixelsFor(item, QSizeF(rect.width(), state.previewHeight) * ratio, state.crop));
    const double now = Timestamp::now();
    const QTransform transform = painter.worldTransform();
    // Kept images hold only the resting look at an unscaled, unrotated position, so easing cards
    // and other transforms are painted straight to the target.
    if (hover != 0 || transform.type() > QTransform::TxTranslate) {
        ItemCard::paintShadow(painter, rect, hover);
        ItemCard::paint(painter, rect, item, state, look, thumbnail, now);
        return;
    }
    // The card's place within a device pixel shapes its smoothed edges.
    const QPointF device = transform.map(rect.topLeft()) * ratio;
    // At ratio 2, a left edge of 10.3 maps to device 20.6; the fraction 0.6 becomes an offset of
    // 0.3, and subtracting it when copying puts the image back on whole pixel 20.
    const QPointF offset = (device - QPointF(std::floor(device.x()), std::floor(device.y()))) / ratio;
    // The picture's cache key changes when another picture arrives, and the subtitle text when the
    // age shown moves on; either one causes a redraw.
    DrawnCard key{item,  selected,          state.previewHeight, state.crop, look.scheme,
                  look.accent, thumbnail.cacheKey(), rect.size(), offset, ratio,
                  ItemCard::subtitle(item, now).text, {}};
    const DrawnCard *card = drawn_.object(item.id);
    if (!card || !card->sameAs(key)) {
        const QSizeF room(2 * shadowRoom, 2 * shadowRoom);
        // The extra pixel each way leaves room for the offset, which is less than one device
        // pixel.
        key.image = QImage(((rect.size() + room) * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        key.image.setDevicePixelRatio(ratio);
        key.image.fill(Qt::transparent);
        QPainter into(&key.image);
        const QRectF placed(QPointF(shadowRoom, shadowRoom) + offset, rect.size());
        ItemCard::paintShadow(into, placed, 0);
        ItemCard::paint(into, placed, item, state, look, thumbnail, now);
        // Painting must end before the image is moved into the cache entry.
        into.end();
        // Three screens of cards.
        const Metrics m = metrics();
        const int lines = viewport()->height() / qMax(1, m.cellHeight + m.spacing) + 2;
        // Each card costs 1, so the limit counts cards: five lines of four columns allow 60. As it
        // is at least 24, the insert below cannot reject and delete the new card.
        drawn_.setMaxCost(qMax(24, 3 * lines * m.columns));
        auto *made = new DrawnCard(std::move(key));
        card = made;
        // The cache takes ownership and deletes an older drawing under the same id, hence the
        // pointer is switched to the new one first.
        drawn_.insert(item.id, made);
    }
    painter.drawImage(rect.topLeft() - offset - QPointF(shadowRoom, shadowRoom), card->image);
}

qreal ItemGrid::hoverAmount(int row) const
{
    // An id without an entry has settled, so its amount is simply 1 or 0.
    return hover_.value(model().item(row).id, row == hoveredRow() ? 1.0 : 0.0);
}

QString ItemGrid::accessibleText(int row) const
{
    const Item &item = model().item(row);
    QStringList parts{ItemDisplay::displayTitle(item)};
    if (item.favorite)
        parts << QStringLiteral("Favorite");
    parts << ItemCard::subtitle(item, Timestamp::now()).text;
    return parts.join(QStringLiteral(", "));
}

QString ItemGrid::toolTipAt(int row, const QPoint &) const
{
    return ItemCard::subtitle(model().item(row), Timestamp::now()).toolTip;
}

void ItemGrid::hoverChanged(int previous, int current)
{
    // A card still easing continues from its present amount. The row is checked because the list
    // may have become shorter since it was hovered.
    if (previous >= 0 && previous < model().rowCount())
        hover_.insert(model().item(previous).id, hover_.value(model().item(previous).id, 1.0));
    if (current >= 0)
        hover_.insert(model().item(current).id, hover_.value(model().item(current).id, 0.0));
    hoverTimer_->start();
    ItemCollectionView::hoverChanged(previous, current);
}

void ItemGrid::stepHover()
{
    // 16 / 120 is about 0.133 a tick, so a full change takes eight ticks, the last one cut short
    // at the target.
    const qreal step = qreal(hoverTick) / hoverMilliseconds;
    const QString hoveredID = hoveredRow() >= 0 && hoveredRow() < model().rowCount()
                                  ? model().item(hoveredRow()).id
                                  : QString();
    for (auto it = hover_.begin(); it != hover_.end();) {
        const qreal target = it.key() == hoveredID ? 1.0 : 0.0;
        const qreal value = target > it.value() ? qMin(target, it.value() + step) : qMax(target, it.value() - step);
        const int row = model().rowOf(it.key());
        if (row >= 0)
            viewport()->update(visualRect(row).adjusted(-16, -16, 16, 24));
        // Exact comparison works because the value is clamped to the target. Dropping the entry
        // loses nothing, as hoverAmount then gives the same number by default.
        if (value == target) {
            it = hover_.erase(it);
        } else {
            it.value() = value;
            ++it;
        }
    }
    if (hover_.isEmpty())
        hoverTimer_->stop();
}
