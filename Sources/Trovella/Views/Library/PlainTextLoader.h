#pragma once

#include <QString>

#include <functional>

class QPlainTextEdit;

// Fills a read-only editor with a text that may be megabytes long: splitting
// it into blocks takes seconds, so `read` and the layout run on a worker and
// the finished document is handed to the editor, which stays empty until
// then. One load per editor; a document that arrives after the editor is gone
// is deleted.
namespace PlainTextLoader {

void load(QPlainTextEdit *editor, std::function<QString()> read);

} // namespace PlainTextLoader
