/*
 * Builds the search panel's content: a search field, a result list beside a preview or an empty
 * state, and a footer of clickable key hints. The model holds the query, results and selected
 * index; typing and clicks change the model, and its signals return through modelChanged and
 * indexChanged, which bring the widgets in line. modelChanged fills the list before it calls
 * indexChanged, because the selected row must exist by then. Copying and opening leave through the
 * two callbacks passed to the constructor.
 */
#include "QuickSearchView.h"

#include "AdaptivePalette.h"
#include "AppServices.h"
#include "Appearance.h"
#include "Divider.h"
#include "Graphemes.h"
#include "IconView.h"
#include "ItemDisplay.h"
#include "ItemListModel.h"
#include "ItemPreview.h"
#include "KeyHint.h"
#include "LibraryPalette.h"
#include "QuickPanelController.h"
#include "QuickSearchModel.h"
#include "RoundedFrame.h"
#include "SingleLine.h"
#include "ThumbnailCache.h"
#include "Timestamp.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A list cell is rowHeight + rowGap = 50 high; the gap is split evenly above and below the 48 that
// are painted.
constexpr int rowHeight = 48;
constexpr int rowGap = 2;
constexpr int listInset = 8;

// One result row, drawn straight from the item so the list stays lazy.
class QuickRowDelegate : public QStyledItemDelegate {
public:
    QuickRowDelegate(ItemListModel &items, QuickSearchModel &model, QObject *parent)
        : QStyledItemDelegate(parent), items_(items), model_(model)
    {
    }

