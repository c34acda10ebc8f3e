/*
 * Builds the sidebar and keeps it in step with the store and the settings. Clicks and arrow keys
 * set the filter in the store; the rows hold only copies of count and selection, which
 * refreshRows() pushes into them. The footer works the same way: its pause button changes the
 * setting, and refreshStatus() redraws dot, text, button and shortcut when a setting signals.
 * Keyboard focus belongs to the list widget rather than to its rows, and an event filter on the
 * list turns Up and Down into filter steps.
 */
#include "SidebarView.h"

#include "AccessibleMarks.h"
#include "AppCommands.h"
#include "AppServices.h"
#include "CaptureSettings.h"
#include "Divider.h"
#include "FooterButton.h"
#include "IconButton.h"
#include "KeyHint.h"
#include "LibraryPalette.h"
#include "LibraryStore.h"
#include "StatusDot.h"
#include "TrovellaFont.h"
#include "ToneLabel.h"
#include "TrovellaTheme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Marked as a heading so that assistive tools report the group title as one instead of as plain
// text.
QLabel *groupTitle(const QString &text, QWidget *parent)
{
    auto *label = new ToneLabel(text, Tone::muted, TrovellaFont::system(12, QFont::DemiBold), parent);
    label->setContentsMargins(10, 0, 0, 6);
    AccessibleMarks::heading(label);
    return label;
}

} // namespace

SidebarRow::SidebarRow(ItemFilter filter, QWidget *parent) : QAbstractButton(parent), filter_(filter)
{
    setText(title(filter));
    setAccessibleName(title(filter));
    // Focus stays on the surrounding list, whose event filter handles the arrow keys; a focused
    // row would receive them first.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(36);
    // Makes the row checkable and gives it a description before the first refreshRows() brings
    // real values.
    setState(0, true, false);
}

TrovellaIcon SidebarRow::filterIcon(ItemFilter filter)
{
    // Indexed by the enum's numeric value, whatever order the rows are shown in. Adding or
    // reordering ItemFilter values means changing this table too, since the lookup has no bounds
    // check.
    static const std::array<TrovellaIcon, 6> icons{TrovellaIcon::tray, TrovellaIcon::cornersOut,
                                                   TrovellaIcon::image, TrovellaIcon::link,
                                                   TrovellaIcon::textAlignLeft, TrovellaIcon::star};
    return icons[static_cast<size_t>(filter)];
}

QString SidebarRow::accessibilityValue(qint64 count)
{
    // 0 gives "0 items", 1 gives "1 item" and 5000 gives "5000 items".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

void SidebarRow::setState(qint64 count, bool showCount, bool selected)
{
    count_ = count;
    showCount_ = showCount;
    selected_ = selected;
    // Set even when the count is not painted, so a screen reader can still report it.
    setAccessibleDescription(accessibilityValue(count));
    // Must precede setChecked(), which does nothing on a button that is not checkable.
    setCheckable(true);
    setChecked(selected);
    update();
}

QSize SidebarRow::sizeHint() const
{
    // The width is only a hint, as the row expands with the sidebar; the height is binding through
    // the fixed vertical policy.
    return {120, 36};
}

// Paints from the outside in: background, icon at the left, count at the right, and the title in
// the space between them. The count has to be measured before the title, because it decides where
// the title is cut.
void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = Look::of(this);
    QColor fill = look.primary();
    if (selected_) {
        fill = look.accentColor();
        fill.setAlphaF(0.12);
    } else {
        // Hover tints only unselected rows. At alpha 0 the rounded rectangle below is invisible.
        fill.setAlphaF(hovering_ ? 0.06 : 0.0);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 9, 9);

    const qreal middle = height() / 2.0;
    paintIcon(painter, filterIcon(filter_), QRectF(8, middle - 9, 18, 18),
              selected_ ? look.accentColor() : look.secondary());

    // Right edge of the free space. In a row 200 wide it is 192; a count 30 wide covers 162 to 192
    // and moves the edge to 158, leaving the title 124 pixels from x = 34. Without a count the
    // title gets 158.
    qreal right = width() - 8;
    if (countShown()) {
        QFont font = TrovellaFont::system(12, QFont::Medium);
        painter.setFont(font);
        painter.setPen(selected_ ? look.accentColor() : look.resolve(LibraryPalette::muted));
        const QString text = LibraryHeader::formatted(count_);
        const int w = QFontMetrics(font).horizontalAdvance(text);
        painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, text);
        right -= w + 4;
    }
    const QFont font = TrovellaFont::system(13, selected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(look.primary());
    // A very narrow row would make the width negative, so it stops at 0.
    const QRectF titleBox(34, 0, qMax(0.0, right - 34), height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(titleBox.width())));
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

