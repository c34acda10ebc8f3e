#pragma once

#include <QAbstractButton>
#include <QWidget>

class QGraphicsOpacityEffect;

// A label with a turning chevron that shows or hides the content below
// it. Disabled, it neither opens nor closes and is drawn half transparent.
class Disclosure : public QWidget {
    Q_OBJECT
public:
    Disclosure(const QString &label, QWidget *content, QWidget *parent = nullptr);

    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QString label() const;
    void setLabel(const QString &label);
    QAbstractButton *header() const { return header_; }
    QWidget *content() const { return content_; }

signals:
    void expandedChanged(bool expanded);

protected:
    void changeEvent(QEvent *event) override;

private:
    class Header;

    QAbstractButton *header_;
    QWidget *content_;
    QGraphicsOpacityEffect *fade_;
    bool expanded_ = false;
};