    // The same size for each row, which the list's uniform item sizes depend on. The width is
    // nominal, as the list stretches rows to its viewport.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(100, rowHeight + rowGap);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Item &item = items_.item(index.row());
        const Look look = Look::of(option.widget);
        // In a cell from y 0 to 50 the row covers 1 to 49, and the next one starts at 51, which
        // leaves the gap of 2.
        const QRectF row = QRectF(option.rect).adjusted(listInset, rowGap / 2.0, -listInset, -rowGap / 2.0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The highlight follows the model's index and not the view's selection state, so a change
        // of index needs a repaint of the viewport.
        if (model_.index() == index.row()) {
            QPainterPath shape;
            shape.addRoundedRect(row, 8, 8);
            painter->fillPath(shape, LibraryPalette::opacity(look.accentColor(), 0.12));
        }

        const QRectF content = row.adjusted(8, 5, -8, -5);
        // The content is 48 - 10 = 38 high, exactly the preview's height, and 19 is half of that.
        // In a cell starting at x 0 the preview runs from 16 to 65 and the text starts at 75.
        const QRectF preview(content.left(), content.center().y() - 19, 49, 38);
        QPainterPath clip;
        clip.addRoundedRect(preview, 7, 7);
        // A second save, so that the rounded clip ends with the preview and does not cut the text.
        painter->save();
        painter->setClipPath(clip);
        // Thumbnails are asked for in device pixels: on a screen with ratio 2 the 49 by 38 preview
        // needs 98 by 76.
        const qreal ratio = painter->device()->devicePixelRatio();
        ItemPreview::paint(*painter, preview, item, true, true, look,
                           items_.thumbnail(item, ThumbnailCache::pixelsFor(item, preview.size() * ratio, true)));
        painter->restore();

        const QFont ageFont = TrovellaFont::system(TrovellaFont::caption);
        const QString age = ItemDisplay::age(item, Timestamp::now());
        // The age is measured first because it is drawn in full; title and detail get the width
        // that remains and are elided to it.
        const qreal ageWidth = QFontMetricsF(ageFont).horizontalAdvance(age);
        const qreal textLeft = preview.right() + 10;
        const qreal textRight = content.right() - ageWidth - 8;

        const QFont titleFont = TrovellaFont::system(13, QFont::Medium);
        const QFont detailFont = TrovellaFont::system(TrovellaFont::caption);
        const QFontMetricsF titleMetrics(titleFont), detailMetrics(detailFont);
        // Both lines and the 1 pixel between them are centred as one block, so the text stays
        // level with the preview whatever the font's metrics.
        const qreal block = titleMetrics.height() + 1 + detailMetrics.height();
        const qreal top = content.center().y() - block / 2;
        // A very narrow list could make this negative, so it stops at 0.
        const qreal width = qMax<qreal>(0, textRight - textLeft);

        painter->setFont(titleFont);
        painter->setPen(look.primary());
        painter->drawText(QRectF(textLeft, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(singleLine(ItemDisplay::displayTitle(item)), Qt::ElideRight, width));
        painter->setFont(detailFont);
        painter->setPen(look.secondary());
        painter->drawText(QRectF(textLeft, top + titleMetrics.height() + 1, width, detailMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          detailMetrics.elidedText(singleLine(QuickSearchView::detailLine(item)), Qt::ElideRight,
                                                   width));
        // The pen is still the secondary colour set for the detail line.
        painter->setFont(ageFont);
        painter->drawText(QRectF(content.right() - ageWidth, content.top(), ageWidth, content.height()),
                          Qt::AlignRight | Qt::AlignVCenter, age);
        painter->restore();
    }

private:
    ItemListModel &items_;
    QuickSearchModel &model_;
};

// The results list, with room above the first row and below the last.
class ResultsList : public QListView {
public:
    explicit ResultsList(QWidget *parent) : QListView(parent)
    {
        // 8 - 1 = 7, and the half gap inside the first and last cells adds the missing 1, so the
        // rows keep 8 from the top and bottom as they do from the sides.
        setViewportMargins(0, listInset - rowGap / 2, 0, listInset - rowGap / 2);
    }
};

} // namespace

// Picks the second line of a row. A note wins over everything else; without one the choice depends
// on the kind of item.
QString QuickSearchView::detailLine(const Item &item)
{
    if (!item.note.isEmpty()) {
        QString note = item.note;
        note.replace(QChar(u'\n'), QChar(u' '));
        return note;
    }
    switch (item.kind) {
    case ItemKind::image: {
        // Finds the first line of recognised text that is not empty. For "\n\nTotal 12\nPaid" the
        // two leading breaks move start to 2, and the break at 10 returns "Total 12". A line of
        // spaces counts as text.
        qsizetype start = 0;
        const QString &text = item.ocrText;
        // Runs one step past the last character, so a final line without a break is closed too.
        // The size test comes first and keeps at() in range.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || isLineBreak(text.at(i))) {
                if (i > start)
                    return text.mid(start, i - start);
                start = i + 1;
            }
        }
        // Reached when the image has no text: the source app stands in, and a fixed word when that
        // is unset.
        if (item.sourceApp)
            return *item.sourceApp;
        return QStringLiteral("Image");
    }
    // A saved text can be very long, so it is cut before the delegate flattens and measures it on
    // each paint.
    case ItemKind::text: return Graphemes::prefix(item.text, 100);
    case ItemKind::link: return item.text;
    }
    // Reached only by a kind value outside the three cases, since each of them returns.
    return QString();
}

// Without a query the items are a recent list and not matches, so no number is given, and nothing
// at all when the list is empty. With a query, 0 gives "0 results" and 1 gives "1 result".
QString QuickSearchView::countText(const QString &query, qsizetype results)
{
    if (query.isEmpty())
        return results > 0 ? QStringLiteral("Recent") : QString();
    return QString::number(results) + (results == 1 ? QStringLiteral(" result") : QStringLiteral(" results"));
}

QString QuickSearchView::emptyMessage(const QString &query)
{
    if (query.isEmpty())
        return QStringLiteral("Nothing saved yet");
    return QStringLiteral("No matches for \u201C") + query + QStringLiteral("\u201D");
}

