/*
 * Builds a font from an ordered family list that Qt tries in turn, ending in a generic name, with
 * a style hint to steer the match when none is found.
 */
#include "TrovellaFont.h"

#include <QStringList>

QFont TrovellaFont::system(int pixelSize, QFont::Weight weight, Design design)
{
    QFont font;
    switch (design) {
    case Design::serif:
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
        break;
    case Design::monospaced:
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        break;
    case Design::standard:
    case Design::rounded:
        font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
        break;
    }
    // Pixel sizes keep the font independent of the screen's DPI setting.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
