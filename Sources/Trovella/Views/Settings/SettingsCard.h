#pragma once

#include <QWidget>

class QVBoxLayout;

// A rounded card behind settings content: surface fill, a one-pixel line
// stroked inside the edge over the content. It adds no margin: rows bring
// their own, other content insets itself (typically by 12).
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget *parent = nullptr);
    // A card holding `content` edge to edge.
    SettingsCard(QWidget *content, QWidget *parent);

    // Stacked top to bottom, no spacing.
    QVBoxLayout *stack() const { return stack_; }
    void add(QWidget *widget);
    // The line between two rows: it starts where the row titles start and
    // runs to the card's trailing edge.
    void addInsetDivider();
    // A line across the whole card.
    void addDivider();

    static constexpr qreal radius = 10;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    class Stroke;

    QVBoxLayout *stack_;
    QWidget *stroke_ = nullptr;
};
