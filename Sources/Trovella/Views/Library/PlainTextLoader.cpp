/*
 * Reads the text and builds its document on a worker thread, then swaps it into the editor once
 * the future finishes. Thread, font and margin are copied from the editor beforehand, since the
 * worker must not touch a widget.
 */
#include "PlainTextLoader.h"

#include <QFutureWatcher>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThread>
#include <QtConcurrent>

#include <memory>

void PlainTextLoader::load(QPlainTextEdit *editor, std::function<QString()> read)
{
    using Document = std::shared_ptr<QTextDocument>;
    QThread *ui = editor->thread();
    const QFont font = editor->font();
    const qreal margin = editor->document()->documentMargin();
    auto *watcher = new QFutureWatcher<Document>(editor);
    QObject::connect(watcher, &QFutureWatcher<Document>::finished, editor, [editor, watcher] {
        const Document document = watcher->result();
        watcher->deleteLater();
        editor->setDocument(document.get());
        // The document lives as long as the editor.
        QObject::connect(editor, &QObject::destroyed, [document] {});
    });
    watcher->setFuture(QtConcurrent::run([read = std::move(read), font, margin, ui] {
        // The last reference may go on either thread, so deletion is posted to the thread the
        // document belongs to.
        Document document(new QTextDocument, [](QTextDocument *d) { d->deleteLater(); });
        // QPlainTextEdit accepts only documents with this layout class.
        document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
        document->setDefaultFont(font);
        document->setDocumentMargin(margin);
        document->setPlainText(read());
        // Must come last here: a QObject can be moved only from the thread it currently lives in.
        document->moveToThread(ui);
        return document;
    }));
}
