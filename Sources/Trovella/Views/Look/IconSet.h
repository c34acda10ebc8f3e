#pragma once

#include "TrovellaIcon.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

// The icon as a template image `size` × `size` (times the device pixel
// ratio), tinted with `tint`. A missing icon gives a transparent image.
QImage iconImage(TrovellaIcon icon, int size, const QColor &tint, qreal devicePixelRatio = 1.0);
// Draws the icon tinted into `rect`; a missing icon draws nothing.
void paintIcon(QPainter &painter, TrovellaIcon icon, const QRectF &rect, const QColor &tint);

// A folder of SVG icons, loaded once; files are looked up by name. Drawing
// is for the UI thread.
// The app's set is the "Icons" folder of its resources; tests build their own.
class IconSet {
public:
    // Loads `names` (file names without ".svg") from `folder`; unreadable ones are skipped.
    IconSet(const QString &folder, const QStringList &names);
    ~IconSet();
    IconSet(const IconSet &) = delete;
    IconSet &operator=(const IconSet &) = delete;

    bool contains(const QString &name) const { return renderers_.contains(name); }
    QImage image(const QString &name, int size, const QColor &tint, qreal devicePixelRatio = 1.0) const;
    void paint(const QString &name, QPainter &painter, const QRectF &rect, const QColor &tint) const;

    // The app's icons: every TrovellaIcon and every SystemSymbol, from ":/Icons",
    // loaded once on first use.
    static const IconSet &app();

private:
    QImage mask(const QString &name, QSize pixels) const;

    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers_;
    // Rendered coverage by name and pixel size; painting happens on the UI thread only.
    mutable QHash<QString, QImage> masks_;
};

// The few platform symbols the views name directly ("xmark", "gearshape",
// "sidebar.left", ...), drawn in the icons' line style. The file of a symbol
// is its name with "." replaced by "-".
namespace SystemSymbol {
QStringList names();
QImage image(const QString &name, int size, const QColor &tint, qreal devicePixelRatio = 1.0);
void paint(const QString &name, QPainter &painter, const QRectF &rect, const QColor &tint);
} // namespace SystemSymbol
