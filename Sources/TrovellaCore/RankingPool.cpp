#include "RankingPool.h"

#include "MatchRank.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <latch>
#include <limits>
#include <memory>

namespace {

// One set of threads for every pool: each thread keeps the memory its
// largest ranking needed for the next one.
QThreadPool &rankingThreads()
{
    static QThreadPool *threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(
            std::max(1, std::min(Database::maxRankingConnections, QThread::idealThreadCount()) - 1));
        return pool;
    }();
    return *threads;
}

} // namespace

RankingPool::RankingPool(const QString &path, int connections, qint64 fewMatches)
    : fewMatches_(fewMatches)
{
    for (int i = 0; i < connections; ++i) {
        auto connection = std::make_unique<Database>(path, true);
        // Pages come through the mapping; the cache holds little else.
        connection->tuneForReads(false);
        connections_.push_back(std::move(connection));
    }
}

// Every job of a ranking ends before best() returns.
RankingPool::~RankingPool() = default;

bool RankingPool::pays(const QStringList &phrases)
{
    for (const QString &phrase : phrases) {
        // The characters of the last word, from its end back to the first
        // that is no letter or number.
        const QList<uint> characters = phrase.toUcs4();
        int length = 0;
        for (auto c = characters.crbegin(); c != characters.crend(); ++c) {
            if (QChar::isLetterOrNumber(char32_t(*c)))
                ++length;
            else if (length > 0)
                break;
        }
        if (length <= 1)
            return false;
    }
    return true;
}

void RankingPool::interrupt()
{
    interrupted_ = true;
    for (const auto &connection : connections_)
        connection->interrupt();
}

void RankingPool::onEach(const std::function<void(Database &, size_t)> &work)
{
    if (interrupted_)
        throw DBError(QStringLiteral("interrupted"));
    // Shared with the jobs: a job may still be leaving count_down() when
    // the wait here has returned.
    struct Run {
        explicit Run(size_t jobs) : errors(jobs), done(std::ptrdiff_t(jobs)) {}
        std::vector<std::exception_ptr> errors;
        std::latch done;
    };
    const auto state = std::make_shared<Run>(connections_.size());
    auto run = [this, &work](Run &shared, size_t k) {
        try {
            work(*connections_[k], k);
        } catch (...) {
            shared.errors[k] = std::current_exception();
        }
        shared.done.count_down();
    };
    for (size_t k = 1; k < connections_.size(); ++k)
        rankingThreads().start([run, state, k] { run(*state, k); });
    run(*state, 0);
    state->done.wait();
    for (const std::exception_ptr &error : state->errors)
        if (error)
            std::rethrow_exception(error);
}

void RankingPool::endReads()
{
    // Ending a read loses nothing; an error here changes no result.
    for (const auto &connection : connections_) {
        try {
            connection->endRead();
        } catch (const DBError &) {
        }
    }
}

std::optional<QList<Item>> RankingPool::best(const QStringList &phrases, const QString &match, ItemFilter filter,
                                             int limit, bool listed)
{
    interrupted_ = false;
    const size_t parts = connections_.size();
    // Where the parts are cut. The first and the last part are open-ended,
    // so a row written since is in one of them.
    const std::optional<std::pair<qint64, qint64>> keys = connections_.front()->indexedKeys();
    if (!keys)
        return QList<Item>();
    const long double span = static_cast<long double>(keys->second) - static_cast<long double>(keys->first) + 1;
    auto firstOf = [&](size_t k) {
        return k == 0 ? std::numeric_limits<qint64>::min()
                      : keys->first + qint64(span * static_cast<long double>(k) / static_cast<long double>(parts));
    };
    auto lastOf = [&](size_t k) { return k + 1 == parts ? std::numeric_limits<qint64>::max() : firstOf(k + 1) - 1; };
    const std::pair<qint64, qint64> everyKey{firstOf(0), lastOf(parts - 1)};

    for (int attempt = 0; attempt < 3; ++attempt) {
        struct Reads {
            RankingPool &pool;
            ~Reads() { pool.endReads(); }
        } reads{*this};
        std::vector<QByteArray> versions(parts);
        std::vector<std::vector<qint64>> counts(parts);
        onEach([&](Database &connection, size_t k) {
            connection.beginRead();
            versions[k] = connection.indexVersion();
            for (const QString &phrase : phrases)
                counts[k].push_back(connection.countRows(phrase, firstOf(k), lastOf(k)));
        });
        if (std::adjacent_find(versions.begin(), versions.end(), std::not_equal_to<>()) != versions.end())
            continue;
        std::vector<qint64> hits(size_t(phrases.size()), 0);
        for (const std::vector<qint64> &part : counts)
            for (size_t p = 0; p < part.size(); ++p)
                hits[p] += part[p];
        const QByteArray packed = MatchRank::packHits(hits);

        // No more rows match than hold the rarest phrase.
        Database &first = *connections_.front();
        if (*std::min_element(hits.begin(), hits.end()) <= fewMatches_) {
            std::vector<qint64> kept;
            for (const Database::RankedRow &row : first.rankRows(match, filter, limit, everyKey, packed))
                kept.push_back(row.key);
            return first.itemsWithKeys(kept, listed);
        }

        std::vector<std::vector<Database::RankedRow>> rows(parts);
        onEach([&](Database &connection, size_t k) {
            rows[k] = connection.rankRows(match, filter, limit, {firstOf(k), lastOf(k)}, packed);
        });
        std::vector<Database::RankedRow> all;
        for (auto &part : rows)
            all.insert(all.end(), part.begin(), part.end());
        const auto kept = std::min(all.size(), size_t(std::max(0, limit)));
        std::partial_sort(all.begin(), all.begin() + std::ptrdiff_t(kept), all.end(), Database::RankedRow::before);

        // Each connection reads a run of the rows kept, in the state it ranked.
        std::vector<std::vector<qint64>> runs(parts);
        for (size_t i = 0; i < kept; ++i)
            runs[i * parts / kept].push_back(all[i].key);
        std::vector<QList<Item>> read(parts);
        onEach([&](Database &connection, size_t k) {
            if (!runs[k].empty())
                read[k] = connection.itemsWithKeys(runs[k], listed);
        });
        QList<Item> result;
        result.reserve(qsizetype(kept));
        for (QList<Item> &run : read)
            result.append(std::move(run));
        return result;
    }
    return std::nullopt;
}
