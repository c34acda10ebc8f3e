#pragma once

#include "IconSet.h"

#include <QWidget>

class SettingsSymbol;
class ToneLabel;

// One row of a settings card: icon tile, title over a wrapping detail, and
// a trailing control (a switch, key hint, recorder or button; none leaves
// the space empty). A long detail makes the row taller, never cut off.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(TrovellaIcon icon, const QString &title, const QString &detail, QWidget *control = nullptr,
                QWidget *parent = nullptr);

    SettingsSymbol *symbol() const { return symbol_; }
    ToneLabel *titleLabel() const { return title_; }
    ToneLabel *detailLabel() const { return detail_; }
    QWidget *control() const { return control_; }

    // Where titles start: the row's margin, the tile and the spacing. Inset
    // dividers in a card begin here.
    static constexpr int textInset = 13 + 30 + 11;

private:
    SettingsSymbol *symbol_;
    ToneLabel *title_;
    ToneLabel *detail_;
    QWidget *control_;
};
