#pragma once

#include <QWidget>

class QLabel;
class ToneLabel;

// A page's heading: a large bold title over a muted explanation that wraps
// onto as many lines as it needs.
class SettingsHeading : public QWidget {
    Q_OBJECT
public:
    SettingsHeading(const QString &title, const QString &detail, QWidget *parent = nullptr);

    // A section title inside a page, in the headline style.
    static ToneLabel *headline(const QString &text, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }
    ToneLabel *detailLabel() const { return detail_; }

private:
    QLabel *title_;
    ToneLabel *detail_;
};
