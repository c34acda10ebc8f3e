#pragma once

#include <QList>
#include <QWidget>

class AccentSwatch;
class CaptureSettings;
class QAbstractButton;
class SegmentedControl;
class SettingsSwitch;
class ToneLabel;

// The Appearance page: theme (system, light, dark) with a preview of
// each, the accent colour, and the library window's layout options. Every
// control writes its setting at once and follows changes made elsewhere.
class AppearanceSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceSettingsTab(CaptureSettings &settings, QWidget *parent = nullptr);

    QList<QAbstractButton *> themeButtons() const { return themes_; }
    QList<AccentSwatch *> swatches() const { return swatches_; }
    ToneLabel *accentName() const { return accentName_; }
    SegmentedControl *cardSize() const { return cardSize_; }
    SettingsSwitch *cropSwitch() const { return crop_; }
    SettingsSwitch *countsSwitch() const { return counts_; }

    // A choice's stored name with its first letter upper-cased.
    static QString label(const QString &rawValue);

private:
    class ThemeButton;

    void refresh();

    CaptureSettings &settings_;
    QList<QAbstractButton *> themes_;
    QList<AccentSwatch *> swatches_;
    ToneLabel *accentName_;
    SegmentedControl *cardSize_;
    SettingsSwitch *crop_;
    SettingsSwitch *counts_;
};
