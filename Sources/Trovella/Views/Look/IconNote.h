#pragma once

#include "ToneLabel.h"
#include "TrovellaIcon.h"

#include <QWidget>

class IconView;

// An icon beside a text that wraps onto as many lines as it needs, both in
// one tone; the icon stands level with the first line.
class IconNote : public QWidget {
    Q_OBJECT
public:
    IconNote(const QString &text, TrovellaIcon icon, int iconSize, Tone tone, const QFont &font,
             QWidget *parent = nullptr);

    QString text() const { return label_->fullText(); }
    void setText(const QString &text);
    ToneLabel *label() const { return label_; }

private:
    IconView *icon_;
    ToneLabel *label_;
};
