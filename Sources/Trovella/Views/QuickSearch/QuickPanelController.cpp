/*
 * Drives one reusable search panel: the first show builds it, and each show gives it a new view
 * and a cleared query. Keys reach handleKey through the panel's key handler; Return acts on the
 * model's current item at once, or waits in pending_ until runPending sees the search finished.
 * Copying and opening both end in hide, and the panel's hidden signal then settles whether focus
 * is given back or forgotten. Flags, compositing and content must be set before the native window
 * is asked for, because the focus calls need that window.
 */
#include "QuickPanelController.h"

#include "AppServices.h"
#include "CompositorWatch.h"
#include "FocusHandoff.h"
#include "LibraryStore.h"
#include "NullCompositorWatch.h"
#include "QuickPanel.h"
#include "QuickSearchModel.h"
#include "QuickSearchView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <utility>

// A null focus or compositor is replaced here, so the other methods use both without a null check.
QuickPanelController::QuickPanelController(LibraryStore &library, QuickSearchModel &model,
                                           std::unique_ptr<FocusHandoff> focus,
                                           std::unique_ptr<CompositorWatch> compositor, QObject *parent)
    : QObject(parent), library_(library), model_(model),
      focus_(focus ? std::move(focus) : FocusHandoff::createDefault()),
      compositor_(compositor ? std::move(compositor) : std::make_unique<NullCompositorWatch>())
{
    connect(&model_, &QuickSearchModel::resultsChanged, this, &QuickPanelController::runPending);
}

QuickPanelController::~QuickPanelController()
{
    // The panel has no parent widget to delete it. The pointer may be null if show was never
    // called, which delete accepts.
    delete panel_;
}

bool QuickPanelController::isVisible() const
{
    return panel_ && panel_->isVisible();
}

QRectF QuickPanelController::frameFor(const QRectF &available)
{
    const qreal width = QuickPanel::panelWidth, height = QuickPanel::panelHeight;
    // On an area 1920 by 1040 at the origin, x is 960 - 365 = 595 and y is 395.2 - 225 = 170.2,
    // which show rounds to 170.
    return QRectF(available.center().x() - width / 2, available.top() + 0.38 * available.height() - height / 2,
                  width, height);
}

QuickPanel *QuickPanelController::makePanel()
{
    auto *panel = new QuickPanel;
    // The panel's callbacks check this guarded pointer, so a key or focus query arriving after the
    // controller is gone counts as unhandled.
    QPointer<QuickPanelController> self(this);
    panel->keyHandler = [self](QKeyEvent *event) { return self && self->handleKey(event); };
    panel->hasInputFocus = [self, panel] { return self && self->focus_->hasInputFocus(panel->windowHandle()); };
    connect(compositor_.get(), &CompositorWatch::activeChanged, panel, &QuickPanel::setCompositing);
    connect(panel, &QuickPanel::hidden, this, [this](bool resigned) {
        // A Return still waiting for results dies with the hide and cannot act on a later show.
        pending_ = Pending::none;
        // A click elsewhere chose where focus goes, and so does showing the
        // library; every other hide returns it.
        if (resigned || showingLibrary_)
            focus_->forget();
        else
            focus_->giveBack();
    });
    return panel;
}

void QuickPanelController::show(bool pinned)
{
    if (!panel_)
        panel_ = makePanel();
    QuickPanel *panel = panel_;
    // Changing this flag hides a panel that is already shown, so it comes before the steps that
    // prepare and show the window.
    panel->setClosesOnResignKey(!pinned);
    pending_ = Pending::none;
    panel->setCompositing(compositor_->isActive());
    model_.setQuery(QString());

    QPointer<QuickPanelController> self(this);
    panel->setContent(new QuickSearchView(
        model_, [self](const Item &item) { if (self) self->copy(item); },
        [self](const Item &item) { if (self) self->open(item); }));

    // There is no screen when the pointer lies in a gap between monitors; the primary one is used
    // then.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRectF frame = frameFor(QRectF(screen->availableGeometry()));
        panel->move(qRound(frame.x()), qRound(frame.y()));
    }

    // Its window exists from here on (new flags or compositing may have remade it).
    panel->winId();
    focus_->keepOffTaskbar(panel->windowHandle());
    if (pinned) {
        panel->show();
        panel->raise();
        return;
    }
    // Must come before the panel is shown and takes focus. A pinned panel has returned above, as
    // it takes none.
    focus_->rememberActive(panel->windowHandle());
    panel->show();
    panel->raise();
    focus_->takeFocus(panel->windowHandle());
    // After show has returned, with the panel focused and the new content in place.
    QTimer::singleShot(0, &model_, [self] {
        // The timer's context is the model, so the call is dropped if the model goes first; self
        // covers the controller.
        if (self)
            self->model_.requestFocus();
    });
}

void QuickPanelController::toggle()
{
    if (isVisible())
        hide();
    else
        show(false);
}

void QuickPanelController::hide()
{
    if (panel_)
        panel_->hide();
}

// Keys reported as handled never reach the search field; the rest, such as letters, go on to it.
// Return is consumed even when there is no item to act on.
bool QuickPanelController::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Ctrl stands where other desktops put Command; other modifiers do not matter.
        const bool show = event->modifiers().testFlag(Qt::ControlModifier);
        if (model_.isSearching()) {
            // The rows shown belong to an older query: act on the newest one's.
            pending_ = show ? Pending::open : Pending::copy;
            return true;
        }
        const auto current = model_.current();
        if (!current)
            return true;
        if (show)
            open(*current);
        else
            copy(*current);
        return true;
    }
    case Qt::Key_Escape: hide(); return true;
    case Qt::Key_Down: model_.move(1); return true;
    case Qt::Key_Up: model_.move(-1); return true;
    default: return false;
    }
}

void QuickPanelController::runPending()
{
    if (pending_ == Pending::none || model_.isSearching())
        return;
    // Cleared before acting, so a further results signal cannot run the same request twice. With
    // no current item the request is dropped.
    const Pending pending = std::exchange(pending_, Pending::none);
    const auto current = model_.current();
    if (!current || !isVisible())
        return;
    if (pending == Pending::open)
        open(*current);
    else
        copy(*current);
}

void QuickPanelController::copy(const Item &item)
{
    library_.copy(item);
    hide();
}

void QuickPanelController::open(const Item &item)
{
    // The hide below emits hidden synchronously, and its handler reads this flag to forget the old
    // window instead of giving focus back over the library.
    showingLibrary_ = true;
    hide();
    showingLibrary_ = false;
    AppServices::shared().showLibrary();
    library_.reveal(item.id);
}