// Several views can exist for a moment on the same model, because the panel deletes replaced
// content later. The connections have this as their context, so they end with the view.
QuickSearchView::QuickSearchView(QuickSearchModel &model, Action onCopy, Action onOpen, QWidget *parent)
    : PaletteBackground(LibraryPalette::canvas, parent), model_(model), onCopy_(std::move(onCopy)),
      onOpen_(std::move(onOpen))
{
    items_ = new ItemListModel(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 14);
    header->setSpacing(10);
    header->addWidget(new IconView(TrovellaIcon::magnifyingGlass, 20, std::nullopt, this));
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Search Trovella"));
    field_->setAccessibleName(QStringLiteral("Search Trovella"));
    field_->setFont(TrovellaFont::system(22, QFont::Medium));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    AdaptivePalette::bind(field_, {{QPalette::Base, std::nullopt}, {QPalette::PlaceholderText, LibraryPalette::muted}});
    header->addWidget(field_, 1);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->setIcon(QIcon(QPixmap::fromImage(
        SystemSymbol::image(QStringLiteral("xmark.circle.fill"), 16, Look::of(this).secondary(), devicePixelRatioF()))));
    clear_->setIconSize(QSize(16, 16));
    // Keeps the caret in the field when the button is pressed.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    header->addWidget(clear_);
    column->addLayout(header);
    column->addWidget(new Divider(Qt::Horizontal, this));

    // Body: the results with the preview, or an empty state.
    body_ = new QStackedWidget(this);
    auto *results = new QWidget(body_);
    // Kept as a member because indexChanged later appends the preview here, to the right of the
    // list and divider.
    resultsLayout_ = new QHBoxLayout(results);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    resultsLayout_->setSpacing(0);
    list_ = new ResultsList(results);
    list_->setModel(items_);
    list_->setItemDelegate(new QuickRowDelegate(*items_, model_, list_));
    // Spares the list from asking for the size of each row; valid only while the delegate's
    // sizeHint does not vary.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    // The selection model mirrors the model's index for assistive technology;
    // the rows draw the selection themselves.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Focus stays in the search field. The arrow keys move the model's index through the panel's
    // key handler, not through the list.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(false);
    {
        // Makes the list see-through, so the view's own background shows behind the rows.
        QPalette p = list_->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Window, Qt::transparent);
        list_->setPalette(p);
        list_->viewport()->setAutoFillBackground(false);
    }
    // The list takes all the width the fixed-width preview leaves.
    resultsLayout_->addWidget(list_, 1);
    resultsLayout_->addWidget(new Divider(Qt::Vertical, results));
    // Page 0 of the stack; the empty state added below is page 1. modelChanged switches between
    // them by these numbers.
    body_->addWidget(results);

    auto *empty = new QWidget(body_);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(6);
    emptyColumn->addStretch(1);
    emptyIcon_ = new IconView(TrovellaIcon::tray, 28, Tone::tertiary, empty);
    emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
    emptyTitle_ = new ToneLabel(QString(), Tone::secondary, TrovellaFont::system(13), empty);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    emptyDetail_ = new ToneLabel(QStringLiteral("Snips and anything you save will show up here."), Tone::secondary,
                                 TrovellaFont::system(TrovellaFont::callout), empty);
    emptyDetail_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyDetail_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    body_->addWidget(empty);
    column->addWidget(body_, 1);
    column->addWidget(new Divider(Qt::Horizontal, this));

    // Footer.
    auto *footerWidget = new PaletteBackground(LibraryPalette::sidebar, this);
    auto *footer = new QHBoxLayout(footerWidget);
    footer->setContentsMargins(16, 10, 16, 10);
    footer->setSpacing(14);
    count_ = new ToneLabel(QString(), Tone::muted, TrovellaFont::system(TrovellaFont::callout), footerWidget);
    footer->addWidget(count_);
    footer->addStretch(1);
    copyHint_ = new HintButton(QStringLiteral("Copy"), QStringLiteral("\u21A9"), footerWidget);
    openHint_ = new HintButton(QStringLiteral("Show in Library"), QStringLiteral("Ctrl+\u21A9"), footerWidget);
    auto *closeHint = new HintButton(QStringLiteral("Close"), QStringLiteral("esc"), footerWidget);
    footer->addWidget(copyHint_);
    footer->addWidget(openHint_);
    footer->addWidget(closeHint);
    column->addWidget(footerWidget);

    // Without settings no accent is set here, and drawing falls back to the nearest parent's
    // accent, or terracotta.
    if (auto *settings = AppServices::shared().settings)
        TrovellaTheme::apply(*settings, this);

    // textEdited fires for the user's typing but not for setText, so modelChanged can write the
    // field without sending the query back to the model.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) { model_.setQuery(text); });
    // The field is not cleared directly: the model's change comes back through modelChanged, which
    // empties it.
    connect(clear_, &QToolButton::clicked, this, [this] {
        model_.setQuery(QString());
        focusField();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() >= items_->rowCount())
            return;
        // A copy, not a reference: setting the index and the callback both trigger other code,
        // which may change the list before the item is used.
        const Item item = items_->item(index.row());
        // Select first, so the highlight and preview match the row being copied.
        model_.setIndex(index.row());
        if (onCopy_)
            onCopy_(item);
    });
    connect(copyHint_, &HintButton::clicked, this, [this] {
        if (const auto current = model_.current(); current && onCopy_)
            onCopy_(*current);
    });
    connect(openHint_, &HintButton::clicked, this, [this] {
        if (const auto current = model_.current(); current && onOpen_)
            onOpen_(*current);
    });
    // Closes through the shared controller, which may be absent; then the click does nothing.
    connect(closeHint, &HintButton::clicked, this, [] {
        if (auto *panel = AppServices::shared().quickPanel)
            panel->hide();
    });
    // Either signal refreshes everything, as the empty message and the count depend on query and
    // results together. Running twice for one search does no harm.
    connect(&model_, &QuickSearchModel::resultsChanged, this, &QuickSearchView::modelChanged);
    connect(&model_, &QuickSearchModel::queryChanged, this, &QuickSearchView::modelChanged);
    connect(&model_, &QuickSearchModel::indexChanged, this, &QuickSearchView::indexChanged);
    connect(&model_, &QuickSearchModel::focusRequestChanged, this, &QuickSearchView::focusField);
    // The model may already hold results from before this view existed, and no signal will
    // announce them.
    modelChanged();
}

