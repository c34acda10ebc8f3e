/*
 * Lays out a library window header in two rows, with the title, count and capture buttons above
 * and the search, view and inspector controls below. What it shows comes from the library, the
 * capture settings and a set of bindings; refresh reads them again and runs when the items change.
 * Typed search text goes to the library first, and the library's searchTextChanged signal brings
 * the value back to the field and its trailing controls. The header's width decides between the
 * normal and the compact layout. The constructor builds the widgets before it connects signals and
 * refreshes, because the handlers use them.
 */
#include "LibraryHeader.h"

#include "CaptureSettings.h"
#include "CountBadge.h"
#include "Divider.h"
#include "FittedTitle.h"
#include "IconButton.h"
#include "AdaptivePalette.h"
#include "KeyHint.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "LibraryStore.h"
#include "PaletteBackground.h"
#include "AppCommands.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The rounded field behind the search text; its stroke shows focus.
class SearchBox : public QWidget {
public:
    SearchBox(QWidget *parent) : QWidget(parent) {}
    // Set by makeSearchField after construction, because the line edit is created as a child of
    // this box. It is null until then, so the handlers test it.
    QLineEdit *edit = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = Look::of(this);
        const bool focused = edit && edit->hasFocus();
        const qreal stroke = focused ? 1.5 : 1.0;
        // A pen is centred on the path it draws, so the rectangle shrinks by half the stroke on
        // each side: 0.75 when focused, 0.5 otherwise. Without this the outer half would be cut
        // off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        painter.setBrush(look.resolve(LibraryPalette::surface));
        painter.setPen(QPen(focused ? look.accentColor() : look.resolve(LibraryPalette::line), stroke));
        painter.drawRoundedRect(box, 9, 9);
        // In a box 34 high, the icon starts at (34 - 17) / 2 = 8.5 and is centred vertically.
        paintIcon(painter, TrovellaIcon::magnifyingGlass, QRectF(10, (height() - 17) / 2.0, 17, 17),
                  look.resolve(LibraryPalette::muted));
    }
    // Clicks on the icon or the padding miss the line edit and land here, so they are turned into
    // focus for it.
    void mousePressEvent(QMouseEvent *) override
    {
        if (edit)
            edit->setFocus(Qt::MouseFocusReason);
    }
};

// The widget supplies both the colour and the pixel ratio, so the icon suits the screen and
// appearance in use at the moment of the call.
QIcon menuIcon(TrovellaIcon icon, const QWidget *for_)
{
    const qreal ratio = for_->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(iconImage(icon, 16, Look::of(for_).primary(), ratio));
    // Tells Qt how dense the pixmap is: at a ratio of 2, 32 pixels are drawn 16 wide. Without it
    // they would be drawn at twice that size.
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

} // namespace

SidebarToggle::SidebarToggle(Binding<ColumnVisibility> columns, QWidget *parent)
    : QWidget(parent), columns_(std::move(columns))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new IconButton(QStringLiteral("sidebar.left"), 15, QSize(26, 26), this);
    button->setToolTip(QStringLiteral("Toggle Sidebar"));
    button->setAccessibleName(QStringLiteral("Toggle Sidebar"));
    layout->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, &SidebarToggle::toggle);
}

void SidebarToggle::toggle()
{
    // Only detailOnly leads back to all columns; whatever other value is set turns into
    // detailOnly.
    columns_.set(columns_.get() == ColumnVisibility::detailOnly ? ColumnVisibility::all
                                                                : ColumnVisibility::detailOnly);
}

QString LibraryHeader::formatted(qint64 number)
{
    QLocale locale;
    // The C locale writes numbers without group separators, so 1234 would stay "1234". US English
    // gives "1,234".
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(number);
}

