#include "SettingsView.h"

#include "AgentSettingsTab.h"
#include "AppServices.h"
#include "AppearanceSettingsTab.h"
#include "CaptureSettings.h"
#include "CaptureSettingsTab.h"
#include "ConnectorSettingsTab.h"
#include "DebugSnapshot.h"
#include "HotKeyCenter.h"
#include "Divider.h"
#include "IconLabel.h"
#include "LibraryPalette.h"
#include "LibraryStore.h"
#include "PaletteBackground.h"
#include "SettingsHeading.h"
#include "SettingsTabButton.h"
#include "ShortcutSettingsTab.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Turns null by itself when the window is destroyed, which is how open() knows to build a new one.
QPointer<SettingsView> openView;

// "Show Welcome…": a muted icon and title; the whole row is the button.
class WelcomeButton : public QAbstractButton {
public:
    explicit WelcomeButton(QWidget *parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Show Welcome…"));
        setAccessibleName(text());
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        label_ = new IconLabel(text(), TrovellaIcon::question, 16, this);
        label_->setFont(TrovellaFont::system(TrovellaFont::callout, QFont::Medium));
        // The label lies over the button, so it has to let presses through for the row to receive
        // them.
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->addWidget(label_, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor ink = Look::of(this).resolve(LibraryPalette::muted);
        if (isDown())
            ink = ink.darker(120);
        QPalette p = label_->palette();
        // setPalette schedules another repaint of the label, and with it of the button behind.
        // Setting it only when the colour differs keeps painting from triggering itself without
        // end.
        if (p.color(QPalette::WindowText) != ink) {
            p.setColor(QPalette::WindowText, ink);
            label_->setPalette(p);
        }
    }
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    IconLabel *label_;
};

// Stands in for a page whose objects are absent. It shows the tab's title from the table, or the
// id itself when no row matches, and its object name tells it apart from a real page.
QWidget *placeholderPage(const QString &tab, QWidget *parent)
{
    QString title = tab;
    for (const SettingsView::Tab &row : SettingsView::tabs())
        if (row.id == tab)
            title = row.title;
    auto *page = new SettingsHeading(title, QString(), parent);
    page->setObjectName(QStringLiteral("placeholder"));
    return page;
}

} // namespace

// One Tab stop that takes the arrow keys and steps through the tabs. Its
// focus lands on the selected tab's button (its focus proxy and the one
// button in the Tab chain), so the ring is drawn around that button; the
// button passes the arrows on to here.
class SettingsView::Sidebar : public PaletteBackground {
public:
    explicit Sidebar(SettingsView *view) : PaletteBackground(LibraryPalette::sidebar, view), view_(view)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Settings sections"));
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        int step = 0;
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Down:
        case Qt::Key_Right: step = 1; break;
        default: break;
        }
        if (step != 0 && event->modifiers() == Qt::NoModifier && view_->move(step, Qt::ShortcutFocusReason)) {
            event->accept();
            return;
        }
        event->ignore();
    }

private:
    SettingsView *view_;
};

SettingsView::PageFactory SettingsView::connectorsPage = [](const SettingsEnvironment &env, QWidget *parent) {
    if (!env.connectors)
        return placeholderPage(QStringLiteral("connectors"), parent);
    // The lambda's return type is deduced, and all its returns must agree, so the new page is cast
    // to the QWidget pointer that placeholderPage gives.
    return static_cast<QWidget *>(new ConnectorSettingsTab(
        *env.connectors, env.workspace ? *env.workspace : Workspace::desktop(), {}, parent));
};
SettingsView::PageFactory SettingsView::agentsPage = [](const SettingsEnvironment &env, QWidget *parent) {
    if (!env.agents)
        return placeholderPage(QStringLiteral("agents"), parent);
    return static_cast<QWidget *>(new AgentSettingsTab(*env.agents, parent));
};

// The order of the rows is both the order in the sidebar and the order the arrow keys follow. An
// id changed here must also change in makePage and the other places that compare it as text.
const std::array<SettingsView::Tab, 5> &SettingsView::tabs()
{
    static const std::array<Tab, 5> table{{
        {QStringLiteral("capture"), QStringLiteral("Capture"), TrovellaIcon::archiveTray},
        {QStringLiteral("appearance"), QStringLiteral("Appearance"), TrovellaIcon::sun},
        {QStringLiteral("shortcuts"), QStringLiteral("Shortcuts"), TrovellaIcon::keyboard},
        {QStringLiteral("connectors"), QStringLiteral("Connectors"), TrovellaIcon::plugsConnected},
        {QStringLiteral("agents"), QStringLiteral("Agents"), TrovellaIcon::sparkle},
    }};
    return table;
}

