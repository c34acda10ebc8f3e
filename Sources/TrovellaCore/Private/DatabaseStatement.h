/*
 * Carries one SQLite statement from preparation to release. The constructor compiles the SQL and
 * binds the values in order, step moves from row to row, and the column readers apply to the row
 * that the last true step left ready. item rebuilds an Item from a query that selects itemColumns.
 * Failures to prepare or step are thrown as DBError.
 */
#pragma once

// Statement machinery shared by the Database sources.

#include "Database.h"

#include <sqlite3.h>

#include <type_traits>

// The 17 columns every item query selects, in Item's field order.
inline const QString &itemColumns()
{
    // The positions match the offsets in Statement::item, so moving or adding a column means
    // changing both. The prefix requires the query to give its item table the alias i.
    static const QString columns = QStringLiteral(
        "i.id,i.kind,i.method,i.created_at,i.title,i.text,i.asset,i.width,i.height,i.source_app,i.source_bundle,"
        "i.hash,i.note,i.ocr,i.description,i.favorite,i.ocr_done");
    return columns;
}

// A prepared statement, finalized when it goes out of scope. The caller holds the lock.
struct Database::Statement {
    Statement(Database &database, const QString &sql, const QList<DBValue> &values)
        : owner(database)
    {
        if (!owner.db)
            throw DBError(owner.errorMessage());
        const QByteArray text = sql.toUtf8();
        // SQLite reports success with a null statement for SQL that is empty or just a comment, so
        // that case is tested too.
        if (sqlite3_prepare_v2(owner.db, text.constData(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
            // The message is read before finalizing, as later calls on the connection can replace
            // it. A destructor does not run when its constructor throws, so the statement is
            // released here.
            const QString message = owner.errorMessage();
            sqlite3_finalize(stmt);
            stmt = nullptr;
            throw DBError(message);
        }
        // SQLite numbers parameters from 1, so the first value goes to ?1.
        int index = 1;
        for (const DBValue &value : values) {
            std::visit(
                [&](const auto &x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, QString>) {
                        // This buffer ends with the block, before the statement is stepped, so
                        // SQLITE_TRANSIENT makes SQLite keep its own copy.
                        const QByteArray utf8 = x.toUtf8();
                        sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                            SQLITE_TRANSIENT, SQLITE_UTF8);
                    } else if constexpr (std::is_same_v<T, qint64>) {
                        sqlite3_bind_int64(stmt, index, x);
                    } else if constexpr (std::is_same_v<T, double>) {
                        sqlite3_bind_double(stmt, index, x);
                    } else {
                        sqlite3_bind_null(stmt, index);
                    }
                },
                value.storage());
            ++index;
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True while a row is ready; throws when the statement ends in an error.
    bool step()
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw DBError(owner.errorMessage());
    }

    // Text of a column; NULL and empty give "", invalid UTF-8 becomes U+FFFD.
    QString text(int column) const
    {
        // The bytes are fetched before their size because fetching can convert the value and
        // change its length. Passing the size keeps text after an embedded NUL.
        const void *bytes = sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        if (!bytes || size <= 0)
            return {};
        return QString::fromUtf8(static_cast<const char *>(bytes), size);
    }
    std::optional<QString> optionalText(int column) const
    {
        // Tested first because text would give "" for NULL, and an absent value would look like an
        // empty one.
        if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
            return std::nullopt;
        return text(column);
    }
    std::optional<double> optionalDouble(int column) const
    {
        if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_double(stmt, column);
    }
    double real(int column) const { return sqlite3_column_double(stmt, column); }
    qint64 int64(int column) const { return sqlite3_column_int64(stmt, column); }
    bool flag(int column) const { return sqlite3_column_int(stmt, column) != 0; }

    // The 17 item columns starting at `first`; never fails.
    Item item(int first = 0) const
    {
        Item x;
        x.id = text(first + 0);
        const QString kind = text(first + 1);
        x.kind = kind == QLatin1String("image") ? ItemKind::image
                 : kind == QLatin1String("link") ? ItemKind::link
                                                 : ItemKind::text;
        // An unknown method reads as manual, just as an unknown kind reads as text, so the row
        // still loads.
        x.method = fromRawValue<CaptureMethod>(text(first + 2)).value_or(CaptureMethod::manual);
        x.createdAt = real(first + 3);
        x.title = text(first + 4);
        x.text = text(first + 5);
        x.assetName = optionalText(first + 6);
        x.width = int64(first + 7);
        x.height = int64(first + 8);
        x.sourceApp = optionalText(first + 9);
        x.sourceBundleID = optionalText(first + 10);
        x.hash = text(first + 11);
        x.note = text(first + 12);
        x.ocrText = text(first + 13);
        x.aiDescription = text(first + 14);
        x.favorite = flag(first + 15);
        x.ocrDone = flag(first + 16);
        return x;
    }

    Database &owner;
    sqlite3_stmt *stmt = nullptr;
};

