/*
 * Turns date text into seconds since 1970 by trying two shapes in turn, the ISO one first and then
 * the RFC 822 one. Each attempt walks its own Scanner from left to right, collects the numbers in
 * a Fields and hands them to toEpoch, which checks the ranges and takes off the zone offset. A
 * reader that fails ends its attempt with nothing, and text left over after the zone does the
 * same. The scanner is never rewound, so the second shape starts afresh from the trimmed text.
 */
#include "ConnectorDates.h"

#include <QDate>
#include <QStringView>

#include <array>
#include <cmath>

namespace {

// A cursor over the text; every reader either consumes what it matched or fails.
struct Scanner {
    QStringView s;
    qsizetype pos = 0;

    bool atEnd() const { return pos == s.size(); }
    // At the end this gives a null character, which equals none of the characters the readers look
    // for, so literal() and spaces() need no end check of their own.
    QChar peek() const { return atEnd() ? QChar() : s[pos]; }

    bool literal(QChar c)
    {
        if (peek() != c)
            return false;
        ++pos;
        return true;
    }

    // Exactly `minDigits` to `maxDigits` ASCII digits.
    std::optional<int> number(int minDigits, int maxDigits)
    {
        int value = 0;
        int count = 0;
        while (count < maxDigits && !atEnd() && peek() >= u'0' && peek() <= u'9') {
            value = value * 10 + (peek().unicode() - u'0');
            ++pos;
            ++count;
        }
        // A run that is too short fails with pos already past its digits, so a caller has to give
        // up rather than try another reader from here. Digits beyond maxDigits stay for the next
        // reader: number(1, 2) on "2024" gives 20 and leaves "24".
        if (count < minDigits)
            return std::nullopt;
        return value;
    }

    // One or more spaces.
    bool spaces()
    {
        const qsizetype start = pos;
        while (peek() == u' ')
            ++pos;
        return pos > start;
    }

    // A run of ASCII letters.
    QStringView word()
    {
        const qsizetype start = pos;
        while (!atEnd() && ((peek() >= u'a' && peek() <= u'z') || (peek() >= u'A' && peek() <= u'Z')))
            ++pos;
        // The result is empty when no letter stands at the cursor; the name lookups then match
        // nothing and the parse fails there.
        return s.mid(start, pos - start);
    }
};

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    int offsetSeconds = 0;
};

