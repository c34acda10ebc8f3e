#pragma once

#include <QBuffer>
#include <QFutureWatcher>
#include <QMovie>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

// Shows the image file at a URL, playing it when it is animated (GIF),
// scaled up or down to fit with its aspect ratio kept. The file is read only
// when the view is given a different URL, off the UI thread; a file that
// cannot be read leaves the view empty and is not tried again for the same URL.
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

signals:
    // The file of the current URL has been read (or found unreadable).
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void display(const QByteArray &bytes);

    std::optional<QUrl> loaded_;
    QFutureWatcher<QByteArray> reading_;
    QUrl url_;
    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QMovie> movie_;
    QImage still_;
};
