#pragma once

#include <QString>

// User-perceived characters (extended grapheme clusters, as ICU splits them).
namespace Graphemes {

qsizetype count(const QString &text);
// count(text) > n, found without walking past the nth cluster.
bool moreThan(const QString &text, qsizetype n);
// The first n grapheme clusters of text (all of it when it has fewer).
QString prefix(const QString &text, qsizetype n);
// text when it has at most cap clusters, else its first cap clusters + "…".
QString capped(const QString &text, qsizetype cap);

} // namespace Graphemes
