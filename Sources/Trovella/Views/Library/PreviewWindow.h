#pragma once

#include <QUrl>
#include <QWidget>

class QStackedLayout;
class AnimatedImage;
class QPlainTextEdit;

// Shows one file in a window of its own: an image (animated when it is
// a GIF) or read-only text. Space or Escape closes it.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget *parent = nullptr);

    // title: the window's title, the item's; the file's name when empty.
    void showFile(const QUrl &url, const QString &title = QString());
    QUrl url() const { return url_; }

    // Whether the file is shown as text (anything that is not an image).
    static bool isText(const QString &path);
    // Longest text read into the window.
    static constexpr qint64 maximumTextBytes = 8 * 1024 * 1024;
    // The text view shown now; its text arrives after showFile returns.
    QPlainTextEdit *textView() const { return text_; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPlainTextEdit *makeTextView();

    QUrl url_;
    QStackedLayout *stack_;
    AnimatedImage *image_;
    QPlainTextEdit *text_;
};