// The library and the settings are held by reference and must outlive the header.
LibraryHeader::LibraryHeader(LibraryStore &library, CaptureSettings &settings, Bindings bindings,
                             QWidget *parent)
    : QWidget(parent), library_(library), settings_(settings), bindings_(std::move(bindings))
{
    setMinimumWidth(276);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 14, 22, 16);
    column->setSpacing(17);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    sidebarToggle_ = new SidebarToggle(bindings_.columns, this);
    title_ = new FittedTitle(this);
    badge_ = new CountBadge(this);
    titleRow->addWidget(sidebarToggle_);
    titleRow->addWidget(title_, 0);
    titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titleRow->addWidget(makeCaptureActions(), 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    toolRow_ = new QHBoxLayout;
    toolRow_->setSpacing(12);
    toolRow_->addWidget(makeSearchField(), 1);
    // Takes up the width left over once the search field has reached its maximum of 350, so the
    // buttons stay at the right edge.
    toolRow_->addStretch(0);
    toolRow_->addWidget(makeViewSwitch());
    toolRow_->addWidget(makeDisplayMenu());
    divider_ = new Divider(Qt::Vertical, this);
    divider_->setFixedHeight(19);
    toolRow_->addWidget(divider_);
    inspector_ = new IconButton(TrovellaIcon::inspector, 20, QSize(25, 32), this);
    inspector_->setToolTip(QStringLiteral("Show or hide the inspector"));
    // The function reads the binding and the library when it is called, so a change shows after a
    // repaint, which refresh asks for. With an empty library the icon stays muted even if the
    // inspector is switched on.
    inspector_->color = [this](const IconButton &button) {
        const Look look = Look::of(&button);
        return bindings_.showInspector.get() && !library_.items().isEmpty()
                   ? look.accentColor()
                   : look.resolve(LibraryPalette::muted);
    };
    connect(inspector_, &QAbstractButton::clicked, this,
            [this] { bindings_.showInspector.set(!bindings_.showInspector.get()); });
    toolRow_->addWidget(inspector_);
    column->addLayout(toolRow_);

    connect(&library_, &LibraryStore::itemsChanged, this, &LibraryHeader::refresh);
    connect(&library_, &LibraryStore::filterChanged, this, &LibraryHeader::updateTitle);
    connect(&library_, &LibraryStore::searchTextChanged, this, [this] {
        // While the user types, the field already holds this text. Setting it again would move the
        // cursor to the end, so typing in the middle of a word would break. setText does not emit
        // textEdited, so nothing goes back to the library from here.
        if (search_->text() != library_.searchText())
            search_->setText(library_.searchText());
        updateSearchTrailer();
    });
    connect(&settings_, &CaptureSettings::snipShortcutChanged, this, &LibraryHeader::updateSnipButton);

    // The tooltip has its own update because refresh does not cover it.
    updateSnipButton();
    refresh();
}

QWidget *LibraryHeader::makeCaptureActions()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    snip_ = new LibraryButton(QStringLiteral("Take Snip"), TrovellaIcon::cornersOut, 17,
                              LibraryButtonStyle(true, false), box);
    snip_->setAccessibleName(QStringLiteral("Take Snip"));
    connect(snip_, &QAbstractButton::clicked, this, [] { AppCommands::takeSnip(); });
    row->addWidget(snip_);

    auto *more = new IconButton(TrovellaIcon::plus, 20, QSize(35, 35), box);
    more->setAccessibleName(QStringLiteral("More ways to save"));
    more->setToolTip(QStringLiteral("Save the clipboard or import images"));
    // The half-unit inset keeps the outline, 1 wide, inside the button's bounds.
    more->background = [](QPainter &painter, const IconButton &button) {
        const Look look = Look::of(&button);
        painter.setBrush(look.resolve(LibraryPalette::surface));
        painter.setPen(QPen(look.resolve(LibraryPalette::line), 1));
        painter.drawRoundedRect(QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    };
    auto *menu = new QMenu(more);
    QAction *save = menu->addAction(QStringLiteral("Save Clipboard"));
    QAction *import = menu->addAction(QStringLiteral("Import Images…"));
    // The icons are made anew before the menu opens, because the text colour or the pixel ratio
    // may have changed since the last time.
    connect(menu, &QMenu::aboutToShow, this, [this, save, import] {
        save->setIcon(menuIcon(TrovellaIcon::clipboard, this));
        import->setIcon(menuIcon(TrovellaIcon::images, this));
    });
    connect(save, &QAction::triggered, this, [this] { library_.saveClipboard(); });
    connect(import, &QAction::triggered, this, [this] { library_.showImportPanel(); });
    // Opens the menu at the button's left edge, 4 below it: the button is 35 high, so the menu
    // starts at 39 in its coordinates. popup returns at once and does not block.
    connect(more, &QAbstractButton::clicked, this,
            [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height() + 4))); });
    row->addWidget(more);
    return box;
}

