/*
 * Turns a query into a capped list of items and a selected position. Setting the query or
 * refreshing hands a search to the reader, whose returned closure replaces the results and resets
 * the position before signalling. In between, moves change the position alone, and the current
 * item is looked up from both.
 */
#include "QuickSearchModel.h"

#include "LibraryReader.h"

#include <QPointer>

QuickSearchModel::QuickSearchModel(Database &db, QObject *parent)
    : QObject(parent), db_(db), reader_(new LibraryReader(db, QStringLiteral("trovella.quicksearch"), this))
{
}

void QuickSearchModel::setQuery(const QString &query)
{
    const bool changed = query_ != query;
    query_ = query;
    if (changed)
        emit queryChanged();
    refresh();
}

void QuickSearchModel::setIndex(int index)
{
    if (index_ == index)
        return;
    index_ = index;
    emit indexChanged();
}

void QuickSearchModel::refresh()
{
    QPointer<QuickSearchModel> self(this);
    // Copied because the search runs on the reader thread, while query_ may change here.
    const QString query = query_;
    reader_->latest([self, query](Database &db) -> std::function<void()> {
        QList<Item> found;
        try {
            found = db.items(ItemFilter::all, query, resultLimit);
        } catch (const DBError &) {
        }
        return [self, found] {
            if (!self)
                return;
            // Both are in place before anyone hears of either.
            self->results_ = found;
            self->index_ = 0;
            emit self->resultsChanged();
            // The view follows the selection on every refresh, also when it stays 0.
            emit self->indexChanged();
        };
    });
}

bool QuickSearchModel::isSearching() const
{
    return reader_->busy();
}

std::optional<Item> QuickSearchModel::current() const
{
    // setIndex stores any number unchecked, and an empty list still has index 0.
    if (index_ < 0 || index_ >= results_.size())
        return std::nullopt;
    return results_.at(index_);
}

void QuickSearchModel::move(int delta)
{
    if (results_.isEmpty())
        return;
    // Added in 64 bits so a huge delta cannot overflow. With 40 results, index 38 and delta 5 give
    // 43, clamped to 39.
    setIndex(int(qMin<qint64>(results_.size() - 1, qMax<qint64>(0, qint64(index_) + delta))));
}

void QuickSearchModel::requestFocus()
{
    // A counter makes each request a new value, even when repeated.
    ++focusRequest_;
    emit focusRequestChanged();
}
