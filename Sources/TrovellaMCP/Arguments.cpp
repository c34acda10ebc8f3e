/*
 * Reads loosely typed JSON arguments into C++ values without throwing on a wrong type. member()
 * yields a pointer that may be null, and wholeNumber() and isOff() accept that null, so a lookup
 * can be passed straight on. Numbers pass through integerPart(), which saturates, while digits in
 * text go through a strict parser that refuses what does not fit. The pointer from member() refers
 * into the object and lives only as long as it does.
 */
#include "Arguments.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace AgentServer {

const json *member(const json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

int64_t saturatingInt64(double value)
{
    // The cast at the end is undefined for NaN and for values out of range, so these are settled
    // first.
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<int64_t>::max();
    // Strictly less, since -2^63 itself fits.
    if (value < -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

std::optional<int64_t> integerPart(const json &value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Must come before the is_number_integer() test, which is true for unsigned numbers as well; a
    // value above the signed maximum would then turn negative.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<uint64_t>();
        const auto maximum = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        return static_cast<int64_t>(std::min(unsignedValue, maximum));
    }
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float())
        return saturatingInt64(value.get<double>());
    return std::nullopt;
}

namespace {

bool isTrimmable(QChar c)
{
    // Line feeds are not trimmed, so "5\n" is no number.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

std::optional<int64_t> parseSignedDigits(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmable(text.at(start)))
        ++start;
    while (end > start && isTrimmable(text.at(end - 1)))
        --end;
    if (start == end)
        return std::nullopt;

    bool negative = false;
    if (text.at(start) == u'+' || text.at(start) == u'-') {
        negative = text.at(start) == u'-';
        ++start;
    }
    if (start == end)
        return std::nullopt;

    // Accumulate as a negative number so that the minimum of 64 bits fits.
    int64_t value = 0;
    constexpr int64_t minimum = std::numeric_limits<int64_t>::min();
    for (qsizetype i = start; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Division truncates toward zero, which makes this the exact bound. After
        // 922337203685477580 a final 8 still fits and gives the minimum, while a 9 is refused.
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 is refused without a minus
    // sign although it is accepted with one.
    if (value == minimum)
        return std::nullopt;
    return -value;
}

} // namespace

std::optional<int64_t> wholeNumber(const json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return parseSignedDigits(QString::fromStdString(value->get_ref<const std::string &>()));
    return integerPart(*value);
}

int64_t limit(const json &arguments, int64_t fallback)
{
    const json *value = member(arguments, "limit");
    int64_t result = fallback;
    // The type test guarantees that integerPart() holds a value. Text such as "10" is not read
    // here and leaves the fallback, which is clamped too: 2.9 gives 2, 0 gives 1 and 80 gives 50.
    if (value && (value->is_number() || value->is_boolean()))
        result = *integerPart(*value);
    return std::clamp<int64_t>(result, 1, 50);
}

bool isOff(const json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return !value->get<bool>();
    if (value->is_number())
        return value->get<double>() == 0.0;
    return false;
}

} // namespace AgentServer