QWidget *LibraryHeader::makeSearchField()
{
    auto *box = new SearchBox(this);
    searchBox_ = box;
    box->setFixedHeight(34);
    box->setMaximumWidth(350);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(box);
    // The icon is painted by the box: 10 padding, 17 icon, 7 spacing.
    row->setContentsMargins(34, 0, 10, 0);
    row->setSpacing(7);

    search_ = new QLineEdit(box);
    // From here on the box can draw the focus stroke and pass clicks to the line edit.
    box->edit = search_;
    search_->setFrame(false);
    // The box shows focus with its own stroke, so the native focus ring on macOS would be a second
    // one.
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A palette rather than a style sheet: a styled widget keeps the
    // palette it had when the appearance changes.
    AdaptivePalette::bind(search_, {{QPalette::Base, std::nullopt}, {QPalette::PlaceholderText, LibraryPalette::muted}});
    search_->setFont(TrovellaFont::system(13));
    search_->setPlaceholderText(QStringLiteral("Search library"));
    search_->setAccessibleName(QStringLiteral("Search"));
    // Sends the line edit's events through eventFilter, which handles focus changes and Escape.
    search_->installEventFilter(this);
    // textEdited is emitted for the user's edits and not for setText. Text copied from the library
    // into the field is therefore not sent back.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) {
        library_.setSearchText(text);
    });
    row->addWidget(search_, 1);

    clear_ = new IconButton(QStringLiteral("xmark.circle.fill"), 14, QSize(18, 18), box);
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->color = [](const IconButton &button) { return Look::of(&button).secondary(); };
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // The field is not emptied here; the searchTextChanged handler copies the library's empty
        // text into it.
        library_.setSearchText(QString());
        search_->setFocus(Qt::OtherFocusReason);
        // Runs after the focus change because the visibility of the shortcut hint depends on it.
        updateSearchTrailer();
    });
    row->addWidget(clear_);

    // The find shortcut; Ctrl+F here, where the app's menus use Ctrl.
    findHint_ = new KeyHint(QStringLiteral("Ctrl+F"), box, true);
    row->addWidget(findHint_);
    return box;
}

QWidget *LibraryHeader::makeViewSwitch()
{
    auto *box = new PaletteBackground(LibraryPalette::inset, this, 10);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);

    // Builds one button of the switch. The mode is captured by value because the handlers live on
    // after this function returns.
    auto make = [this, box, row](const QString &mode, TrovellaIcon icon, const QString &title) {
        auto *button = new IconButton(icon, 17, QSize(32, 28), box);
        button->setToolTip(title);
        button->setAccessibleName(title);
        // Asks the binding whenever the button is painted, so no button stores whether it is
        // selected.
        auto selected = [this, mode] { return bindings_.viewMode.get() == mode; };
        button->color = [selected](const IconButton &b) {
            const Look look = Look::of(&b);
            return selected() ? look.primary() : look.resolve(LibraryPalette::muted);
        };
        button->background = [selected](QPainter &painter, const IconButton &b) {
            if (!selected())
                return;
            const Look look = Look::of(&b);
            // The pill gives up one unit at the bottom to leave room for its shadow. In a button
            // 28 high it ends at 27 and the shadow, moved down by one, at 28.
            const QRectF box = QRectF(b.rect()).adjusted(0, 0, 0, -1);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 31));
            painter.drawRoundedRect(box.translated(0, 1), 7, 7);
            painter.setBrush(look.resolve(LibraryPalette::surface));
            painter.drawRoundedRect(box, 7, 7);
        };
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            bindings_.viewMode.set(mode);
            // Repaints both buttons, since the one that was selected before has to lose its pill
            // as well.
            refresh();
        });
        row->addWidget(button);
        return button;
    };
    gridButton_ = make(QStringLiteral("grid"), TrovellaIcon::squaresFour, QStringLiteral("Grid view"));
    listButton_ = make(QStringLiteral("list"), TrovellaIcon::listBullets, QStringLiteral("List view"));
    return box;
}

QWidget *LibraryHeader::makeDisplayMenu()
{
    auto *button = new IconButton(QStringLiteral("slider.horizontal.3"), 15, QSize(24, 30), this);
    button->setToolTip(QStringLiteral("View options"));
    button->setAccessibleName(QStringLiteral("View options"));
    displayMenu_ = new QMenu(button);
    connect(displayMenu_, &QMenu::aboutToShow, this, [this] {
        // The menu is rebuilt at each opening, so the checks and the enabled states follow the
        // current settings and view mode. clear also deletes the actions the menu owns.
        displayMenu_->clear();
        // The last showing's size group goes with its actions.
        qDeleteAll(displayMenu_->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
        const bool list = bindings_.viewMode.get() == QLatin1String("list");
        displayMenu_->addSection(QStringLiteral("Card size"));
        // An action group is exclusive by default, so one size is checked at a time.
        auto *sizes = new QActionGroup(displayMenu_);
        for (CardSize size : allCardSizes) {
            QString label = rawValue(size);
            // Turns a raw value such as "wide" into "Wide". The raw value must not be empty, as
            // its first character is accessed directly.
            label[0] = label[0].toUpper();
            QAction *action = displayMenu_->addAction(label);
            action->setCheckable(true);
            action->setChecked(settings_.cardSize() == size);
            // Card size and cropping are greyed out in list view.
            action->setEnabled(!list);
            sizes->addAction(action);
            connect(action, &QAction::triggered, this, [this, size] { settings_.setCardSize(size); });
        }
        displayMenu_->addSeparator();
        QAction *crop = displayMenu_->addAction(QStringLiteral("Crop images to fill cards"));
        crop->setCheckable(true);
        // The state is set before toggled is connected, so opening the menu does not write to the
        // settings. The counts entry below keeps the same order.
        crop->setChecked(settings_.cropThumbnails());
        crop->setEnabled(!list);
        connect(crop, &QAction::toggled, this, [this](bool on) { settings_.setCropThumbnails(on); });
        QAction *counts = displayMenu_->addAction(QStringLiteral("Show counts in sidebar"));
        counts->setCheckable(true);
        counts->setChecked(settings_.showSidebarCounts());
        connect(counts, &QAction::toggled, this, [this](bool on) { settings_.setShowSidebarCounts(on); });
    });
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        displayMenu_->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
    });
    return button;
}

