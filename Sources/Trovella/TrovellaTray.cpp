/*
 * Builds the tray icon and its menu and keeps both in step with the capture settings. Entries act
 * through AppCommands or the service container, and the settings' change signals lead back to
 * refresh(), which recomputes the titles, warning signs, check mark and icon from the current
 * values. The constructor also publishes the window openers in the container, so the services have
 * to be complete before a tray is made.
 */
#include "TrovellaTray.h"

#include "AppCommands.h"
#include "AppServices.h"
#include "AccentColors.h"
#include "Appearance.h"
#include "CaptureSettings.h"
#include "IconSet.h"
#include "SystemColor.h"
#include "LibraryStore.h"
#include "LibraryWindow.h"
#include "TrovellaTheme.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

// Read each time publishOpeners() runs; a value assigned after that takes effect with the next
// call.
std::function<void()> TrovellaTray::settingsOpener;

TrovellaTray::TrovellaTray(AppServices &services, QObject *parent) : QObject(parent), services_(services)
{
    // A QMenu takes a widget as parent and this class is a plain QObject, so the menu has no
    // parent and the destructor deletes it.
    menu_ = new QMenu;
    menu_->setToolTipsVisible(true);
    // The status, snip and quick search entries start without text; refresh() fills them in before
    // the icon is shown.
    status_ = menu_->addAction(QString());
    status_->setEnabled(false);
    menu_->addSeparator();
    snip_ = menu_->addAction(QString(), this, [] { AppCommands::takeSnip(); });
    quick_ = menu_->addAction(QString(), this, [] { AppCommands::showQuickSearch(false); });
    menu_->addAction(QStringLiteral("Save Clipboard to Library"), this, [this] { services_.library->saveClipboard(); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Open Library"), this, [this] { services_.showLibrary(); });
    pause_ = menu_->addAction(QStringLiteral("Pause Clipboard Capture"));
    pause_->setCheckable(true);
    // Listens to triggered, not toggled: setChecked() in refresh() emits toggled but not
    // triggered, so updating the check mark does not write back to the settings.
    connect(pause_, &QAction::triggered, this, [this](bool on) { services_.settings->setPaused(on); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Settings…"), this, [this] {
        // Looked up at the click, so an opener published later is used too.
        if (services_.openSettingsWindow)
            services_.openSettingsWindow();
    });
    menu_->addAction(QStringLiteral("Quit Trovella"), this, [] { AppCommands::quit(); });

    CaptureSettings *settings = services_.settings;
    // One loop can connect these signals because they share a single member-function type; a
    // signal with other parameters would not fit the list.
    for (auto changed : {&CaptureSettings::pausedChanged,
                         &CaptureSettings::clipboardWatchableChanged, &CaptureSettings::captureImagesChanged,
                         &CaptureSettings::captureLinksChanged, &CaptureSettings::captureTextChanged,
                         &CaptureSettings::snipShortcutChanged, &CaptureSettings::quickShortcutChanged,
                         &CaptureSettings::accentChanged, &CaptureSettings::shortcutWarningChanged})
        connect(settings, changed, this, &TrovellaTray::refresh);
    // The warning sign's orange depends on the colour scheme, so a scheme change needs a redraw as
    // well.
    connect(&Appearance::shared(), &Appearance::changed, this, &TrovellaTray::refresh);

    // Made whether or not a tray exists yet: at login the panel's tray often
    // starts after the app, and Qt docks a shown icon once one appears.
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_);
    // Trigger is the plain click, which opens the same menu that the platform shows as the context
    // menu.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
    refresh();
    icon_->show();
    publishOpeners();
}

TrovellaTray::~TrovellaTray()
{
    // The tray icon is a child of this object and is deleted afterwards by QObject; the actions go
    // with the menu.
    delete menu_;
}

void TrovellaTray::publishOpeners()
{
    LibraryStore *library = services_.library;
    CaptureSettings *settings = services_.settings;
    // Captures the two services and not this object, so the opener stays usable after the tray is
    // gone.
    services_.openLibraryWindow = [library, settings] { LibraryWindow::open(*library, *settings); };
    // An empty opener leaves whatever the container already holds.
    if (settingsOpener)
        services_.openSettingsWindow = settingsOpener;
}

bool TrovellaTray::paused() const
{
    return services_.settings->paused();
}

QString TrovellaTray::accessibleLabel() const
{
    return paused() ? QStringLiteral("Trovella, clipboard capture paused") : QStringLiteral("Trovella");
}

QStringList TrovellaTray::titles() const
{
    QStringList titles;
    for (const QAction *action : menu_->actions())
        titles << (action->isSeparator() ? QString() : action->text());
    return titles;
}

QColor TrovellaTray::markColor(AccentChoice accent)
{
    // Panels do not tint their icons and may be light or dark whatever the
    // app's appearance: the accent's light tone reads on both.
    return accentColors(accent).resolve(ColorScheme::light);
}

QIcon TrovellaTray::mark(bool paused, const QColor &color, qreal devicePixelRatio)
{
    // The side in device pixels: a ratio of 1.5 gives 27, and 1.25 gives 22.5, rounded to 23.
    const int side = qRound(18 * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted below.
        QPainter painter(&image);
        QSvgRenderer renderer(QStringLiteral(":/AppIcon/TrovellaMenu.svg"));
        if (renderer.isValid())
            renderer.render(&painter, QRectF(0, 0, side, side));
        else
            QApplication::windowIcon().paint(&painter, QRect(0, 0, side, side));
        // Template image: only the shape counts, drawn in the given colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn multiplies the tint's alpha by the shape's: an edge pixel at 0.5 becomes 0.3
        // while paused. setAlphaF replaces any alpha that the given colour had.
        QColor tint = color;
        tint.setAlphaF(paused ? 0.6 : 1.0);
        painter.fillRect(image.rect(), tint);
    }
    // Set after painting, because the drawing above counts in device pixels; set earlier, the
    // painter would scale those coordinates a second time.
    image.setDevicePixelRatio(devicePixelRatio);
    return QIcon(QPixmap::fromImage(image));
}

QIcon TrovellaTray::warningMark()
{
    // Here the ratio is set before the painter starts, so the drawing uses logical units: at ratio
    // 2 the 16 × 16 sign fills 32 × 32 pixels.
    QPixmap pixmap(QSize(16, 16) * qApp->devicePixelRatio());
    pixmap.setDevicePixelRatio(qApp->devicePixelRatio());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, TrovellaIcon::warning, QRectF(0, 0, 16, 16),
              SystemColor::orange.resolve(Appearance::shared().scheme()));
    return QIcon(pixmap);
}

