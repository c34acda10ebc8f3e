#pragma once

#include "Item.h"
#include "Shortcut.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

class QSettings;
class HotKeyCenter;

enum class AppTheme { system, light, dark };
enum class AccentChoice { terracotta, amber, green, teal, blue, violet, pink, graphite };
enum class CardSize { small, medium, large };

inline constexpr std::array<AppTheme, 3> allAppThemes{AppTheme::system, AppTheme::light,
                                                      AppTheme::dark};
inline constexpr std::array<AccentChoice, 8> allAccentChoices{
    AccentChoice::terracotta, AccentChoice::amber,  AccentChoice::green, AccentChoice::teal,
    AccentChoice::blue,       AccentChoice::violet, AccentChoice::pink,  AccentChoice::graphite};
inline constexpr std::array<CardSize, 3> allCardSizes{CardSize::small, CardSize::medium,
                                                      CardSize::large};

QString rawValue(AppTheme theme);
QString rawValue(AccentChoice accent);
QString rawValue(CardSize size);
template <> std::optional<AppTheme> fromRawValue<AppTheme>(const QString &raw);
template <> std::optional<AccentChoice> fromRawValue<AccentChoice>(const QString &raw);
template <> std::optional<CardSize> fromRawValue<CardSize>(const QString &raw);

// An app whose clipboard writes are never captured. bundleID is the app's
// desktop-file id.
struct ExcludedApp {
    QString bundleID;
    QString name;

    friend bool operator==(const ExcludedApp &, const ExcludedApp &) = default;

    // JSON: an array of {"bundleID", "name"} objects; both keys required.
    static QByteArray toJson(const QList<ExcludedApp> &apps);
    static std::optional<QList<ExcludedApp>> listFromJson(const QByteArray &json);
};