// The subtitle has no label of its own; it serves as the tooltip and the accessible name of the
// count badge.
void LibraryHeader::setSubtitle(const QString &subtitle)
{
    subtitle_ = subtitle;
    badge_->setToolTip(subtitle);
    badge_->setAccessibleName(subtitle);
}

QString LibraryHeader::shownTitle() const
{
    return title_->shownText();
}

QString LibraryHeader::badgeText() const
{
    return badge_->text();
}

bool LibraryHeader::sidebarToggleShown() const
{
    // Asks for the explicit hidden flag. isVisible() would also be false while the window itself
    // is not on screen.
    return !sidebarToggle_->isHidden();
}

void LibraryHeader::focusSearch()
{
    // For the shortcut reason a QLineEdit selects the text it holds, so typing replaces the
    // previous search.
    search_->setFocus(Qt::ShortcutFocusReason);
}

// Brings the controls in line with the bindings and the library. It can be called at any time
// after construction and does not change the library.
void LibraryHeader::refresh()
{
    // The button is needed here only while the sidebar is out of view.
    sidebarToggle_->setVisible(bindings_.columns.get() == ColumnVisibility::detailOnly);
    updateTitle();
    // Counts the items loaded so far; the plus says that there are more. In US English, 1234
    // loaded items with more to come read "1,234+".
    QString count = formatted(library_.items().size());
    if (library_.hasMoreItems())
        count += QLatin1Char('+');
    badge_->setText(count);
    const bool empty = library_.items().isEmpty();
    inspector_->setEnabled(!empty);
    inspector_->setAccessibleName(bindings_.showInspector.get() ? QStringLiteral("Hide inspector")
                                                                : QStringLiteral("Show inspector"));
    // Their colours and backgrounds are worked out while painting, so a changed binding shows only
    // after a repaint.
    for (IconButton *button : {gridButton_, listButton_, inspector_})
        button->update();
    if (search_->text() != library_.searchText())
        search_->setText(library_.searchText());
    updateSearchTrailer();
}

void LibraryHeader::updateTitle()
{
    title_->setText(title(library_.filter()));
}

// Decides what stands at the right end of the search field. The clear button needs text and the
// hint needs its absence, so the two are not shown together. The hint also gives way when the
// field has focus or the header is compact.
void LibraryHeader::updateSearchTrailer()
{
    const bool hasText = !library_.searchText().isEmpty();
    clear_->setVisible(hasText);
    findHint_->setVisible(!hasText && !search_->hasFocus() && !compact_);
    // The box draws the focus stroke for its child, and a focus change in the child does not
    // repaint the parent by itself.
    searchBox_->update();
}

void LibraryHeader::updateSnipButton()
{
    snip_->setToolTip(QStringLiteral("Take a snip (%1)").arg(settings_.snipShortcut().display()));
}

void LibraryHeader::setCompact(bool compact)
{
    // This runs on every resize, so it leaves early unless the layout really switches.
    if (compact == compact_)
        return;
    compact_ = compact;
    toolRow_->setSpacing(compact ? 6 : 12);
    search_->setPlaceholderText(compact ? QStringLiteral("Search") : QStringLiteral("Search library"));
    // Narrowing both buttons from 32 to 27 saves 10 in total; the height stays the same.
    for (IconButton *button : {gridButton_, listButton_})
        button->setFrame(compact ? QSize(27, 28) : QSize(32, 28));
    divider_->setVisible(!compact);
    // The button shrinks to its icon. Its accessible name, set when it was made, still says what
    // it does.
    snip_->setText(compact ? QString() : QStringLiteral("Take Snip"));
    snip_->updateGeometry();
    // compact_ is already updated at this point, and the shortcut hint depends on it.
    updateSearchTrailer();
}

void LibraryHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setCompact(isCompact(width()));
}

bool LibraryHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == search_) {
        // Qt has already moved the focus when these events arrive, so hasFocus() gives the new
        // state. The events then go on to the line edit as usual.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            updateSearchTrailer();
        } else if (event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape works in two steps: with "cat" in the field, the first press clears the
            // search and the second gives up the focus. Returning true keeps the key from the line
            // edit and its parents.
            if (!library_.searchText().isEmpty())
                library_.setSearchText(QString());
            else
                search_->clearFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
