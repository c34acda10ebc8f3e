#pragma once

#include "Item.h"

#include <QMap>
#include <QString>

#include <cstddef>
#include <optional>

// One configured connector account.
struct Connection {
    QString id;
    QString typeID;
    QString name;
    QMap<QString, QString> config;
    bool enabled = true;
    std::optional<QString> account;
    double createdAt = 0; // seconds since 1970
    std::optional<double> lastSync;
    std::optional<QString> lastError;
    qint64 imported = 0;

    bool operator==(const Connection &other) const = default;
};

size_t qHash(const Connection &connection, size_t seed = 0) noexcept;

// One remote entry of an import batch: its remote key and the item made of it.
struct ImportEntry {
    QString key;
    Item item;
};
