#pragma once

#include <QBuffer>
#include <QFutureWatcher>
#include <QImage>
#include <QMovie>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

// Shows the image file at a URL, playing it when it is animated (GIF),
// scaled up or down to fit with its aspect ratio kept. The file is read only
// when the view is given a different URL, and read and decoded (a still)
// off the UI thread; a file that cannot be read leaves the view empty and is
// not tried again for the same URL.
class AnimatedImage : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedImage(QWidget *parent = nullptr);
    explicit AnimatedImage(const QUrl &url, QWidget *parent = nullptr);

    QUrl url() const { return url_; }
    void setUrl(const QUrl &url);

    // The frame shown now; null when nothing could be read.
    QImage currentImage() const;

    QSize sizeHint() const override;

    // What a read yields: the bytes of an animation, or a still decoded.
    struct Picture {
        QByteArray animated;
        QImage still;
    };

signals:
    // The file of the current URL has been read (or found unreadable).
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void display(const Picture &picture);

    std::optional<QUrl> loaded_;
    QFutureWatcher<Picture> reading_;
    QUrl url_;
    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QMovie> movie_;
    QImage still_;
};
