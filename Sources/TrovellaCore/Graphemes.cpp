/*
 * Counts and cuts text by grapheme cluster, so an accented letter or a joined emoji is not split.
 * All the functions rest on forEachCluster, which reports the end of each cluster as a UTF-16
 * offset until the visitor returns false.
 */
#include "Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Calls visit(endOffset) for each cluster end until it returns false.
template <class Visit> void forEachCluster(const QString &text, Visit visit)
{
    if (text.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // ICU without break data: fall back to code points.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            if (!visit(int(i + 1)))
                return;
        }
        return;
    }
    // Aliases the text's buffer without copying, so text must stay alive and unchanged while the
    // iterator runs.
    const icu::UnicodeString ustr(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    it->setText(ustr);
    it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
        if (!visit(int(end)))
            return;
}

} // namespace

qsizetype Graphemes::count(const QString &text)
{
    qsizetype n = 0;
    forEachCluster(text, [&](int) {
        ++n;
        return true;
    });
    return n;
}

bool Graphemes::moreThan(const QString &text, qsizetype n)
{
    // The prefix is shorter than the text exactly when something follows the nth cluster.
    return prefix(text, n).size() < text.size();
}

QString Graphemes::prefix(const QString &text, qsizetype n)
{
    if (n <= 0)
        return {};
    qsizetype seen = 0;
    // Starts at the full length, so text with fewer than n clusters comes back whole.
    qsizetype cut = text.size();
    forEachCluster(text, [&](int end) {
        if (++seen == n) {
            cut = end;
            return false;
        }
        return true;
    });
    return text.left(cut);
}

QString Graphemes::capped(const QString &text, qsizetype cap)
{
    const QString head = prefix(text, cap);
    if (head.size() == text.size())
        return text;
    // The ellipsis comes on top of the cap: "abcdef" capped at 3 gives "abc…", four clusters.
    return head + QChar(0x2026);
}
