/*
 * Loads SVG files into renderers once and draws them in whatever tint the caller asks for. Drawing
 * goes through IconSet::paint, which takes a rendered mask from a cache, fills a copy with the
 * tint and draws that into the target rectangle. The free functions and SystemSymbol only turn an
 * icon or symbol into a file name and pass it to the shared set.
 */
#include "IconSet.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr std::array<const char *, 10> symbolNames{
    "xmark", "xmark.circle.fill", "slider.horizontal.3", "sidebar.left", "gearshape", "terminal",
    "chevron.left.forwardslash.chevron.right", "cursorarrow", "desktopcomputer", "globe",
};

// "xmark.circle.fill" becomes "xmark-circle-fill"; a name without dots stays as it is.
QString symbolFile(const QString &name)
{
    return QString(name).replace(QLatin1Char('.'), QLatin1Char('-'));
}

QStringList appIconFiles()
{
    QStringList files;
    for (TrovellaIcon icon : allTrovellaIcons())
        files << rawValue(icon);
    for (const char *name : symbolNames)
        files << symbolFile(QString::fromLatin1(name));
    return files;
}

} // namespace

// Resources of a static library must be registered explicitly, outside any namespace.
static void registerIconResources()
{
    Q_INIT_RESOURCE(Icons);
}

QImage iconImage(TrovellaIcon icon, int size, const QColor &tint, qreal devicePixelRatio)
{
    return IconSet::app().image(rawValue(icon), size, tint, devicePixelRatio);
}

void paintIcon(QPainter &painter, TrovellaIcon icon, const QRectF &rect, const QColor &tint)
{
    IconSet::app().paint(rawValue(icon), painter, rect, tint);
}

IconSet::IconSet(const QString &folder, const QStringList &names)
{
    const QDir dir(folder);
    for (const QString &name : names) {
        QFile file(dir.filePath(name + QStringLiteral(".svg")));
        // A file that cannot be opened or parsed gets no renderer, so contains() is false for it
        // and drawing it does nothing.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto renderer = std::make_shared<QSvgRenderer>(file.readAll());
        if (renderer->isValid())
            renderers_.insert(name, renderer);
    }
}

IconSet::~IconSet() = default;

QImage IconSet::image(const QString &name, int size, const QColor &tint, qreal devicePixelRatio) const
{
    // Size 16 at a ratio of 1.5 gives 24 pixels. A size of zero or less gives 0 and returns an
    // empty image before any painter is opened on it.
    const int pixels = qMax(0, qRound(size * devicePixelRatio));
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(devicePixelRatio);
    if (pixels == 0 || !contains(name))
        return out;
    QPainter painter(&out);
    paint(name, painter, QRectF(0, 0, size, size), tint);
    return out;
}

// Callers must have checked contains() first, because the renderer is looked up and used without a
// null test. The key holds name and pixel size but no colour, so one mask serves every tint.
QImage IconSet::mask(const QString &name, QSize pixels) const
{
    const QString key = name + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x') +
                        QString::number(pixels.height());
    if (const auto it = masks_.constFind(key); it != masks_.constEnd())
        return *it;
    QImage coverage(pixels, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        renderers_.value(name)->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    constexpr qsizetype maximumMasks = 1024;
    // Bounds the memory used when icons are drawn at many sizes: the whole cache is dropped and
    // refills as icons are painted.
    if (masks_.size() >= maximumMasks)
        masks_.clear();
    masks_.insert(key, coverage);
    return coverage;
}

void IconSet::paint(const QString &name, QPainter &painter, const QRectF &rect, const QColor &tint) const
{
    if (!contains(name) || rect.isEmpty())
        return;
    // Template rendering: only the artwork's coverage counts; its own colours are ignored.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounding up keeps enough pixels at fractional ratios: 15 at 1.25 is 18.75, so 19. Painting
    // on this image detaches it from the cached one, which keeps its untinted pixels.
    QImage tinted = mask(name, QSize(qCeil(rect.width() * dpr), qCeil(rect.height() * dpr)));
    {
        QPainter p(&tinted);
        // SourceIn keeps the tint only where the mask has alpha, multiplied by that alpha, so soft
        // edges and a translucent tint both survive.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), tint);
    }
    tinted.setDevicePixelRatio(dpr);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, tinted);
    painter.restore();
}

const IconSet &IconSet::app()
{
    // The resources must be registered before the constructor reads the folder. The set is never
    // deleted, so it stays usable while other static objects are torn down.
    static const IconSet *set = [] {
        registerIconResources();
        return new IconSet(QStringLiteral(":/Icons"), appIconFiles());
    }();
    return *set;
}

QStringList SystemSymbol::names()
{
    QStringList list;
    for (const char *name : symbolNames)
        list << QString::fromLatin1(name);
    return list;
}

QImage SystemSymbol::image(const QString &name, int size, const QColor &tint, qreal devicePixelRatio)
{
    return IconSet::app().image(symbolFile(name), size, tint, devicePixelRatio);
}

void SystemSymbol::paint(const QString &name, QPainter &painter, const QRectF &rect, const QColor &tint)
{
    IconSet::app().paint(symbolFile(name), painter, rect, tint);
}
