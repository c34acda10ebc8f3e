#include "LibraryWindow.h"

#include "AppCommands.h"
#include "AppServices.h"
#include "LibraryStore.h"
#include "LibraryView.h"
#include "TrovellaTheme.h"

#include <QApplication>
#include <QMenuBar>

namespace {
QPointer<LibraryWindow> openWindow;
}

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
    buildMenus();
    setContentSize(defaultContentSize);
}

LibraryWindow *LibraryWindow::current()
{
    return openWindow.data();
}

LibraryWindow *LibraryWindow::open(LibraryStore &library, CaptureSettings &settings)
{
    if (!openWindow)
        openWindow = new LibraryWindow(library, settings);
    LibraryWindow *window = openWindow.data();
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
    const int bar = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    resize(size.width(), size.height() + bar);
}

void LibraryWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A closed window is replaced by a new one the next time the library is asked for.
    LibraryStore *library = &library_;
    CaptureSettings *settings = &settings_;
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
                                                  if (AppServices::shared().openSettingsWindow)
                                                      AppServices::shared().openSettingsWindow();
                                              });
    settingsAction->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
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
