/*
 * Builds the Appearance page and keeps its controls in step with CaptureSettings. The flow is one
 * way round: a click calls a setter on the settings, a change signal from the settings runs
 * refresh(), and refresh() copies the stored values back into the controls. The page holds no
 * second copy of a choice, so a change made elsewhere reaches the controls by the same path as a
 * click here. The theme tiles follow this strictly and never check themselves. The constructor
 * runs refresh() once at its end, when the controls it fills exist.
 */
#include "AppearanceSettingsTab.h"

#include "AccessibleMarks.h"
#include "AccentSwatch.h"
#include "CaptureSettings.h"
#include "IconView.h"
#include "LibraryPalette.h"
#include "SegmentedControl.h"
#include "SettingsCard.h"
#include "SettingsHeading.h"
#include "SettingsRow.h"
#include "SettingsSwitch.h"
#include "ThemePreview.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

// One theme: its preview over its icon and name, outlined in the accent
// with a check when it is the current theme.
class AppearanceSettingsTab::ThemeButton : public QAbstractButton {
public:
    ThemeButton(AppTheme theme, QWidget *parent) : QAbstractButton(parent), theme_(theme)
    {
        const QString title = label(rawValue(theme));
        setText(title);
        setAccessibleName(title);
        // Only the system tile gets a description, since its name alone does not say that it
        // follows the desktop.
        if (theme == AppTheme::system)
            setAccessibleDescription(QStringLiteral("Follows the desktop appearance"));
        // Checkable so that the checked state can hold the selection; only setSelected() changes
        // it, because nextCheckState() does nothing.
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(8, 8, 8, 10);
        stack->setSpacing(10);
        stack->addWidget(new ThemePreview(theme, this));
        auto *line = new QHBoxLayout;
        line->setContentsMargins(3, 0, 3, 0);
        line->setSpacing(5);
        const TrovellaIcon icon = theme == AppTheme::system ? TrovellaIcon::desktop
                                  : theme == AppTheme::light ? TrovellaIcon::sun
                                                             : TrovellaIcon::moon;
        icon_ = new IconView(icon, 16, Tone::secondary, this);
        line->addWidget(icon_);
        auto *name = new ToneLabel(title, Tone::primary, TrovellaFont::system(TrovellaFont::callout, QFont::DemiBold),
                                   this);
        // Lets presses on the name reach the tile beneath, so the text is part of the click
        // target.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(name);
        line->addStretch(1);
        check_ = new IconView(TrovellaIcon::checkCircle, 16, std::nullopt, this);
        line->addWidget(check_);
        stack->addLayout(line);
        // Hides the check until refresh() marks the current theme. It has to follow the creation
        // of icon_ and check_, which it uses.
        setSelected(false);
    }

    AppTheme theme() const { return theme_; }

    void setSelected(bool selected)
    {
        // The checked state also picks the outline in paintEvent(), hence the update() below.
        setChecked(selected);
        icon_->setTone(selected ? std::nullopt : std::optional<Tone>(Tone::secondary));
        check_->setVisible(selected);
        update();
    }

protected:
    // A click would otherwise flip the checked state by itself. Left empty, it still emits
    // clicked, and the tile becomes selected only once the settings report the new theme; clicking
    // the current theme cannot uncheck it.
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = Look::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, look.resolve(LibraryPalette::surface));
        const qreal width = isChecked() ? 2 : 1;
        painter.setPen(QPen(isChecked() ? look.accentColor() : look.resolve(LibraryPalette::line), width));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path moves in by half the stroke to stay inside
        // the widget. With width 2 the inset is 1 and the radius 11, which puts the outer edge of
        // the stroke on the filled shape's radius of 12.
        const qreal half = width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 12 - half, 12 - half);
    }

private:
    AppTheme theme_;
    IconView *icon_;
    IconView *check_;
};

// Upper-cases the first character and leaves the rest alone: "light" gives "Light". An empty name
// comes back empty.
QString AppearanceSettingsTab::label(const QString &rawValue)
{
    return rawValue.isEmpty() ? rawValue : rawValue.left(1).toUpper() + rawValue.mid(1);
}

