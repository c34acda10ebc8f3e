/*
 * Keeps one library window at a time in a file-level pointer and gives it its menus, size and
 * place. The constructor installs the view, then the menus, then a default size, and finally lets
 * placeFirst() replace that size with the saved geometry or a centred one. The geometry is written
 * on close and on quit under one key, which the next window's constructor reads. Showing the
 * window also points the shared openLibraryWindow hook at open(), so the library can be asked for
 * again after this window is destroyed.
 */
#include "LibraryWindow.h"

#include "AppCommands.h"
#include "AppServices.h"
#include "LibraryStore.h"
#include "LibraryView.h"
#include "TrovellaTheme.h"

#include "TrovellaDefaults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenuBar>
#include <QScreen>

namespace {
// Clears itself when the window is destroyed, which is how open() knows to build a new one. Only
// open() sets it, so a window constructed directly is not found by current().
QPointer<LibraryWindow> openWindow;

const QString geometryKey = QStringLiteral("libraryWindowGeometry");
// Room for a window manager's title bar and borders, unknown before the
// first show.
constexpr int decoration = 40;

QScreen *screenUnderPointer()
{
    // Null when the pointer is on no screen. The primary screen can be null as well, so the caller
    // has to check the result.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}
} // namespace

LibraryWindow::LibraryWindow(LibraryStore &library, CaptureSettings &settings, QWidget *parent)
    : QMainWindow(parent), library_(library), settings_(settings)
{
    setObjectName(QStringLiteral("library"));
    setWindowTitle(QStringLiteral("Trovella"));
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new LibraryView(library, settings, this);
    view_->setMinimumSize(minimumContentSize);
    setCentralWidget(view_);
    TrovellaTheme::apply(settings, this);
    // Comes before the sizing calls: both read the menu bar's size hint, which depends on the
    // menus in it.
    buildMenus();
    setContentSize(defaultContentSize);
    placeFirst();
    // Quitting with the window open keeps its place too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LibraryWindow::saveGeometry);
}

QSize LibraryWindow::minimumContentSizeFor(const QRect &available, int bar)
{
    // At a scale factor of 2 a 1366×768 screen is 683×384: the usual least
    // size would not fit on it.
    const QSize room(available.width(), available.height() - bar - decoration);
    // With a 24-pixel bar on a 683×384 area, room is 683×320, so the minimum drops from 780×480 to
    // 683×320. The 1×1 floor keeps the result positive when the area is smaller than the bar and
    // decoration.
    return minimumContentSize.boundedTo(room.expandedTo(QSize(1, 1)));
}

QRect LibraryWindow::firstGeometry(const QRect &available, int bar)
{
    const QSize room(available.width(), available.height() - decoration);
    // For a 1366×768 area at the origin and a 24-pixel bar, content is 1160×704 and the frame
    // 1160×728. Centred, its top is at 20, which is also the least top allowed below.
    const QSize content = defaultContentSize.boundedTo(room - QSize(0, bar))
                              .expandedTo(minimumContentSizeFor(available, bar));
    QRect frame(QPoint(0, 0), QSize(content.width(), content.height() + bar));
    frame.moveCenter(available.center());
    // The title bar goes above the content: keep it on the screen.
    frame.moveTop(qMax(frame.top(), available.top() + decoration / 2));
    return frame;
}

void LibraryWindow::placeFirst()
{
    // A native menu bar lies outside the window and takes none of its height.
    const int bar = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    QScreen *screen = screenUnderPointer();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!available.isEmpty())
        view_->setMinimumSize(minimumContentSizeFor(available, bar));
    // Read after the minimum size is lowered, so that a small screen's limit already holds when
    // the geometry is restored. With nothing saved, or data Qt rejects, the window gets its first
    // geometry instead.
    const std::optional<QByteArray> saved = TrovellaDefaults::data(TrovellaDefaults::store(), geometryKey);
    // Qt moves a saved place that is off every screen back onto one.
    if (saved && restoreGeometry(*saved))
        return;
    if (!available.isEmpty())
        setGeometry(firstGeometry(available, bar));
}

void LibraryWindow::saveGeometry()
{
    // The qualified name reaches Qt's function, which this class's method of the same name hides.
    TrovellaDefaults::write(TrovellaDefaults::store(), geometryKey, QMainWindow::saveGeometry());
}

void LibraryWindow::closeEvent(QCloseEvent *event)
{
    saveGeometry();
    QMainWindow::closeEvent(event);
}

LibraryWindow *LibraryWindow::current()
{
    return openWindow.data();
}

LibraryWindow *LibraryWindow::open(LibraryStore &library, CaptureSettings &settings)
{
    // The arguments matter only for a new window; an open one keeps the store and settings it was
    // built with.
    if (!openWindow)
        openWindow = new LibraryWindow(library, settings);
    LibraryWindow *window = openWindow.data();
    // show() alone would leave a minimized window minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void LibraryWindow::setContentSize(QSize size)
{
    // QMainWindow lays its menu bar out inside its own height, so the bar is added to the content
    // height: 740 with a 24-pixel bar gives 764.
    const int bar = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    resize(size.width(), size.height() + bar);
}

void LibraryWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A closed window is replaced by a new one the next time the library is asked for.
    LibraryStore *library = &library_;
    CaptureSettings *settings = &settings_;
    // Captures the store and settings but not the window, because the hook is kept after the
    // window is deleted. Both objects must therefore outlive the hook.
    AppServices::shared().openLibraryWindow = [library, settings] { LibraryWindow::open(*library, *settings); };
}

void LibraryWindow::buildMenus()
{
    // The menus carry the shortcut in the key sequence; Ctrl stands where
    // the command key would.
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Take Snip"), QKeySequence(Qt::CTRL | Qt::Key_1), this,
                    [] { AppCommands::takeSnip(); });
    file->addAction(QStringLiteral("Save Clipboard to Library"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                    this, [this] { library_.saveClipboard(); });
    file->addAction(QStringLiteral("Import Images…"), QKeySequence(Qt::CTRL | Qt::Key_O), this, [this] {
        AppServices::shared().showLibrary();
        library_.showImportPanel();
    });
    file->addSeparator();
    file->addAction(QStringLiteral("Quick Search…"), QKeySequence(Qt::CTRL | Qt::Key_K), this,
                    [] { AppCommands::toggleQuickSearch(); });
    file->addSeparator();
    QAction *settingsAction = file->addAction(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                                              this, [] {
                                                  // Calling an empty std::function throws, so the hook
                                                  // is tested first.
                                                  if (AppServices::shared().openSettingsWindow)
                                                      AppServices::shared().openSettingsWindow();
                                              });
    // The role lets Qt move the entry to the application menu on platforms that have one.
    settingsAction->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    // The window goes; the app stays in the tray, as with the close button.
    file->addAction(QStringLiteral("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W), this, &QWidget::close);
    QAction *quit = file->addAction(QStringLiteral("Quit Trovella"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                                    [] { AppCommands::quit(); });
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Find in Library"), QKeySequence(Qt::CTRL | Qt::Key_F), this,
                    [this] { view_->findInLibrary(); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Show Welcome…"), this, [this] {
        AppServices::shared().showLibrary();
        library_.setShowWelcome(true);
    });
}
