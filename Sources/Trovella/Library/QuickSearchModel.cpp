#include "QuickSearchModel.h"

QuickSearchModel::QuickSearchModel(Database &db, QObject *parent) : QObject(parent), db_(db) {}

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
    QList<Item> found;
    try {
        found = db_.items(ItemFilter::all, query_, resultLimit);
    } catch (const DBError &) {
    }
    // Both are in place before anyone hears of either.
    results_ = found;
    index_ = 0;
    emit resultsChanged();
    // The view follows the selection on every refresh, also when it stays 0.
    emit indexChanged();
}

std::optional<Item> QuickSearchModel::current() const
{
    if (index_ < 0 || index_ >= results_.size())
        return std::nullopt;
    return results_.at(index_);
}

void QuickSearchModel::move(int delta)
{
    if (results_.isEmpty())
        return;
    setIndex(int(qMin<qint64>(results_.size() - 1, qMax<qint64>(0, qint64(index_) + delta))));
}

void QuickSearchModel::requestFocus()
{
    ++focusRequest_;
    emit focusRequestChanged();
}
