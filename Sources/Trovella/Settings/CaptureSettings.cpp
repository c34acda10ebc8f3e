#include "CaptureSettings.h"

#include "HotKeyCenter.h"
#include "TrovellaDefaults.h"

#include <QLocale>
#include <QSettings>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace {

// Goes through the cases and compares each one's rawValue, so the text is spelled in one place for
// both directions. The match is exact and case-sensitive: "dark" is found, "Dark" gives nullopt.
template <class E, std::size_t N>
std::optional<E> parseRaw(const std::array<E, N> &cases, const QString &raw)
{
    for (E value : cases)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

// These names are the storage format. Renaming one makes the value saved under the old name
// invisible, and the preference falls back to its default.
const QString themeKey = QStringLiteral("theme");
const QString accentKey = QStringLiteral("accent");
const QString cardSizeKey = QStringLiteral("cardSize");
const QString cropThumbnailsKey = QStringLiteral("cropThumbnails");
const QString showSidebarCountsKey = QStringLiteral("showSidebarCounts");
const QString captureImagesKey = QStringLiteral("captureImages");
const QString captureLinksKey = QStringLiteral("captureLinks");
const QString captureTextKey = QStringLiteral("captureText");
const QString pausedKey = QStringLiteral("paused");
const QString didOnboardKey = QStringLiteral("didOnboard");
const QString excludedAppsKey = QStringLiteral("excludedApps");
const QString snipShortcutKey = QStringLiteral("snipShortcut");
const QString quickShortcutKey = QStringLiteral("quickShortcut");

// A stored shortcut that could not have been recorded (a bare key would be
// grabbed for the whole display) counts as absent.
std::optional<Shortcut> storedShortcut(const QSettings &defaults, const QString &key)
{
    const auto bytes = TrovellaDefaults::data(defaults, key);
    if (!bytes)
        return std::nullopt;
    const auto shortcut = Shortcut::fromJson(*bytes);
    if (!shortcut || !shortcut->isUsable())
        return std::nullopt;
    return shortcut;
}

} // namespace

// The text is what gets stored, so it must stay stable. A new enumerator without a case here would
// be saved as "system" and lost on the next start.
QString rawValue(AppTheme theme)
{
    switch (theme) {
    case AppTheme::light: return QStringLiteral("light");
    case AppTheme::dark: return QStringLiteral("dark");
    case AppTheme::system: break;
    }
    return QStringLiteral("system");
}

// Terracotta is both the text after the switch and the constructor's fallback, so the two places
// must change together.
QString rawValue(AccentChoice accent)
{
    switch (accent) {
    case AccentChoice::terracotta: break;
    case AccentChoice::amber: return QStringLiteral("amber");
    case AccentChoice::green: return QStringLiteral("green");
    case AccentChoice::teal: return QStringLiteral("teal");
    case AccentChoice::blue: return QStringLiteral("blue");
    case AccentChoice::violet: return QStringLiteral("violet");
    case AccentChoice::pink: return QStringLiteral("pink");
    case AccentChoice::graphite: return QStringLiteral("graphite");
    }
    return QStringLiteral("terracotta");
}

// Medium leaves the switch and takes the last return, which also covers a value outside the enum.
QString rawValue(CardSize size)
{
    switch (size) {
    case CardSize::small: return QStringLiteral("small");
    case CardSize::large: return QStringLiteral("large");
    case CardSize::medium: break;
    }
    return QStringLiteral("medium");
}

template <> std::optional<AppTheme> fromRawValue<AppTheme>(const QString &raw)
{
    return parseRaw(allAppThemes, raw);
}

template <> std::optional<AccentChoice> fromRawValue<AccentChoice>(const QString &raw)
{
    return parseRaw(allAccentChoices, raw);
}

template <> std::optional<CardSize> fromRawValue<CardSize>(const QString &raw)
{
    return parseRaw(allCardSizes, raw);
}

// An app with id "a" and name "A" becomes [{"bundleID":"a","name":"A"}]. listFromJson looks for
// exactly these two keys.
QByteArray ExcludedApp::toJson(const QList<ExcludedApp> &apps)
{
    // Starts as an explicit array, so an empty list is written as [] and not as null, which
    // listFromJson would reject.
    nlohmann::json array = nlohmann::json::array();
    for (const ExcludedApp &app : apps)
        array.push_back({{"bundleID", app.bundleID.toStdString()}, {"name", app.name.toStdString()}});
    return QByteArray::fromStdString(array.dump());
}

