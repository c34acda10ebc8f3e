#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;
class QWidget;

// Keeps a text preview's frame as tall as its text wrapped at the width it
// has now, between 44 and 220; the text scrolls only beyond that. Lives as
// long as the frame.
class PreviewHeight : public QObject {
public:
    PreviewHeight(QPlainTextEdit *text, QWidget *frame, const QString &content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int minimum = 44;
    static constexpr int maximum = 220;

    void fit();

    QPlainTextEdit *text_;
    QWidget *frame_;
    QString content_;
};
