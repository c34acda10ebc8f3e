#pragma once

#include "Item.h"
#include "PaletteBackground.h"

#include <QWidget>

#include <functional>

class ItemListModel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QuickPreview;
class QuickSearchModel;
class QHBoxLayout;
class QToolButton;
class ToneLabel;
class IconView;
class HintButton;

// The quick-search panel's content: the search field, the results with the
// selected row, a preview of the selected item, the empty states and a
// footer with the count and the actions' key hints.
class QuickSearchView : public PaletteBackground {
    Q_OBJECT
public:
    using Action = std::function<void(const Item &)>;

    QuickSearchView(QuickSearchModel &model, Action onCopy, Action onOpen, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return field_; }
    QListView *resultsList() const { return list_; }

    // The second line of a result row.
    static QString detailLine(const Item &item);
    // The footer's count text.
    static QString countText(const QString &query, qsizetype results);
    // The empty body's message.
    static QString emptyMessage(const QString &query);

    static constexpr int previewWidth = 286;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void modelChanged();
    void indexChanged();
    void focusField();

    QuickSearchModel &model_;
    Action onCopy_;
    Action onOpen_;
    ItemListModel *items_;
    QLineEdit *field_;
    QToolButton *clear_;
    QStackedWidget *body_;
    QListView *list_;
    QuickPreview *preview_ = nullptr;
    QHBoxLayout *resultsLayout_;
    IconView *emptyIcon_;
    ToneLabel *emptyTitle_;
    ToneLabel *emptyDetail_;
    ToneLabel *count_;
    HintButton *copyHint_;
    HintButton *openHint_;
};

// A footer button: a key cap, then its title.
class HintButton : public QWidget {
    Q_OBJECT
public:
    HintButton(const QString &title, const QString &keys, QWidget *parent = nullptr);

    QString title() const { return title_; }
    QString keys() const { return keys_; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString title_;
    QString keys_;
};

// The selected result at the right of the panel.
class QuickPreview : public PaletteBackground {
    Q_OBJECT
public:
    explicit QuickPreview(const Item &item, QWidget *parent = nullptr);
    const Item &item() const { return item_; }

private:
    Item item_;
};
