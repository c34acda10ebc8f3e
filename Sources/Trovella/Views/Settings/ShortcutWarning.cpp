/*
 * Shows the settings' shortcut warning as an icon beside wrapping text and hides itself when its
 * scope has nothing to show. Each change signal runs refresh(), which asks applies() and then sets
 * text and visibility together, so the two can't disagree.
 */
#include "ShortcutWarning.h"

#include "CaptureSettings.h"
#include "IconSet.h"
#include "SystemColor.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The warning's icon in the system orange.
class WarningIcon : public QWidget {
public:
    explicit WarningIcon(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintIcon(painter, TrovellaIcon::warning, QRectF(rect()), Look::of(this).resolve(SystemColor::orange));
    }
};

} // namespace

ShortcutWarning::ShortcutWarning(CaptureSettings &settings, Scope scope, QWidget *parent)
    : QWidget(parent), settings_(settings), scope_(scope)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new WarningIcon(this), 0, Qt::AlignTop);
    text_ = new ToneLabel(QString(), Tone::primary, TrovellaFont::system(TrovellaFont::callout), this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    line->addWidget(text_, 1);
    connect(&settings, &CaptureSettings::shortcutWarningChanged, this, &ShortcutWarning::refresh);
    // The signal reports only later changes; a warning that already exists is picked up here.
    refresh();
}

bool ShortcutWarning::applies(const CaptureSettings &settings, Scope scope)
{
    if (settings.shortcutWarning().isEmpty())
        return false;
    // With a warning text set but the snip shortcut not refused, `any` gives true and `snip` gives
    // false.
    return scope == Scope::any || settings.snipShortcutRefused();
}

void ShortcutWarning::refresh()
{
    const bool shown = applies(settings_, scope_);
    text_->setText(shown ? settings_.shortcutWarning() : QString());
    setVisible(shown);
}