const std::array<ItemFilter, 6> &SidebarView::keyboardOrder()
{
    // Has to match the order in which the constructor adds the rows, or Up and Down would jump
    // around on screen.
    static const std::array<ItemFilter, 6> order{ItemFilter::all,    ItemFilter::favorites,
                                                 ItemFilter::snips,  ItemFilter::images,
                                                 ItemFilter::links,  ItemFilter::text};
    return order;
}

SidebarView::SidebarView(LibraryStore &library, CaptureSettings &settings, Binding<ColumnVisibility> columns,
                         QWidget *parent)
    : PaletteBackground(LibraryPalette::sidebar, parent), library_(library), settings_(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *identity = new QHBoxLayout;
    identity->setContentsMargins(16, 12, 16, 18);
    identity->setSpacing(6);
    auto *mark = new QLabel(this);
    mark->setFixedSize(38, 38);
    // Asked for at the screen's pixel ratio so the icon stays sharp on scaled displays.
    mark->setPixmap(QApplication::windowIcon().pixmap(QSize(38, 38), devicePixelRatioF()));
    mark->setScaledContents(true);
    identity->addWidget(mark);
    auto *name = new QLabel(QStringLiteral("Trovella"), this);
    QFont nameFont = TrovellaFont::system(22, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    name->setFont(nameFont);
    AccessibleMarks::heading(name);
    identity->addWidget(name);
    identity->addStretch(1);
    identity->addWidget(new SidebarToggle(std::move(columns), this));
    column->addLayout(identity);

    auto *scroll = scroll_ = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll);
    list_->setAutoFillBackground(false);
    // Lets the list take focus by Tab or click, which its rows refuse.
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setAccessibleName(QStringLiteral("Library filters"));
    list_->installEventFilter(this);
    auto *stack = new QVBoxLayout(list_);
    stack->setContentsMargins(10, 0, 10, 8);
    stack->setSpacing(2);
    // The inner lambda copies the filter because it runs on later clicks, long after addRow has
    // returned.
    auto addRow = [this, stack](ItemFilter filter) {
        auto *row = new SidebarRow(filter, list_);
        connect(row, &QAbstractButton::clicked, this, [this, filter] {
            library_.setFilter(filter);
            // The arrow keys then carry on from the clicked row.
            list_->setFocus(Qt::MouseFocusReason);
            // A click toggles the checkable row, so clicking the selected one would uncheck it.
            // Refreshing here restores the checked state even if the filter did not change.
            refreshRows();
        });
        rows_ << row;
        stack->addWidget(row);
    };
    stack->addWidget(groupTitle(QStringLiteral("Library"), list_));
    addRow(ItemFilter::all);
    addRow(ItemFilter::favorites);
    stack->addSpacing(20);
    stack->addWidget(groupTitle(QStringLiteral("Kinds"), list_));
    for (ItemFilter filter : {ItemFilter::snips, ItemFilter::images, ItemFilter::links, ItemFilter::text})
        addRow(filter);
    stack->addStretch(1);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);
    // Outside the scroll area, so the footer stays in view in a short window. It also creates the
    // widgets that refreshStatus() writes to and must exist before that call.
    column->addWidget(makeFooter());

    connect(&library_, &LibraryStore::filterChanged, this, [this] {
        refreshRows();
        // In a short window the chosen filter is scrolled into view.
        for (SidebarRow *row : rows_)
            if (row->selected())
                scroll_->ensureWidgetVisible(row, 0, 0);
    });
    connect(&library_, &LibraryStore::countsChanged, this, &SidebarView::refreshRows);
    connect(&settings_, &CaptureSettings::showSidebarCountsChanged, this, &SidebarView::refreshRows);
    // One loop can connect these signals because their member pointers share a type. Each can
    // change something that refreshStatus() shows.
    for (auto changed : {&CaptureSettings::pausedChanged,
                         &CaptureSettings::clipboardWatchableChanged, &CaptureSettings::captureImagesChanged,
                         &CaptureSettings::captureLinksChanged, &CaptureSettings::captureTextChanged,
                         &CaptureSettings::quickShortcutChanged})
        connect(&settings_, changed, this, &SidebarView::refreshStatus);
    // The signals report only later changes, so the first values are filled in by hand.
    refreshRows();
    refreshStatus();
}

