/*
 * Splits typed text at white space into quoted FTS5 prefix phrases, which make() joins with
 * spaces, FTS5's implicit AND, so a row must match every one.
 */
#include "FTSQuery.h"

#include <QSet>

QStringList FTSQuery::phrases(const QString &text)
{
    QStringList words;
    QSet<QString> seen;
    QString piece;
    auto finish = [&] {
        // Removed before the repeat check, so no quote ends a phrase early and a"b counts as a
        // repeat of ab.
        piece.remove(QLatin1Char('"'));
        // A repeated word matches nothing more, and every further term costs
        // another pass over the index.
        if (words.size() >= maxTerms || seen.contains(piece)) {
            piece.clear();
            return;
        }
        bool searchable = false;
        // A letter beyond U+FFFF takes two surrogates, neither a letter alone, so a pair is tested
        // as one code point.
        for (qsizetype i = 0; i < piece.size() && !searchable; ++i) {
            char32_t c = piece.at(i).unicode();
            if (piece.at(i).isHighSurrogate() && i + 1 < piece.size() && piece.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(piece.at(i), piece.at(i + 1));
                ++i;
            }
            searchable = QChar::isLetterOrNumber(c);
        }
        if (searchable) {
            seen.insert(piece);
            words << QLatin1Char('"') + piece + QStringLiteral("\"*");
        }
        piece.clear();
    };
    for (QChar c : text) {
        if (words.size() >= maxTerms)
            break;
        if (c.isSpace() || c.unicode() == 0)
            finish();
        else
            piece += c;
    }
    // Takes the last word, which no space follows; after the break, piece is already empty.
    finish();
    return words;
}

std::optional<QString> FTSQuery::make(const QString &text)
{
    const QStringList words = phrases(text);
    if (words.isEmpty())
        return std::nullopt;
    return words.join(QLatin1Char(' '));
}
