#pragma once

// Listings and quick searches are published by a queued call from their
// reader thread: tests wait for the newest one.

#include "LibraryStore.h"
#include "QuickSearchModel.h"

#include <QTest>

inline bool waitForListing(const LibraryStore &store, int milliseconds = 10000)
{
    return QTest::qWaitFor([&] { return !store.isListing(); }, milliseconds);
}

inline bool waitForResults(const QuickSearchModel &model, int milliseconds = 10000)
{
    return QTest::qWaitFor([&] { return !model.isSearching(); }, milliseconds);
}
