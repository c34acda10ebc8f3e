/*
 * Shows a picture from a local file and plays it if it is animated. setUrl() clears the old
 * picture and starts readImageFile() on a worker thread, which returns either encoded animation
 * bytes or a decoded still. The watcher passes that result to display() on the UI thread, where
 * the movie is built. Painting and the size hint both draw on currentImage(), and loaded is
 * emitted even when nothing could be read.
 */
#include "AnimatedImage.h"

#include "ImageTools.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>

namespace {
constexpr qint64 maximumFileSize = 512 * 1024 * 1024;

// Regular files only, so a FIFO or a device never holds the reader. A
// picture that does not move is decoded here too, off the UI thread.
AnimatedImage::Picture readImageFile(const QString &path)
{
    AnimatedImage::Picture picture;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maximumFileSize)
        return picture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return picture;
    // Asking for one byte beyond the limit catches a file that grew after the size check.
    QByteArray bytes = file.read(maximumFileSize + 1);
    if (bytes.isEmpty() || bytes.size() > maximumFileSize)
        return picture;
    ImageTools::raiseAllocationLimit();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A count of 0 means the format cannot tell, so it is treated as animated; display() falls
    // back to a still if the movie proves invalid.
    if (reader.supportsAnimation() && reader.imageCount() != 1) {
        picture.animated = std::move(bytes);
        return picture;
    }
    picture.still = QImage::fromData(bytes);
    return picture;
}
}

AnimatedImage::AnimatedImage(QWidget *parent) : QWidget(parent)
{
    // Low resistance: the host's frame may be smaller than the image.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A new read replaces the watched future, so the URL test matters when a non-local URL follows
    // a local one and the older read is still being watched.
    connect(&reading_, &QFutureWatcher<Picture>::finished, this, [this] {
        // A read for a URL that has since been replaced is dropped.
        if (reading_.isCanceled() || reading_.property("url").toUrl() != url_)
            return;
        display(reading_.result());
    });
}

AnimatedImage::AnimatedImage(const QUrl &url, QWidget *parent) : AnimatedImage(parent)
{
    setUrl(url);
}

void AnimatedImage::setUrl(const QUrl &url)
{
    url_ = url;
    if (loaded_ && *loaded_ == url)
        return;
    // Recorded before loading, so a failed read is not repeated for this URL.
    loaded_ = url;
    // The movie reads from the buffer and the buffer from bytes_, so they are torn down in that
    // order.
    movie_.reset();
    buffer_.reset();
    bytes_.clear();
    still_ = QImage();

    updateGeometry();
    update();
    // An empty or remote URL emits loaded before setUrl() returns.
    if (!url.isLocalFile()) {
        emit loaded();
        return;
    }
    reading_.setProperty("url", url);
    reading_.setFuture(QtConcurrent::run(readImageFile, url.toLocalFile()));
}

void AnimatedImage::display(const Picture &picture)
{
    bytes_ = picture.animated;
    still_ = picture.still;
    if (!bytes_.isEmpty()) {
        // QBuffer keeps a pointer to the array, so it must be the member and not the passing
        // picture.
        buffer_ = std::make_unique<QBuffer>(&bytes_);
        buffer_->open(QIODevice::ReadOnly);
        movie_ = std::make_unique<QMovie>(buffer_.get());
        if (movie_->isValid()) {
            connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
            movie_->start();
        } else {
            movie_.reset();
            buffer_.reset();
            still_ = QImage::fromData(bytes_);
        }
    }
    updateGeometry();
    update();
    emit loaded();
}

QImage AnimatedImage::currentImage() const
{
    if (movie_)
        return movie_->currentImage();
    return still_;
}

QSize AnimatedImage::sizeHint() const
{
    const QImage image = currentImage();
    return image.isNull() ? QSize(0, 0) : image.size();
}

void AnimatedImage::paintEvent(QPaintEvent *)
{
    const QImage image = currentImage();
    if (image.isNull())
        return;
    // Small images are enlarged too: 400 × 200 in a 300 × 300 widget becomes 300 × 150, drawn 75
    // from the top.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}
