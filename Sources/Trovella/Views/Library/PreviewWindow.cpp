/*
 * Shows a file in a reusable window whose stack holds one image view and one text view. showFile
 * picks the view by the file's detected format, fills it, sizes the window to suit and brings it
 * to the front. Text is read in the background by PlainTextLoader, so the window can appear before
 * its content does.
 */
#include "PreviewWindow.h"

#include "AnimatedImage.h"
#include "PlainTextLoader.h"
#include "TrovellaFont.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedLayout>
#include <QTextDocument>

PreviewWindow::PreviewWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("preview"));
    // Closing only hides the window, so showFile can be called on it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    image_ = new AnimatedImage(this);
    stack_->addWidget(image_);
    text_ = makeTextView();
}

QPlainTextEdit *PreviewWindow::makeTextView()
{
    auto *text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(TrovellaFont::system(14));
    text->document()->setDocumentMargin(18);
    stack_->addWidget(text);
    return text;
}

bool PreviewWindow::isText(const QString &path)
{
    // The format is empty when no image reader recognises the file, which includes a missing one.
    // SVG has a reader but is shown as its source text.
    const QByteArray format = QImageReader::imageFormat(path);
    return format.isEmpty() || format == "svg" || format == "svgz";
}

void PreviewWindow::showFile(const QUrl &url, const QString &title)
{
    url_ = url;
    const QString path = url.toLocalFile();
    setWindowTitle(title.isEmpty() ? QFileInfo(path).fileName() : title);
    QSize size(640, 480);
    if (isText(path)) {
        // A fresh view per file: a text still loading for the last one is dropped with its view.
        QPlainTextEdit *previous = text_;
        text_ = makeTextView();
        stack_->setCurrentWidget(text_);
        stack_->removeWidget(previous);
        previous->deleteLater();
        PlainTextLoader::load(text_, [path] {
            QFile file(path);
            QByteArray bytes;
            // A directory or a file that fails to open leaves the bytes empty, so the view shows
            // no text.
            if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
                bytes = file.read(maximumTextBytes);
            return QString::fromUtf8(bytes);
        });
        size = QSize(620, 520);
    } else {
        image_->setUrl(url);
        stack_->setCurrentWidget(image_);
        const QSize natural = QImageReader(path).size();
        const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        const QSize room = (screen ? screen->availableSize() : QSize(1280, 800)) * 0.8;
        // Shrinks to fit but never enlarges the image: 4000x3000 in a room of 1536x864 becomes
        // 1152x864. A 16x16 icon keeps its size while the window grows to 200x150. An unreadable
        // size leaves 640x480.
        if (natural.isValid())
            size = natural.scaled(natural.boundedTo(room), Qt::KeepAspectRatio).expandedTo(QSize(200, 150));
    }
    resize(size);
    show();
    raise();
    activateWindow();
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}