// All or nothing: one entry that is not an object, or lacks a string id or name, makes the whole
// list nullopt. Additional keys are ignored, and [] is a valid empty list, distinct from nullopt.
std::optional<QList<ExcludedApp>> ExcludedApp::listFromJson(const QByteArray &json)
{
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
    // tests.
    const auto array = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (array.is_discarded() || !array.is_array())
        return std::nullopt;
    QList<ExcludedApp> apps;
    for (const auto &object : array) {
        if (!object.is_object())
            return std::nullopt;
        const auto id = object.find("bundleID");
        const auto name = object.find("name");
        if (id == object.end() || name == object.end() || !id->is_string() || !name->is_string())
            return std::nullopt;
        apps.append({QString::fromStdString(id->get<std::string>()),
                     QString::fromStdString(name->get<std::string>())});
    }
    return apps;
}

CaptureSettings::CaptureSettings(QSettings &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults)
{
    using namespace TrovellaDefaults;
    theme_ = fromRawValue<AppTheme>(string(defaults, themeKey).value_or(QString())).value_or(AppTheme::system);
    accent_ = fromRawValue<AccentChoice>(string(defaults, accentKey).value_or(QString()))
                  .value_or(AccentChoice::terracotta);
    cardSize_ = fromRawValue<CardSize>(string(defaults, cardSizeKey).value_or(QString()))
                    .value_or(CardSize::medium);
    cropThumbnails_ = defaults.contains(cropThumbnailsKey) ? boolean(defaults, cropThumbnailsKey) : true;
    showSidebarCounts_ =
        defaults.contains(showSidebarCountsKey) ? boolean(defaults, showSidebarCountsKey) : true;
    captureImages_ = boolean(defaults, captureImagesKey);
    captureLinks_ = boolean(defaults, captureLinksKey);
    captureText_ = boolean(defaults, captureTextKey);
    paused_ = boolean(defaults, pausedKey);
    didOnboard_ = boolean(defaults, didOnboardKey);
    if (auto bytes = data(defaults, excludedAppsKey))
        excludedApps_ = ExcludedApp::listFromJson(*bytes).value_or(QList<ExcludedApp>());
    snipShortcut_ = storedShortcut(defaults, snipShortcutKey).value_or(Shortcut::defaultSnip());
    quickShortcut_ = storedShortcut(defaults, quickShortcutKey).value_or(Shortcut::defaultQuick());
}

// Each setter stores on every assignment, but notifies only on a change.
template <class T>
void CaptureSettings::assign(const QString &key, T &field, const T &value, const QVariant &stored,
                             void (CaptureSettings::*changedSignal)())
{
    // Compared before the field is overwritten, as afterwards the two would always be equal.
    const bool changed = !(field == value);
    field = value;
    TrovellaDefaults::write(defaults_, key, stored);
    // The signal comes last, so a slot that reads the setting back, from the object or from the
    // store, finds the new value.
    if (changed)
        emit(this->*changedSignal)();
}

// The field takes the enum and the store takes its text, which the constructor turns back with
// fromRawValue.
void CaptureSettings::setTheme(AppTheme theme)
{
    assign(themeKey, theme_, theme, rawValue(theme), &CaptureSettings::themeChanged);
}

void CaptureSettings::setAccent(AccentChoice accent)
{
    assign(accentKey, accent_, accent, rawValue(accent), &CaptureSettings::accentChanged);
}

void CaptureSettings::setCardSize(CardSize size)
{
    assign(cardSizeKey, cardSize_, size, rawValue(size), &CaptureSettings::cardSizeChanged);
}

// A bool needs no conversion, so it is passed twice: once for the field and once as the stored
// value. The other switches do the same.
void CaptureSettings::setCropThumbnails(bool on)
{
    assign(cropThumbnailsKey, cropThumbnails_, on, on, &CaptureSettings::cropThumbnailsChanged);
}

void CaptureSettings::setShowSidebarCounts(bool on)
{
    assign(showSidebarCountsKey, showSidebarCounts_, on, on,
           &CaptureSettings::showSidebarCountsChanged);
}

void CaptureSettings::setCaptureImages(bool on)
{
    assign(captureImagesKey, captureImages_, on, on, &CaptureSettings::captureImagesChanged);
}

void CaptureSettings::setCaptureLinks(bool on)
{
    assign(captureLinksKey, captureLinks_, on, on, &CaptureSettings::captureLinksChanged);
}

void CaptureSettings::setCaptureText(bool on)
{
    assign(captureTextKey, captureText_, on, on, &CaptureSettings::captureTextChanged);
}

void CaptureSettings::setPaused(bool on)
{
    assign(pausedKey, paused_, on, on, &CaptureSettings::pausedChanged);
}

void CaptureSettings::setDidOnboard(bool on)
{
    assign(didOnboardKey, didOnboard_, on, on, &CaptureSettings::didOnboardChanged);
}

