#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

class WaylandConnection;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;

// The seat's clipboard as a clipboard manager sees it: every new selection
// and the MIME types it offers, whichever client has the keyboard focus.
// Made before the connection's thread starts; its handlers then run on that
// thread.
class DataControlDevice {
public:
    // Called on the connection's thread for each new selection (none when
    // the clipboard was emptied), with its number and offered types.
    using Changed = std::function<void(quint64 serial, const QStringList &types)>;

    // Nothing when the compositor has no data-control manager or no seat.
    static std::unique_ptr<DataControlDevice> create(WaylandConnection &connection);
    ~DataControlDevice();

    void setChanged(Changed changed) { changed_ = std::move(changed); }

    // Numbers the selections seen, the one current when the device was
    // made among them. Any thread.
    quint64 serial() const;
    // The MIME types of the current selection, in the order offered. Any thread.
    QStringList types() const;
    // Both at once. Any thread.
    std::pair<quint64, QStringList> selection() const;

    // Asks the owner of selection `serial` to write `mimeType` into `fd`;
    // the request takes a copy of fd. False when another selection has
    // replaced it. Connection thread only.
    bool receive(quint64 serial, const QString &mimeType, int fd);

private:
    DataControlDevice(WaylandConnection &connection, zwlr_data_control_device_v1 *device);

    static void dataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer);
    static void selection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer);
    static void finished(void *data, zwlr_data_control_device_v1 *);
    static void primarySelection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer);
    static void offerType(void *data, zwlr_data_control_offer_v1 *offer, const char *mimeType);

    WaylandConnection &connection_;
    zwlr_data_control_device_v1 *device_;
    Changed changed_;
    // Offers introduced and not yet named as a selection, with their types.
    QHash<zwlr_data_control_offer_v1 *, QStringList> introduced_;
    zwlr_data_control_offer_v1 *current_ = nullptr;

    mutable std::mutex mutex_;
    quint64 serial_ = 0;
    QStringList types_;
};
