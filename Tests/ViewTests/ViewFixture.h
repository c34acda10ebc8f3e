#pragma once

// A library with a store over fakes (the store tests' fixture), plus items
// of every kind written straight into the database.

#include "../ServicesTests/StoreFixture.h"

#include "AppServices.h"
#include "CaptureSettings.h"
#include "Hashing.h"

#include <QSettings>

Q_DECLARE_METATYPE(Item)

inline Item fixtureItem(ItemKind kind, const QString &title, double createdAt)
{
    Item item;
    item.id = Item::newID();
    item.kind = kind;
    item.method = CaptureMethod::clipboard;
    item.createdAt = createdAt;
    item.title = title;
    item.hash = Hashing::sha256(item.id);
    item.ocrDone = true;
    switch (kind) {
    case ItemKind::text: item.text = title + QStringLiteral(" body text"); break;
    case ItemKind::link: item.text = QStringLiteral("https://example.org/") + title; break;
    case ItemKind::image:
        item.width = 640;
        item.height = 480;
        break;
    }
    return item;
}

// Settings in a temporary file, made the app's own for views that read them.
struct SettingsFixture {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<CaptureSettings> settings;

    SettingsFixture()
    {
        store = std::make_unique<QSettings>(dir.path() + QStringLiteral("/Trovella.conf"), QSettings::IniFormat);
        settings = std::make_unique<CaptureSettings>(*store);
        AppServices::shared().settings = settings.get();
    }
    ~SettingsFixture() { AppServices::shared().settings = nullptr; }
};
