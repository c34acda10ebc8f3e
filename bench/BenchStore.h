#pragma once

#include "Database.h"
#include "FakePasteboard.h"
#include "FakeTextRecognizer.h"
#include "FakeWorkspace.h"
#include "LibraryStore.h"
#include "TrovellaPaths.h"

#include <functional>
#include <memory>

// The store over the library's own database with a fake clipboard and
// workspace; `fill` runs on the database before the store opens it.
struct BenchStore {
    std::unique_ptr<Database> db;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    std::unique_ptr<LibraryStore> store;

    explicit BenchStore(const std::function<void(Database &)> &fill = {})
    {
        TrovellaPaths::ensure();
        db = std::make_unique<Database>(TrovellaPaths::database());
        if (fill)
            fill(*db);
        store = std::make_unique<LibraryStore>(
            *db, pasteboard, LibraryStore::Platform{&workspace, std::make_shared<FakeTextRecognizer>()});
    }
};
