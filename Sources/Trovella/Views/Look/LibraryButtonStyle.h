#pragma once

#include "IconSet.h"
#include "TrovellaTheme.h"

#include <QFont>
#include <QPushButton>

#include <optional>

// The app's one button look: prominent (accent-filled) or plain (surface),
// compact or regular.
class LibraryButtonStyle {
public:
    explicit LibraryButtonStyle(bool prominent = false, bool compact = false)
        : prominent_(prominent), compact_(compact) {}

    bool prominent() const { return prominent_; }
    bool compact() const { return compact_; }

    int height() const { return compact_ ? 30 : 35; }
    int horizontalPadding() const { return compact_ ? 7 : 13; }
    qreal cornerRadius() const { return compact_ ? 8 : 10; }
    QFont font() const;

    struct Content {
        QString title;
        std::optional<TrovellaIcon> icon;
        int iconSize = 0;
    };

    // Natural size: the content's width plus padding, the style's fixed height.
    QSize sizeFor(const Content &content) const;
    // Paints the whole button into `rect` (shadow excluded: the widget adds it).
    void paint(QPainter &painter, const QRectF &rect, const Content &content, const Look &look,
               bool pressed, bool enabled) const;
    QPainterPath shape(const QRectF &rect) const;

private:
    bool prominent_;
    bool compact_;
};

// A push button drawn in LibraryButtonStyle; the rounded shape is its hit area.
class LibraryButton : public QPushButton {
    Q_OBJECT
public:
    explicit LibraryButton(const QString &title, LibraryButtonStyle style = LibraryButtonStyle(),
                           QWidget *parent = nullptr);
    LibraryButton(const QString &title, TrovellaIcon icon, int iconSize,
                  LibraryButtonStyle style = LibraryButtonStyle(), QWidget *parent = nullptr);

    void setButtonStyle(LibraryButtonStyle style);
    LibraryButtonStyle buttonStyle() const { return style_; }
    void setTrovellaIcon(std::optional<TrovellaIcon> icon, int size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    LibraryButtonStyle::Content content() const;

    LibraryButtonStyle style_;
    std::optional<TrovellaIcon> icon_;
    int iconSize_ = 0;
};