QWidget *SidebarView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *stack = new QVBoxLayout(footer);
    stack->setContentsMargins(19, 13, 19, 13);
    stack->setSpacing(10);

    quickHint_ = new KeyHint(settings_.quickShortcut().display());
    quickHint_->setMuted(true);
    auto *quick = new FooterButton(
        [](QPainter &p, const QRectF &r, const QColor &c) { paintIcon(p, TrovellaIcon::magnifyingGlass, r, c); },
        QStringLiteral("Quick Search"), quickHint_, footer);
    connect(quick, &QAbstractButton::clicked, this, [] { AppCommands::showQuickSearch(false); });
    stack->addWidget(quick);

    // The settings shortcut as this desktop writes it.
    auto *settingsLink = new FooterButton(
        [](QPainter &p, const QRectF &r, const QColor &c) { SystemSymbol::paint(QStringLiteral("gearshape"), p, r, c); },
        QStringLiteral("Settings"), new KeyHint(QStringLiteral("Ctrl+,"), nullptr, true), footer);
    connect(settingsLink, &QAbstractButton::clicked, this, [] {
        if (AppServices::shared().openSettingsWindow)
            AppServices::shared().openSettingsWindow();
    });
    stack->addWidget(settingsLink);

    auto *line = new Divider(Qt::Horizontal, footer);
    stack->addSpacing(2);
    stack->addWidget(line);
    stack->addSpacing(2);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    dot_ = new StatusDot(footer);
    status->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = new ToneLabel(QString(), Tone::muted, TrovellaFont::system(TrovellaFont::caption), footer);
    // A long status line wraps beside the dot and the button instead of widening the sidebar.
    status_->setWordWrap(true);
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    status->addWidget(status_, 1);
    pause_ = new IconButton(TrovellaIcon::pause, 13, QSize(24, 24), footer);
    // Only flips the setting; icon, label and dot follow through pausedChanged and
    // refreshStatus().
    connect(pause_, &QAbstractButton::clicked, this, [this] { settings_.setPaused(!settings_.paused()); });
    status->addWidget(pause_, 0, Qt::AlignVCenter);
    stack->addLayout(status);
    return footer;
}

QString SidebarView::statusText() const
{
    return status_->text();
}

void SidebarView::refreshRows()
{
    const ItemCounts counts = library_.counts();
    // A filter missing from the counts is taken as 0, and the row then paints no number.
    for (SidebarRow *row : rows_)
        row->setState(counts.value(row->filter(), 0), settings_.showSidebarCounts(),
                      library_.filter() == row->filter());
}

void SidebarView::refreshStatus()
{
    const bool paused = settings_.paused();
    dot_->setPaused(paused);
    status_->setText(settings_.statusLine());
    // The icon and label name what a click will do, not the present state: play while paused,
    // pause while capturing.
    pause_->setTrovellaIcon(paused ? TrovellaIcon::play : TrovellaIcon::pause);
    const QString label = paused ? QStringLiteral("Resume clipboard capture") : QStringLiteral("Pause clipboard capture");
    pause_->setAccessibleName(label);
    pause_->setToolTip(label);
    quickHint_->setKeys(settings_.quickShortcut().display());
}

bool SidebarView::move(int step)
{
    const auto &order = keyboardOrder();
    const auto at = std::find(order.begin(), order.end(), library_.filter());
    if (at == order.end())
        return false;
    // Signed on purpose: from the first filter a step of -1 gives -1, which the clamp turns into
    // 0. From links, at index 4, a step of 1 gives 5; another gives 6 and is clamped back to 5,
    // the last index of the six. The result is still true at either end, so the key counts as
    // handled there.
    const auto i = std::distance(order.begin(), at);
    const auto j = std::min<std::ptrdiff_t>(5, std::max<std::ptrdiff_t>(0, i + step));
    library_.setFilter(order[size_t(j)]);
    return true;
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is consumed only if move() found the current filter; otherwise it goes on to the
        // list's normal handling, but without the base filter call below.
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return move(key == Qt::Key_Up ? -1 : 1);
    }
    return QWidget::eventFilter(watched, event);
}
