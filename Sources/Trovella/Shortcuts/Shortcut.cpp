/*
 * Converts a shortcut between its stored form, a key code with modifier bits and a label, and the
 * forms used around it: key events, display text, X11 modifier masks and JSON. A recorded event
 * goes through fromKeyEvent(), which finds the key code and bits, then fromKey(), which picks the
 * label and refuses unsuitable combinations. fromJson() checks only structure and number ranges,
 * so isUsable() is the further test for a decoded shortcut.
 */
#include "Shortcut.h"

#include "KeyCodeTable.h"

#include <QKeyEvent>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

QString Shortcut::display() const
{
    QStringList parts = modifierNames();
    parts << keyLabel;
    return parts.join(QLatin1Char('+'));
}

QStringList Shortcut::modifierNames() const
{
    QStringList parts;
    if (modifiers & control)
        parts << QStringLiteral("Ctrl");
    if (modifiers & option)
        parts << QStringLiteral("Alt");
    if (modifiers & shift)
        parts << QStringLiteral("Shift");
    if (modifiers & command)
        parts << QStringLiteral("Super");
    return parts;
}

quint16 Shortcut::x11Modifiers() const
{
    // The bits add up: control with shift gives 0x0004 | 0x0001 = 0x0005.
    quint16 mask = 0;
    if (modifiers & shift)
        mask |= 0x0001; // ShiftMask
    if (modifiers & control)
        mask |= 0x0004; // ControlMask
    if (modifiers & option)
        mask |= 0x0008; // Mod1Mask
    if (modifiers & command)
        mask |= 0x0040; // Mod4Mask
    return mask;
}

const std::map<quint32, QString> &Shortcut::specialKeys()
{
    static const std::map<quint32, QString> table{
        {49, QStringLiteral("Space")},
        {36, QStringLiteral("\u21A9")},
        {48, QStringLiteral("\u21E5")},
        {51, QStringLiteral("\u232B")},
        {117, QStringLiteral("\u2326")},
        {123, QStringLiteral("\u2190")},
        {124, QStringLiteral("\u2192")},
        {125, QStringLiteral("\u2193")},
        {126, QStringLiteral("\u2191")},
        {122, QStringLiteral("F1")},
        {120, QStringLiteral("F2")},
        {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},
        {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},
        {100, QStringLiteral("F8")},
        {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},
        {103, QStringLiteral("F11")},
        {111, QStringLiteral("F12")},
    };
    return table;
}

namespace {

// Shift alone, or no modifier, is not a shortcut.
bool holdsCommandModifier(quint64 modifierBits)
{
    return (modifierBits & (Shortcut::control | Shortcut::option | Shortcut::command)) != 0;
}

// Nothing but spaces and tabs.
bool isBlank(const QString &label)
{
    // all_of is true for an empty range, so an empty label counts as blank too.
    return std::all_of(label.cbegin(), label.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

std::optional<Shortcut> Shortcut::fromKey(quint32 keyCode, quint64 modifierBits,
                                          const QString &charactersIgnoringModifiers)
{
    if (!holdsCommandModifier(modifierBits))
        return std::nullopt;

    QString label;
    // The table comes first because its keys have no printable character or, like Space, one that
    // isBlank() would refuse.
    const auto &special = specialKeys();
    if (auto it = special.find(keyCode); it != special.end())
        label = it->second;
    else
        label = charactersIgnoringModifiers.toUpper();
    if (isBlank(label))
        return std::nullopt;

    return Shortcut{keyCode, modifierBits & mask, label};
}

bool Shortcut::isUsable() const
{
    // The lookup matters for decoded shortcuts: key code 52, for example, has no row in the table
    // and so no evdev code.
    return holdsCommandModifier(modifiers) && KeyCodeTable::evdevFromKeyCode(keyCode) && !isBlank(keyLabel);
}

std::optional<Shortcut> Shortcut::fromKeyEvent(const QKeyEvent &event)
{
    // Scan code 38 gives evdev code 30 and so key code 0, the A key. Small scan codes skip the
    // lookup, since subtracting the offset from a lesser unsigned number would wrap.
    std::optional<quint32> keyCode;
    // The scan code is the X11 key code; it names the key by position, which
    // is what the stored code means. Platforms without one fall back to Qt's key.
    if (event.nativeScanCode() > KeyCodeTable::x11Offset)
        keyCode = KeyCodeTable::keyCodeFromEvdev(event.nativeScanCode() - KeyCodeTable::x11Offset);
    // Tests whether a value is present, not whether it is zero, because 0 is a valid key code. A
    // scan code that the table does not know also falls back here.
    if (!keyCode)
        keyCode = KeyCodeTable::keyCodeFromQtKey(event.key());
    if (!keyCode)
        return std::nullopt;

    const Qt::KeyboardModifiers mods = event.modifiers();
    quint64 bits = 0;
    if (mods & Qt::ShiftModifier)
        bits |= shift;
    if (mods & Qt::ControlModifier)
        bits |= control;
    if (mods & Qt::AltModifier)
        bits |= option;
    if (mods & Qt::MetaModifier)
        bits |= command;

    // Qt's key is the unshifted character for printable keys; event.text()
    // holds control characters once Ctrl is down.
    QString characters;
    // Qt numbers its non-printable keys from Key_Escape up, so they leave the text empty. F5 still
    // gets its label from specialKeys(), while Home, which has no entry there, is refused by
    // fromKey().
    const int key = event.key();
    if (key >= 0x20 && key < Qt::Key_Escape)
        characters = QString(QChar(char32_t(key)));
    return fromKey(*keyCode, bits, characters);
}

QByteArray Shortcut::toJson() const
{
    nlohmann::json j;
    j["keyCode"] = keyCode;
    j["modifiers"] = modifiers;
    j["keyLabel"] = keyLabel.toStdString();
    return QByteArray::fromStdString(j.dump());
}

namespace {

// Reads a whole, non-negative number that fits T. Larger values are refused rather than truncated:
// 4294967296 in a 32-bit field would otherwise become 0. Fractions, strings and missing fields
// give nothing.
template <typename T>
std::optional<T> unsignedField(const nlohmann::json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::numeric_limits<T>::max())
            return std::nullopt;
        return T(value);
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value < 0 || std::uint64_t(value) > std::numeric_limits<T>::max())
            return std::nullopt;
        return T(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<Shortcut> Shortcut::fromJson(const QByteArray &json)
{
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const auto j = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    const auto code = unsignedField<quint32>(j, "keyCode");
    const auto mods = unsignedField<quint64>(j, "modifiers");
    const auto label = j.find("keyLabel");
    if (!code || !mods || label == j.end() || !label->is_string())
        return std::nullopt;
    return Shortcut{*code, *mods, QString::fromStdString(label->get<std::string>())};
}
