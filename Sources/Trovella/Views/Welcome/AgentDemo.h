#pragma once

#include "LibraryPalette.h"

#include <utility>

#include <QList>
#include <QString>
#include <QWidget>

class Loop;
class QPainter;
struct Look;

// A looping agent conversation: a request types in, four snip cards
// arrive, each card's warning turns into a check one after the other and a
// status line counts along. Takes the width it is offered; its height
// follows its content.
class AgentDemo : public QWidget {
    Q_OBJECT
public:
    static constexpr double period = 9;
    static constexpr double resting = 0.9;

    struct Snip {
        QString title;
        // A top-to-bottom gradient: each colour at its opacity.
        QList<std::pair<const AdaptiveColor *, qreal>> colors;
    };
    static QString defaultRequest();
    static QList<Snip> defaultSnips();

    explicit AgentDemo(QWidget *parent = nullptr);
    AgentDemo(const QString &request, const QList<Snip> &snips, QWidget *parent = nullptr);

    Loop &loop() const { return *loop_; }

    // What the frame at progress t shows.
    static QString typedText(const QString &request, double t);
    static int fixedCount(int snips, double t);
    struct Status {
        bool done = false;
        QString text;
    };
    static Status status(int snips, double t);

    static void paintFrame(QPainter &painter, const QRectF &rect, double t, const QString &request,
                           const QList<Snip> &snips, const Look &look);
    static int heightForContent();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString request_;
    QList<Snip> snips_;
    Loop *loop_;
};
