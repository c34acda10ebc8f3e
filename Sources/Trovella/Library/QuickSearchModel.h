#pragma once

#include "Database.h"
#include "Item.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class LibraryReader;

// The quick-search panel's search: the query, its results and the selected
// row. Every assignment of the query, also of the same text, searches again
// at once on the reader thread; the newest search's results are published
// here.
class QuickSearchModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QList<Item> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)

public:
    static constexpr int resultLimit = 40;

    // db must outlive the model.
    explicit QuickSearchModel(Database &db, QObject *parent = nullptr);

    QString query() const { return query_; }
    QList<Item> results() const { return results_; }
    int index() const { return index_; }
    int focusRequest() const { return focusRequest_; }

    void setQuery(const QString &query);
    void setIndex(int index);

    // Searches the query again; a failing search gives no results. The
    // selection goes back to the first row when the results arrive.
    void refresh();
    // True until the newest search's results have been published.
    bool isSearching() const;
    // The selected result; nothing when the index lies outside the results.
    std::optional<Item> current() const;
    // Moves the selection by delta, stopping at the first and last row.
    void move(int delta);
    // Asks the view to focus its search field.
    void requestFocus();

signals:
    void queryChanged();
    void resultsChanged();
    void indexChanged();
    void focusRequestChanged();

private:
    Database &db_;
    LibraryReader *reader_ = nullptr;
    QString query_;
    QList<Item> results_;
    int index_ = 0;
    int focusRequest_ = 0;
};
