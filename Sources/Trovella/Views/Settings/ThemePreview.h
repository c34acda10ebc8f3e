#pragma once

#include "CaptureSettings.h"
#include "ColorScheme.h"

#include <QWidget>

class QPainter;

// A miniature library window in plain shapes: sidebar, header, search field
// and two item tiles. Light and dark draw in their own scheme whatever the
// app's; the system preview is light on its left half and dark on its right.
class ThemePreview : public QWidget {
    Q_OBJECT
public:
    explicit ThemePreview(AppTheme theme, QWidget *parent = nullptr);

    AppTheme theme() const { return theme_; }

    static constexpr int previewHeight = 94;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintMiniature(QPainter &painter, ColorScheme scheme) const;

    AppTheme theme_;
};