// The order of the tests matters. Connectors comes before the settings check because its page does
// not need them, so it opens even when env.settings is null. Every tab tested after that check,
// agents included, gets a placeholder in that case. The page is created as a child of parent,
// which deletes it.
QWidget *SettingsView::makePage(const QString &tab, const SettingsEnvironment &env, QWidget *parent)
{
    if (tab == QLatin1String("connectors") && connectorsPage)
        return connectorsPage(env, parent);
    if (!env.settings)
        return placeholderPage(tab, parent);
    // An environment without a workspace falls back to the desktop's, so the pages can take a
    // reference.
    Workspace &workspace = env.workspace ? *env.workspace : Workspace::desktop();
    if (tab == QLatin1String("appearance"))
        return new AppearanceSettingsTab(*env.settings, parent);
    if (tab == QLatin1String("shortcuts"))
        return new ShortcutSettingsTab(*env.settings, env.hotKeys ? *env.hotKeys : HotKeyCenter::shared(), workspace,
                                       parent);
    if (tab == QLatin1String("agents") && agentsPage)
        return agentsPage(env, parent);
    // Serves the capture tab and also any id that no test above matched.
    return new CaptureSettingsTab(*env.settings, workspace, parent);
}

// The value is not checked against tabs(). With an unknown id no button is selected, the arrow
// keys do nothing, and makePage falls through to its last case.
QString SettingsView::initialTab()
{
    const auto &env = DebugSnapshot::environment();
    const auto it = env.constFind(QStringLiteral("TROVELLA_SNAPSHOT_TAB"));
    return it != env.constEnd() ? *it : QStringLiteral("capture");
}

SettingsView::SettingsView(const SettingsEnvironment &env, QWidget *parent)
    : QWidget(parent), env_(env), tab_(initialTab())
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Trovella Settings"));
    setFixedSize(contentWidth, contentHeight);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    sidebar_ = makeSidebar();
    root->addWidget(sidebar_);
    root->addWidget(new Divider(Qt::Vertical, this));
    paneHolder_ = new PaletteBackground(LibraryPalette::canvas, this);
    auto *paneLayout = new QVBoxLayout(paneHolder_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(paneHolder_, 1);

    if (env_.settings)
        TrovellaTheme::apply(*env_.settings, this);
    rebuildPane();
    followSelection(Qt::OtherFocusReason);

    // The keys every tabbed settings window knows; they wrap around.
    const auto bind = [this](const QKeySequence &keys, int step) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step] { cycle(step); });
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    // X11 reports Shift+Tab as Backtab.
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

SettingsView::~SettingsView() = default;

SettingsView *SettingsView::open(const SettingsEnvironment &env)
{
    // env counts only when a window is created; one that is already open keeps the environment it
    // was built with.
    if (!openView) {
        openView = new SettingsView(env);
        // Closing then destroys the window instead of hiding it, which clears openView.
        openView->setAttribute(Qt::WA_DeleteOnClose);
    }
    SettingsView *view = openView.data();
    // A plain show() would leave a minimized window minimized.
    if (view->isMinimized())
        view->showNormal();
    else
        view->show();
    view->raise();
    view->activateWindow();
    return view;
}

// Null while no window made by open() exists.
SettingsView *SettingsView::current()
{
    return openView.data();
}

