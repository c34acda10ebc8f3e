#pragma once

#include "Pasteboard.h"

#include <QMap>
#include <QMimeData>
#include <optional>

// An in-memory clipboard for tests: content set by "other applications"
// with setContent, by us with setMimeData.
class FakePasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override { return count_; }
    QStringList formats() const override { return content_.keys(); }
    std::optional<QByteArray> data(const QString &format) const override;
    std::optional<QString> text() const override;
    bool ownsContent() const override { return owned_; }
    void setMimeData(QMimeData *data) override;

    // Another application copies: format -> bytes.
    void setContent(const QMap<QString, QByteArray> &content);
    // Makes the content change (as another client would) while the next
    // data or text request is served.
    void changeDuringNextRead() { changeOnRead_ = true; }
    int writes() const { return writes_; }

private:
    void readHappened() const;

    QMap<QString, QByteArray> content_;
    mutable qint64 count_ = 0;
    mutable bool changeOnRead_ = false;
    bool owned_ = false;
    int writes_ = 0;
};
