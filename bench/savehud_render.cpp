// Not a benchmark and not a check: renders the saved-snip card in both
// appearances for a person to look at.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/savehud_render FOLDER
//
// writes FOLDER/hud-light.png and FOLDER/hud-dark.png.

#include "Appearance.h"
#include "SaveHUD.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: savehud_render FOLDER\n");
        return 2;
    }
    // The card's thumbnail looks into a library: an empty one of its own.
    QTemporaryDir home;
    qputenv("TROVELLA_HOME", home.path().toUtf8());
    Item item;
    item.id = QStringLiteral("k222222222");
    item.kind = ItemKind::image;
    item.method = CaptureMethod::snip;
    item.title = QStringLiteral("Snip");
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        HUDView view(item, [] {});
        Appearance::setWidgetScheme(&view, scheme);
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(scheme == ColorScheme::dark ? QColor(0x404040) : QColor(0xA0A0A0));
        view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const QString path = folder.filePath(scheme == ColorScheme::dark ? "hud-dark.png" : "hud-light.png");
        if (!image.save(path)) {
            std::fprintf(stderr, "savehud_render: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