QWidget *SettingsView::makeSidebar()
{
    auto *bar = new Sidebar(this);
    bar->setFixedWidth(179);
    auto *stack = new QVBoxLayout(bar);
    stack->setContentsMargins(11, 20, 11, 10);
    stack->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(3, 0, 0, 13);
    header->setSpacing(5);
    auto *icon = new QLabel(bar);
    icon->setFixedSize(32, 32);
    // Passing the pixel ratio gets an icon sharp enough for high-density screens while it still
    // takes 32 by 32.
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    icon->setAccessibleName(QString());
    header->addWidget(icon);
    auto *title = new ToneLabel(QStringLiteral("Settings"), Tone::primary,
                                TrovellaFont::system(17, QFont::DemiBold), bar);
    header->addWidget(title);
    header->addStretch(1);
    stack->addLayout(header);

    for (const Tab &row : tabs()) {
        // Sets a divider above this tab, which parts the first three tabs from the last two.
        if (row.id == QLatin1String("connectors")) {
            auto *line = new QHBoxLayout;
            line->setContentsMargins(8, 8, 8, 8);
            line->addWidget(new Divider(Qt::Horizontal, bar));
            stack->addLayout(line);
        }
        auto *button = new SettingsTabButton(row.title, row.icon, row.id == tab_, bar);
        // setTab compares this name with the new id to find the button to select.
        button->setObjectName(row.id);
        const QString id = row.id;
        connect(button, &QAbstractButton::clicked, this, [this, id, bar] {
            setTab(id);
            // The clicked button takes no focus, so it is given to the bar; the arrow keys then
            // work straight after a click.
            bar->setFocus(Qt::MouseFocusReason);
        });
        buttons_ << button;
        stack->addWidget(button);
    }
    stack->addStretch(1);

    auto *welcome = new WelcomeButton(bar);
    connect(welcome, &QAbstractButton::clicked, this, [this] {
        AppServices::shared().showLibrary();
        if (env_.library)
            env_.library->setShowWelcome(true);
    });
    stack->addWidget(welcome);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(8, 0, 8, 0);
    line->addWidget(new Divider(Qt::Horizontal, bar));
    stack->addLayout(line);

    const QString version = QCoreApplication::applicationVersion();
    // Without a version the footer is left out, though the divider above it stays.
    if (!version.isEmpty()) {
        auto *footer = new ToneLabel(QStringLiteral("Trovella ") + version, Tone::muted,
                                     TrovellaFont::system(TrovellaFont::caption), bar);
        footer->setObjectName(QStringLiteral("version"));
        footer->setContentsMargins(10, 10, 10, 10);
        stack->addWidget(footer);
    }
    return bar;
}

void SettingsView::setTab(const QString &tab)
{
    selectTab(tab, Qt::OtherFocusReason);
}

void SettingsView::selectTab(const QString &tab, Qt::FocusReason reason)
{
    // The page is rebuilt only for another tab: the same one keeps its scroll
    // position and its own state.
    if (tab == tab_)
        return;
    tab_ = tab;
    for (SettingsTabButton *button : std::as_const(buttons_))
        button->setSelected(button->objectName() == tab_);
    rebuildPane();
    followSelection(reason);
}

void SettingsView::followSelection(Qt::FocusReason reason)
{
    SettingsTabButton *selected = nullptr;
    for (SettingsTabButton *button : std::as_const(buttons_))
        if (button->selected())
            selected = button;
    const bool focused = sidebar_->hasFocus();
    // The selected button is the sidebar's one Tab stop.
    for (SettingsTabButton *button : std::as_const(buttons_))
        button->setFocusPolicy(button == selected ? Qt::TabFocus : Qt::NoFocus);
    sidebar_->setFocusProxy(selected);
    if (focused)
        sidebar_->setFocus(reason);
}

void SettingsView::cycle(int step)
{
    const auto &table = tabs();
    const int count = int(table.size());
    for (int i = 0; i < count; ++i) {
        if (table[size_t(i)].id == tab_) {
            selectTab(table[size_t(((i + step) % count + count) % count)].id, Qt::ShortcutFocusReason);
            return;
        }
    }
}

bool SettingsView::move(int step)
{
    return move(step, Qt::OtherFocusReason);
}

bool SettingsView::move(int step, Qt::FocusReason reason)
{
    const auto &table = tabs();
    int index = -1;
    for (int i = 0; i < int(table.size()); ++i) {
        if (table[size_t(i)].id == tab_) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    selectTab(table[size_t(qBound(0, index + step, int(table.size()) - 1))].id, reason);
    return true;
}

void SettingsView::rebuildPane()
{
    // A new scroll view and page each time: back at the top, the page's own state fresh.
    if (pane_) {
        pane_->hide();
        pane_->deleteLater();
    }
    pane_ = new QScrollArea(paneHolder_);
    pane_->setObjectName(QStringLiteral("pane"));
    pane_->setFrameShape(QFrame::NoFrame);
    // Tab goes to the page's controls, not to the scroll view around them.
    pane_->setFocusPolicy(Qt::NoFocus);
    pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pane_->setWidgetResizable(true);
    pane_->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    page_ = makePage(tab_, env_, content);
    column->addWidget(page_);
    column->addStretch(1);
    pane_->setWidget(content);
    paneHolder_->layout()->addWidget(pane_);
    pane_->show();
}