void TrovellaTray::refresh()
{
    CaptureSettings *settings = services_.settings;
    status_->setText(settings->statusLine());
    // The shortcut is part of the title, after two spaces.
    snip_->setText(QStringLiteral("Take Snip  ") + settings->snipShortcut().display());
    quick_->setText(QStringLiteral("Quick Search  ") + settings->quickShortcut().display());
    // A shortcut the desktop refused carries the warning sign, and the
    // warning as its tooltip.
    for (auto [action, refused] : {std::pair{snip_, settings->snipShortcutRefused()},
                                   std::pair{quick_, settings->quickShortcutRefused()}}) {
        // Both are needed: a refused shortcut without a warning text shows no sign. The empty icon
        // and tooltip below clear a sign left from an earlier refresh.
        const bool warn = refused && !settings->shortcutWarning().isEmpty();
        action->setIcon(warn ? warningMark() : QIcon());
        action->setToolTip(warn ? settings->shortcutWarning() : QString());
    }
    pause_->setChecked(settings->paused());
    TrovellaTheme::applyMenus(settings->accent());
    // The application's ratio is the highest among the screens, so the mark stays sharp on the
    // densest one.
    icon_->setIcon(mark(settings->paused(), markColor(settings->accent()), qApp->devicePixelRatio()));
    icon_->setToolTip(accessibleLabel());
}
