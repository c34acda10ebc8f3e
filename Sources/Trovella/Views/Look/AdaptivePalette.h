#pragma once

#include "ColorScheme.h"
#include "LibraryPalette.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPalette>

#include <optional>

class QWidget;

// Keeps palette roles of a widget on adaptive colours: set at once and set
// again whenever the widget's appearance changes. A role given no colour is
// transparent.
class AdaptivePalette : public QObject {
    Q_OBJECT
public:
    using Roles = QList<QPair<QPalette::ColorRole, std::optional<AdaptiveColor>>>;

    // Lives as long as the widget.
    static AdaptivePalette *bind(QWidget *widget, const Roles &roles);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AdaptivePalette(QWidget *widget, const Roles &roles);
    void apply();

    QWidget *widget_;
    Roles roles_;
};