// Rebuilds what depends on query and results, reading both from the model each time instead of
// keeping copies.
void QuickSearchView::modelChanged()
{
    const QString query = model_.query();
    // Writing equal text would still move the caret to the end, so someone typing in the middle of
    // a word would lose their place.
    if (field_->text() != query)
        field_->setText(query);
    clear_->setVisible(!query.isEmpty());
    // Must come before indexChanged, which turns the model's index into a row of this list.
    items_->setItems(model_.results());
    const bool empty = model_.results().isEmpty();
    body_->setCurrentIndex(empty ? 1 : 0);
    emptyIcon_->setIcon(query.isEmpty() ? TrovellaIcon::tray : TrovellaIcon::magnifyingGlass);
    emptyTitle_->setText(emptyMessage(query));
    // The advice about saving suits an empty library, not a search without matches.
    emptyDetail_->setVisible(query.isEmpty());
    count_->setText(countText(query, model_.results().size()));
    indexChanged();
}

// Shows the model's selection in the hints, preview and list. Also called when the index stayed
// the same but the results changed, so it compares items and not positions.
void QuickSearchView::indexChanged()
{
    const auto current = model_.current();
    copyHint_->setVisible(current.has_value());
    openHint_->setVisible(current.has_value());
    // An unchanged item keeps its preview, which avoids rebuilding the widgets with each keystroke
    // that leaves the same item selected.
    if (!current || !preview_ || preview_->item() != *current) {
        // A new preview for each selected item, and for the same item when
        // the new results carry it changed (an edited title, a new note).
        delete preview_;
        // Nothing may replace it below when there is no selection, and the next call tests this
        // pointer.
        preview_ = nullptr;
        if (current) {
            preview_ = new QuickPreview(*current, resultsLayout_->parentWidget());
            preview_->setFixedWidth(previewWidth);
            resultsLayout_->addWidget(preview_);
        }
    }
    // The old and the new row both change their highlight, and the delegate reads it only while
    // painting.
    list_->viewport()->update();
    if (current) {
        const QModelIndex index = items_->index(model_.index());
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        // Scrolls only when the row is not fully in view, so moving among visible rows leaves the
        // list still.
        list_->scrollTo(index, QAbstractItemView::EnsureVisible);
    } else {
        list_->selectionModel()->clear();
    }
}

