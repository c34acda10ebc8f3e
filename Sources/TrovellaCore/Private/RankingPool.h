#pragma once

// Ranks the matches of one search over parts of the rows at once, each part
// on a read-only connection and thread of its own, and merges the parts'
// best rows. The ranking function is given the phrases' counts over the
// whole table, so every part ranks as one search over all rows would.

#include "Database.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RankingPool {
public:
    // Up to fewMatches candidate rows, one connection ranks them all: that
    // is sooner than handing them out in parts. Throws DBError when a
    // connection cannot be opened.
    RankingPool(const QString &path, int connections, qint64 fewMatches);
    ~RankingPool();
    RankingPool(const RankingPool &) = delete;
    RankingPool &operator=(const RankingPool &) = delete;

    // The filter's best `limit` matches of the phrases (match joins them),
    // best first, whole
    // or as listed. Nothing when the connections saw the index in
    // different states (a write landed while they started) each time they
    // tried.
    std::optional<QList<Item>> best(const QStringList &phrases, const QString &match, ItemFilter filter, int limit,
                                    bool listed);
    // Stops the ranking running now, from any thread, with an error.
    void interrupt();
    // False when a phrase ends in a word of one character: each part would
    // first gather every indexed word that begins with it, the same work
    // and memory on every connection, so one connection ranks sooner.
    static bool pays(const QStringList &phrases);

private:
    // Runs work once for each connection, all at once, and rethrows the
    // first error any of them threw.
    void onEach(const std::function<void(Database &, size_t)> &work);
    void endReads();

    std::vector<std::unique_ptr<Database>> connections_;
    qint64 fewMatches_;
    std::atomic<bool> interrupted_{false};
};