// The app's settings. Every stored setting is read once at creation (falling
// back to its default) and written to the store on every assignment, also of
// an equal value. Main thread only.
class CaptureSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppTheme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(AccentChoice accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(CardSize cardSize READ cardSize WRITE setCardSize NOTIFY cardSizeChanged)
    Q_PROPERTY(bool cropThumbnails READ cropThumbnails WRITE setCropThumbnails NOTIFY cropThumbnailsChanged)
    Q_PROPERTY(bool showSidebarCounts READ showSidebarCounts WRITE setShowSidebarCounts NOTIFY showSidebarCountsChanged)
    Q_PROPERTY(bool captureImages READ captureImages WRITE setCaptureImages NOTIFY captureImagesChanged)
    Q_PROPERTY(bool captureLinks READ captureLinks WRITE setCaptureLinks NOTIFY captureLinksChanged)
    Q_PROPERTY(bool captureText READ captureText WRITE setCaptureText NOTIFY captureTextChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool didOnboard READ didOnboard WRITE setDidOnboard NOTIFY didOnboardChanged)
    Q_PROPERTY(QList<ExcludedApp> excludedApps READ excludedApps WRITE setExcludedApps NOTIFY excludedAppsChanged)
    Q_PROPERTY(Shortcut snipShortcut READ snipShortcut WRITE setSnipShortcut NOTIFY snipShortcutChanged)
    Q_PROPERTY(Shortcut quickShortcut READ quickShortcut WRITE setQuickShortcut NOTIFY quickShortcutChanged)
    Q_PROPERTY(QString shortcutWarning READ shortcutWarning WRITE setShortcutWarning NOTIFY shortcutWarningChanged)
    Q_PROPERTY(bool clipboardWatchable READ clipboardWatchable WRITE setClipboardWatchable NOTIFY
                   clipboardWatchableChanged)

public:
    // Reads every setting from the store; the store must outlive the model.
    explicit CaptureSettings(QSettings &defaults, QObject *parent = nullptr);

    QSettings &defaults() const { return defaults_; }

    AppTheme theme() const { return theme_; }
    AccentChoice accent() const { return accent_; }
    CardSize cardSize() const { return cardSize_; }
    bool cropThumbnails() const { return cropThumbnails_; }
    bool showSidebarCounts() const { return showSidebarCounts_; }
    bool captureImages() const { return captureImages_; }
    bool captureLinks() const { return captureLinks_; }
    bool captureText() const { return captureText_; }
    // Stops clipboard capture only; snips are still saved.
    bool paused() const { return paused_; }
    bool didOnboard() const { return didOnboard_; }
    QList<ExcludedApp> excludedApps() const { return excludedApps_; }
    Shortcut snipShortcut() const { return snipShortcut_; }
    Shortcut quickShortcut() const { return quickShortcut_; }
    // Which global shortcuts the desktop refused; empty when none. Not stored.
    QString shortcutWarning() const { return shortcutWarning_; }
    // Whether the desktop refused the snip (hot key 1) or the quick-search
    // (hot key 2) shortcut; they change with the warning. Not stored.
    bool snipShortcutRefused() const { return snipRefused_; }
    bool quickShortcutRefused() const { return quickRefused_; }
    // Whether this session lets the app see copies made in other apps (the
    // platform's answer, set at start-up). Not stored: the switches keep
    // their values where copies cannot be seen.
    bool clipboardWatchable() const { return clipboardWatchable_; }

    void setTheme(AppTheme theme);
    void setAccent(AccentChoice accent);
    void setCardSize(CardSize size);
    void setCropThumbnails(bool on);
    void setShowSidebarCounts(bool on);
    void setCaptureImages(bool on);
    void setCaptureLinks(bool on);
    void setCaptureText(bool on);
    void setPaused(bool on);
    void setDidOnboard(bool on);
    void setExcludedApps(const QList<ExcludedApp> &apps);
    void setSnipShortcut(const Shortcut &shortcut);
    void setQuickShortcut(const Shortcut &shortcut);
    // Notifies only when the text changes.
    void setShortcutWarning(const QString &warning);
    // Notifies only on a change.
    void setClipboardWatchable(bool watchable);

    // Takes the hot-key center's refusals as the warning, except while the
    // center is suspended (the previous warning stays).
    void updateShortcutWarning(const HotKeyCenter &center);

    bool anyClipboardCapture() const;
    // One line saying what is being captured.
    QString statusLine() const;

    // Called after every assignment of either shortcut.
    std::function<void()> onShortcutsChanged;

    // Password managers and keyrings whose clipboard writes are never
    // captured, by desktop-file id (exact, case-sensitive).
    static const QSet<QString> &alwaysExcluded();

signals:
    void themeChanged();
    void accentChanged();
    void cardSizeChanged();
    void cropThumbnailsChanged();
    void showSidebarCountsChanged();
    void captureImagesChanged();
    void captureLinksChanged();
    void captureTextChanged();
    void pausedChanged();
    void didOnboardChanged();
    void excludedAppsChanged();
    void snipShortcutChanged();
    void quickShortcutChanged();
    void shortcutWarningChanged();
    void clipboardWatchableChanged();

private:
    template <class T>
    void assign(const QString &key, T &field, const T &value, const QVariant &stored,
                void (CaptureSettings::*changedSignal)());

    QSettings &defaults_;
    AppTheme theme_ = AppTheme::system;
    AccentChoice accent_ = AccentChoice::terracotta;
    CardSize cardSize_ = CardSize::medium;
    bool cropThumbnails_ = true;
    bool showSidebarCounts_ = true;
    bool captureImages_ = false;
    bool captureLinks_ = false;
    bool captureText_ = false;
    bool paused_ = false;
    bool didOnboard_ = false;
    QList<ExcludedApp> excludedApps_;
    Shortcut snipShortcut_ = Shortcut::defaultSnip();
    Shortcut quickShortcut_ = Shortcut::defaultQuick();
    QString shortcutWarning_;
    bool snipRefused_ = false;
    bool quickRefused_ = false;
    bool clipboardWatchable_ = true;
};
