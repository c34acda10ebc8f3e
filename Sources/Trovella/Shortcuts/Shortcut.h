#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class QKeyEvent;

// A recorded key combination. keyCode and modifiers keep the stored values
// (hardware key code of the original layout, modifier bits below); the X11
// side translates them through KeyCodeTable.
struct Shortcut {
    quint32 keyCode = 0;
    quint64 modifiers = 0;
    QString keyLabel;

    static constexpr quint64 shift = 0x20000;
    static constexpr quint64 control = 0x40000;
    static constexpr quint64 option = 0x80000;
    static constexpr quint64 command = 0x100000;
    static constexpr quint64 mask = shift | control | option | command;

    friend bool operator==(const Shortcut &, const Shortcut &) = default;

    // Modifier names in the order Ctrl, Alt, Shift, Super, then the key label,
    // joined with "+": "Ctrl+Alt+S".
    QString display() const;
    // The names of the held modifiers, in display order.
    QStringList modifierNames() const;

    // The X11 modifier mask: Shift, Control, Mod1 (Alt), Mod4 (Super).
    quint16 x11Modifiers() const;

    // Labels used instead of the typed character for keys whose character is
    // invisible or ambiguous.
    static const std::map<quint32, QString> &specialKeys();

    // A shortcut from a key press: keyCode, modifier bits and the characters
    // the key types without modifiers. Fails without Ctrl, Alt or Super, or
    // when the label is blank.
    static std::optional<Shortcut> fromKey(quint32 keyCode, quint64 modifierBits,
                                           const QString &charactersIgnoringModifiers);
    static std::optional<Shortcut> fromKeyEvent(const QKeyEvent &event);

    // The rule a recorded shortcut passes, which a stored one must pass too:
    // Ctrl, Alt or Super held, a key the key-code table knows, a label that
    // is not blank.
    bool isUsable() const;

    QByteArray toJson() const;
    // Fails as a whole when a key is missing or of the wrong type.
    static std::optional<Shortcut> fromJson(const QByteArray &json);

    static Shortcut defaultSnip() { return {1, control | option, QStringLiteral("S")}; }
    static Shortcut defaultQuick() { return {40, control | option, QStringLiteral("K")}; }
};