// The whole list is written anew as one JSON value; entries are not stored one by one.
void CaptureSettings::setExcludedApps(const QList<ExcludedApp> &apps)
{
    assign(excludedAppsKey, excludedApps_, apps, ExcludedApp::toJson(apps),
           &CaptureSettings::excludedAppsChanged);
}

void CaptureSettings::setSnipShortcut(const Shortcut &shortcut)
{
    assign(snipShortcutKey, snipShortcut_, shortcut, shortcut.toJson(),
           &CaptureSettings::snipShortcutChanged);
    // Runs even when the shortcut is equal to the old one, unlike the signal, and after the new
    // value is stored. The callback may be unset.
    if (onShortcutsChanged)
        onShortcutsChanged();
}

void CaptureSettings::setQuickShortcut(const Shortcut &shortcut)
{
    assign(quickShortcutKey, quickShortcut_, shortcut, shortcut.toJson(),
           &CaptureSettings::quickShortcutChanged);
    if (onShortcutsChanged)
        onShortcutsChanged();
}

// Not written to the store, as it describes the current state of the shortcuts and not a choice of
// the user. An equal text returns early, so no signal is sent for it.
void CaptureSettings::setShortcutWarning(const QString &warning)
{
    if (shortcutWarning_ == warning)
        return;
    shortcutWarning_ = warning;
    emit shortcutWarningChanged();
}

void CaptureSettings::setClipboardWatchable(bool watchable)
{
    if (clipboardWatchable_ == watchable)
        return;
    clipboardWatchable_ = watchable;
    emit clipboardWatchableChanged();
}

void CaptureSettings::updateShortcutWarning(const HotKeyCenter &center)
{
    if (center.suspended())
        return;
    const bool snip = center.failed().count(1) > 0;
    const bool quick = center.failed().count(2) > 0;
    const bool changed = snip != snipRefused_ || quick != quickRefused_;
    snipRefused_ = snip;
    quickRefused_ = quick;
    const QString warning = center.registrationWarning();
    if (changed && warning == shortcutWarning_)
        emit shortcutWarningChanged();
    setShortcutWarning(warning);
}

// Looks only at the three kinds and not at paused_, so it can be true while capture is paused.
bool CaptureSettings::anyClipboardCapture() const
{
    return captureImages_ || captureLinks_ || captureText_;
}

QString CaptureSettings::statusLine() const
{
    if (paused_)
        return QStringLiteral("Clipboard capture paused. Snips still save.");
    QStringList kinds;
    if (captureImages_)
        kinds << QStringLiteral("images");
    if (captureLinks_)
        kinds << QStringLiteral("links");
    if (captureText_)
        kinds << QStringLiteral("text");
    if (kinds.isEmpty())
        return QStringLiteral("Saving snips only");
    if (!clipboardWatchable_)
        return QStringLiteral("Saving snips only. Copied items are not saved in this session.");
    // The C locale joins lists without "and"; read English there.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Saving snips and copied ") + locale.createSeparatedList(kinds);
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// This set is fixed and separate from excludedApps_, so editing that list does not alter it.
// Lookups in a QSet<QString> are case-sensitive, so a new app needs an entry for each spelling it
// may report.
const QSet<QString> &CaptureSettings::alwaysExcluded()
{
    // Desktop-file ids (and the bare window classes the resolver falls back
    // to) of password managers and keyring tools, in each spelling they ship.
    static const QSet<QString> ids{
        QStringLiteral("org.keepassxc.KeePassXC"),
        QStringLiteral("keepassxc"),
        QStringLiteral("KeePassXC"),
        QStringLiteral("keepass2"),
        QStringLiteral("KeePass2"),
        QStringLiteral("bitwarden"),
        QStringLiteral("Bitwarden"),
        QStringLiteral("com.bitwarden.desktop"),
        QStringLiteral("1password"),
        QStringLiteral("1Password"),
        QStringLiteral("proton-pass"),
        QStringLiteral("Proton Pass"),
        QStringLiteral("me.proton.Pass"),
        QStringLiteral("enpass"),
        QStringLiteral("Enpass"),
        QStringLiteral("nordpass"),
        QStringLiteral("NordPass"),
        QStringLiteral("nordpass_nordpass"),
        QStringLiteral("keeper-password-manager"),
        QStringLiteral("Keeper Password Manager"),
        QStringLiteral("org.gnome.seahorse.Application"),
        QStringLiteral("seahorse"),
        QStringLiteral("Seahorse"),
        QStringLiteral("org.kde.kwalletmanager"),
        QStringLiteral("org.kde.kwalletmanager5"),
        QStringLiteral("kwalletmanager5"),
        QStringLiteral("org.gnome.World.Secrets"),
        QStringLiteral("org.gnome.PasswordSafe"),
    };
    return ids;
}
