#pragma once

#include <QRegion>
#include <QWidget>

#include <functional>

class QKeyEvent;

// The floating quick-search window: frameless and above other windows. It sees every key press before the focused control does,
// and hides itself when it loses focus unless it is shown pinned. A pinned
// panel never takes focus.
class QuickPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 730;
    static constexpr int panelHeight = 450;
    static constexpr qreal cornerRadius = 12;

    // The window shape of a rounded rectangle.
    static QRegion roundedRegion(const QRect &rect, qreal radius);

    QuickPanel();

    // Sees every key press first; true means handled.
    std::function<bool(QKeyEvent *)> keyHandler;
    // Whether the window system gives the panel keyboard focus now, or is
    // about to; asked before the panel hides on a loss of focus.
    std::function<bool()> hasInputFocus;

    bool closesOnResignKey() const { return closesOnResignKey_; }
    // False shows the panel pinned: it cannot take focus and stays when
    // another window is clicked. Takes effect at the next show.
    void setClosesOnResignKey(bool closes);

    // Whether a compositor draws the panel: then it is a translucent window
    // with smooth corners, else a shaped one. A window's pixel format is
    // fixed when it is made, so a change while shown waits for the next
    // show; until then a compositor gone away leaves the panel shaped.
    void setCompositing(bool compositing);
    bool isTranslucent() const { return translucent_; }

    // Replaces the content.
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

    // Routes one key press through the key handler; true when it was handled.
    bool routeKey(QKeyEvent *event);

signals:
    // The panel was hidden; `resigned` when because it lost focus.
    void hidden(bool resigned);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncActive();
    void applyLook();
    void updateShape();
    void paintFrame();

    QWidget *content_ = nullptr;
    // Over the content while translucent: clears the corners, draws the outline.
    QWidget *frame_;
    bool compositing_ = false;
    bool translucent_ = false;
    bool closesOnResignKey_ = true;
    bool resigning_ = false;
};