// With this reason the line edit leaves its text unselected; a Tab reason would select it all, and
// the next key would replace the query.
void QuickSearchView::focusField()
{
    field_->setFocus(Qt::OtherFocusReason);
}

// The view is built before its panel is shown, so focus is asked for here as well as on the
// model's request.
void QuickSearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusField();
}

HintButton::HintButton(const QString &title, const QString &keys, QWidget *parent)
    : QWidget(parent), title_(title), keys_(keys)
{
    setCursor(Qt::PointingHandCursor);
    // Reads the key before the title, as in "esc Close", in the order they are drawn.
    setAccessibleName(keys + QLatin1Char(' ') + title);
    setFont(TrovellaFont::system(TrovellaFont::callout));
    // Fixed both ways, so the footer's layout gives the button exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Key cap, a gap of 5, then the title. The title is rounded up so a fraction does not clip its
// last letter: a cap of 20 and a title of 41.2 give 20 + 5 + 42 = 67.
QSize HintButton::sizeHint() const
{
    const int keyWidth = KeyHint(keys_).sizeHint().width();
    return QSize(keyWidth + 5 + qCeil(QFontMetricsF(font()).horizontalAdvance(title_)), 19);
}

void HintButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look look = Look::of(this);
    // The cap's width and the gap of 5 must match sizeHint, or the title no longer fits the space
    // left for it.
    const int keyWidth = KeyHint(keys_).sizeHint().width();
    const QColor muted = look.resolve(LibraryPalette::muted);
    KeyHint::paint(painter, QRectF(0, 0, keyWidth, 19), keys_, muted);
    painter.setFont(font());
    painter.setPen(muted);
    painter.drawText(QRectF(keyWidth + 5, 0, width() - keyWidth - 5, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title_);
}

// Counts as a click only if the pointer is still inside, so dragging off the button before letting
// go cancels it.
void HintButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

// Built once for one item and not updated afterwards. It keeps its own copy, which indexChanged
// compares with the current item to decide whether a new preview is needed.
QuickPreview::QuickPreview(const Item &item, QWidget *parent)
    : PaletteBackground(LibraryPalette::surface, parent), item_(item)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto *frame = new RoundedFrame(new ItemPreview(item, false, false),
                                   RoundedFrame::Style{12, std::nullopt, LibraryPalette::surface, true}, this);
    // A fixed height keeps the title at the same place whatever the item's content, so it does not
    // jump while the user steps through results.
    frame->setFixedHeight(174);
    column->addWidget(frame);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new ToneLabel(ItemDisplay::displayTitle(item), Tone::primary,
                                TrovellaFont::system(15, QFont::DemiBold), this);
    title->setMaxLines(2);
    titleRow->addWidget(title, 1);
    if (item.favorite) {
        auto *star = new IconView(TrovellaIcon::starFill, 14, std::nullopt, this);
        star->setAccessibleName(QStringLiteral("Favorite"));
        titleRow->addWidget(star, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);

    QString detail;
    // The note comes first, then a link's address. Other items without a note get no label at all,
    // so no empty line or spacing remains.
    if (!item.note.isEmpty())
        detail = item.note;
    else if (item.kind == ItemKind::link)
        detail = item.text;
    if (!detail.isEmpty()) {
        auto *note = new ToneLabel(detail, Tone::muted, TrovellaFont::system(TrovellaFont::callout), this);
        // Limits a long note, so it cannot push the origin row out of the panel's fixed height.
        note->setMaxLines(3);
        column->addWidget(note);
    }
    // Takes the spare height and holds the origin row at the bottom.
    column->addStretch(1);

    auto *origin = new QHBoxLayout;
    origin->setSpacing(6);
    origin->addWidget(new IconView(ItemDisplay::icon(item), 14, Tone::muted, this));
    // An item without a source app shows how it was saved instead, so the icon is not left without
    // text.
    auto *source = new ToneLabel(item.sourceApp ? *item.sourceApp : label(item.method), Tone::muted,
                                 TrovellaFont::system(TrovellaFont::caption), this);
    origin->addWidget(source, 1);
    column->addLayout(origin);
}