std::optional<double> toEpoch(const Fields &f)
{
    // QDate refuses days such as 30 February. A leap second written as 60 is refused too.
    if (!QDate::isValid(f.year, f.month, f.day) || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    const qint64 days = QDate(1970, 1, 1).daysTo(QDate(f.year, f.month, f.day));
    // The fields are local to the zone, so the offset is subtracted to reach UTC. For
    // 2024-05-01T10:20:30+02:00 that is 19844 days * 86400 + 37230 - 7200 = 1714551630. The 64-bit
    // day count comes first and keeps the whole sum in 64 bits.
    const qint64 seconds = days * 86400 + f.hour * 3600 + f.minute * 60 + f.second - f.offsetSeconds;
    return double(seconds) + f.fraction;
}

// "+02:00" style offset (ISO) or "+0200" (RFC 822); colon says which.
std::optional<int> numericOffset(Scanner &in, bool colon)
{
    const QChar sign = in.peek();
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    ++in.pos;
    const auto hours = in.number(2, 2);
    // The two forms don't mix: without `colon`, "+02:00" fails because the minutes reader meets
    // the colon.
    if (!hours || (colon && !in.literal(u':')))
        return std::nullopt;
    const auto minutes = in.number(2, 2);
    if (!minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    const int offset = *hours * 3600 + *minutes * 60;
    // The sign covers hours and minutes together: "-0530" gives -(18000 + 1800) = -19800.
    return sign == u'-' ? -offset : offset;
}

// yyyy-MM-ddTHH:mm:ss[.fff](Z|±HH:mm)
std::optional<double> parseInternet(QStringView text)
{
    Scanner in{text};
    Fields f;
    const auto year = in.number(4, 4);
    if (!year || !in.literal(u'-'))
        return std::nullopt;
    const auto month = in.number(2, 2);
    if (!month || !in.literal(u'-'))
        return std::nullopt;
    const auto day = in.number(2, 2);
    if (!day || !in.literal(u'T'))
        return std::nullopt;
    const auto hour = in.number(2, 2);
    if (!hour || !in.literal(u':'))
        return std::nullopt;
    const auto minute = in.number(2, 2);
    if (!minute || !in.literal(u':'))
        return std::nullopt;
    const auto second = in.number(2, 2);
    if (!second)
        return std::nullopt;
    f.year = *year, f.month = *month, f.day = *day, f.hour = *hour, f.minute = *minute, f.second = *second;
    // The scanner runs over `text` itself, so its positions can cut the digits out of it. Any
    // number of digits is taken, ".25" giving 0.25, but a point with no digit behind it fails.
    if (in.literal(u'.')) {
        const qsizetype start = in.pos;
        while (!in.atEnd() && in.peek() >= u'0' && in.peek() <= u'9')
            ++in.pos;
        if (in.pos == start)
            return std::nullopt;
        f.fraction = (QStringLiteral("0.") + text.mid(start, in.pos - start).toString()).toDouble();
    }
    // The match is exact, so a lower-case "z" goes on to numericOffset and fails. A time without
    // any zone fails the same way.
    if (!in.literal(u'Z')) {
        const auto offset = numericOffset(in, true);
        if (!offset)
            return std::nullopt;
        f.offsetSeconds = *offset;
    }
    if (!in.atEnd())
        return std::nullopt;
    return toEpoch(f);
}

std::optional<int> monthNumber(QStringView name)
{
    static const std::array<const char16_t *, 12> names{u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                        u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    for (int i = 0; i < 12; ++i) {
        // The whole name must match, in any case: "MAY" at index 4 gives 5, while "Sept" gives
        // nothing.
        if (name.compare(QStringView(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return std::nullopt;
}

bool isWeekday(QStringView name)
{
    static const std::array<const char16_t *, 7> names{u"mon", u"tue", u"wed", u"thu", u"fri", u"sat", u"sun"};
    for (const auto *day : names) {
        if (name.compare(QStringView(day), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A zone name: UT, UTC, GMT, Z and the North American zones of RFC 822,
// optionally "GMT+2" / "UTC-05:00".
std::optional<int> namedOffset(Scanner &in)
{
    struct Zone {
        const char16_t *name;
        int hours;
    };
    static const std::array<Zone, 12> zones{{{u"UT", 0},
                                             {u"UTC", 0},
                                             {u"GMT", 0},
                                             {u"Z", 0},
                                             {u"EST", -5},
                                             {u"EDT", -4},
                                             {u"CST", -6},
                                             {u"CDT", -5},
                                             {u"MST", -7},
                                             {u"MDT", -6},
                                             {u"PST", -8},
                                             {u"PDT", -7}}};
    const QStringView name = in.word();
    for (const Zone &zone : zones) {
        if (name.compare(QStringView(zone.name), Qt::CaseInsensitive) != 0)
            continue;
        // Only UT, UTC and GMT may carry an offset; the length test keeps "Z" out. In "Z+2" or
        // "EST+1" the name alone is read, and the caller then refuses the text that is left.
        const bool universal = zone.hours == 0 && name.size() > 1;
        if (universal && (in.peek() == u'+' || in.peek() == u'-')) {
            const QChar sign = in.peek();
            ++in.pos;
            const auto hours = in.number(1, 2);
            int minutes = 0;
            if (!hours || *hours > 23)
                return std::nullopt;
            // The minutes need a colon: "GMT+2" gives 7200 and "UTC-05:00" gives -18000, but
            // "GMT+0200" leaves "00" unread and is refused by the caller.
            if (in.literal(u':')) {
                const auto m = in.number(2, 2);
                if (!m || *m > 59)
                    return std::nullopt;
                minutes = *m;
            }
            const int offset = *hours * 3600 + minutes * 60;
            return sign == u'-' ? -offset : offset;
        }
        return zone.hours * 3600;
    }
    return std::nullopt;
}

// [EEE, ]d MMM yyyy HH:mm:ss zone, or EEE, d MMM yyyy HH:mm zone. A numeric
// zone is read where a name is expected and the reverse, as the platform's
// date formatters do.
std::optional<double> parseRFC822(QStringView text)
{
    Scanner in{text};
    Fields f;
    const bool weekday = in.peek().isLetter();
    if (weekday) {
        // The name only has to be some weekday; it is not compared with the date that follows.
        if (!isWeekday(in.word()) || !in.literal(u',') || !in.spaces())
            return std::nullopt;
    }
    const auto day = in.number(1, 2);
    if (!day || !in.spaces())
        return std::nullopt;
    const auto month = monthNumber(in.word());
    if (!month || !in.spaces())
        return std::nullopt;
    const auto year = in.number(4, 4);
    if (!year || !in.spaces())
        return std::nullopt;
    const auto hour = in.number(1, 2);
    if (!hour || !in.literal(u':'))
        return std::nullopt;
    const auto minute = in.number(2, 2);
    if (!minute)
        return std::nullopt;
    // Seconds may be missing only when a weekday opened the text; they then stay 0.
    if (in.literal(u':')) {
        const auto second = in.number(2, 2);
        if (!second)
            return std::nullopt;
        f.second = *second;
    } else if (!weekday) {
        return std::nullopt;
    }
    if (!in.spaces())
        return std::nullopt;
    // Only the sign is looked at here, not consumed, because numericOffset reads it again.
    const auto offset = (in.peek() == u'+' || in.peek() == u'-') ? numericOffset(in, false) : namedOffset(in);
    if (!offset || !in.atEnd())
        return std::nullopt;
    f.year = *year, f.month = *month, f.day = *day, f.hour = *hour, f.minute = *minute;
    f.offsetSeconds = *offset;
    return toEpoch(f);
}

} // namespace

namespace ConnectorDates {

std::optional<double> parse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // This tests whether a date was found, not its value, so 1970-01-01T00:00:00Z returns 0 here
    // instead of falling through to the second shape.
    if (auto date = parseInternet(trimmed))
        return date;
    return parseRFC822(trimmed);
}

} // namespace ConnectorDates