AppearanceSettingsTab::AppearanceSettingsTab(CaptureSettings &settings, QWidget *parent)
    : QWidget(parent), settings_(settings)
{
    // The click handlers hold this guarded pointer and do nothing once the settings are gone.
    // refresh() can use the settings_ reference directly, since it runs from this constructor or
    // from a signal of that same object.
    QPointer<CaptureSettings> s = &settings;
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    stack->addWidget(new SettingsHeading(QStringLiteral("Appearance"),
                                         QStringLiteral("Choose a theme or follow the appearance of your desktop."),
                                         this));

    auto *themes = new QHBoxLayout;
    themes->setSpacing(12);
    for (AppTheme theme : allAppThemes) {
        auto *button = new ThemeButton(theme, this);
        // The theme is captured by value, so each tile keeps its own. The handler leaves the
        // tile's look to refresh().
        connect(button, &QAbstractButton::clicked, this, [s, theme] {
            if (s)
                s->setTheme(theme);
        });
        themes_ << button;
        themes->addWidget(button, 1);
    }
    stack->addLayout(themes);

    auto *accentSection = new QVBoxLayout;
    accentSection->setSpacing(9);
    accentSection->addWidget(SettingsHeading::headline(QStringLiteral("Accent color"), this));
    auto *accentRow = new QWidget;
    auto *row = new QHBoxLayout(accentRow);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    for (AccentChoice accent : allAccentChoices) {
        auto *swatch = new AccentSwatch(accent, false, accentRow);
        connect(swatch, &QAbstractButton::clicked, this, [s, accent] {
            if (s)
                s->setAccent(accent);
        });
        swatches_ << swatch;
        row->addWidget(swatch);
    }
    row->addStretch(1);
    row->addSpacing(8);
    accentName_ = new ToneLabel(QString(), Tone::secondary, TrovellaFont::system(TrovellaFont::callout), accentRow);
    // The swatches already say it.
    // The selected swatch already says its name.
    AccessibleMarks::decoration(accentName_);
    row->addWidget(accentName_);
    accentSection->addWidget(new SettingsCard(accentRow, this));
    stack->addLayout(accentSection);

    auto *layoutSection = new QVBoxLayout;
    layoutSection->setSpacing(9);
    layoutSection->addWidget(SettingsHeading::headline(QStringLiteral("Library layout"), this));
    auto *card = new SettingsCard(this);
    QStringList sizes;
    // Segments are added in the order of allCardSizes, so a segment's index is also the index of
    // its size. The handler below and refresh() both rely on this.
    for (CardSize size : allCardSizes)
        sizes << label(rawValue(size));
    cardSize_ = new SegmentedControl(QStringLiteral("Card size"), sizes);
    connect(cardSize_, &SegmentedControl::activated, this, [s](int index) {
        // An index outside the list, such as -1, is dropped before the cast to size_t would turn
        // it into a huge one.
        if (s && index >= 0 && index < int(allCardSizes.size()))
            s->setCardSize(allCardSizes[size_t(index)]);
    });
    card->add(new SettingsRow(TrovellaIcon::squaresFour, QStringLiteral("Card size"),
                              QStringLiteral("Smaller cards fit more on screen."), cardSize_));
    card->addInsetDivider();
    crop_ = new SettingsSwitch(QStringLiteral("Crop images to fill cards"));
    // clicked comes from the user's clicks and not from setChecked(), so refresh() can set the
    // switch without writing the setting again.
    connect(crop_, &QAbstractButton::clicked, this, [s](bool on) {
        if (s)
            s->setCropThumbnails(on);
    });
    card->add(new SettingsRow(TrovellaIcon::cornersOut, QStringLiteral("Crop images to fill cards"),
                              QStringLiteral("Turn off to see each picture whole."), crop_));
    card->addInsetDivider();
    counts_ = new SettingsSwitch(QStringLiteral("Show counts in the sidebar"));
    connect(counts_, &QAbstractButton::clicked, this, [s](bool on) {
        if (s)
            s->setShowSidebarCounts(on);
    });
    card->add(new SettingsRow(TrovellaIcon::listBullets, QStringLiteral("Show counts in the sidebar"),
                              QStringLiteral("Display a total next to each filter."), counts_));
    layoutSection->addWidget(card);
    stack->addLayout(layoutSection);

    // One handler serves the five signals and rereads every value. A setting added to this page
    // needs its change signal here too, or its control will not follow changes made elsewhere.
    for (auto changed : {&CaptureSettings::themeChanged, &CaptureSettings::accentChanged,
                         &CaptureSettings::cardSizeChanged, &CaptureSettings::cropThumbnailsChanged,
                         &CaptureSettings::showSidebarCountsChanged})
        connect(&settings, changed, this, &AppearanceSettingsTab::refresh);
    refresh();
}

void AppearanceSettingsTab::refresh()
{
    // The cast holds because the constructor puts nothing but ThemeButton objects into themes_.
    for (QAbstractButton *button : std::as_const(themes_)) {
        auto *theme = static_cast<ThemeButton *>(button);
        theme->setSelected(theme->theme() == settings_.theme());
    }
    for (AccentSwatch *swatch : std::as_const(swatches_))
        swatch->setSelected(swatch->accent() == settings_.accent());
    accentName_->setText(AccentSwatch::name(settings_.accent()));
    // Turns the stored size back into its segment's index; if no entry matches, the selection
    // stays as it was.
    for (size_t i = 0; i < allCardSizes.size(); ++i)
        if (allCardSizes[i] == settings_.cardSize())
            cardSize_->setSelectedIndex(int(i));
    crop_->setChecked(settings_.cropThumbnails());
    counts_->setChecked(settings_.showSidebarCounts());
}
