/*
 * Follows the clipboard of one seat through data-control events. An offer is introduced first, its
 * types arrive one by one, and a selection event then makes it current or says that there is none;
 * at that point the number and types are published under the mutex for other threads. The offer
 * pointers and the table of introduced offers are used without the lock and belong to the
 * connection's thread.
 */
#include "DataControlDevice.h"

#include "WaylandConnection.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>


namespace {
// A selection names a handful of types; a client offering thousands is
// not kept in full.
constexpr qsizetype maxTypes = 256;
} // namespace

std::unique_ptr<DataControlDevice> DataControlDevice::create(WaylandConnection &connection)
{
    if (!connection.dataControlManager() || !connection.seat())
        return nullptr;
    auto *device = zwlr_data_control_manager_v1_get_data_device(connection.dataControlManager(), connection.seat());
    if (!device)
        return nullptr;
    std::unique_ptr<DataControlDevice> d(new DataControlDevice(connection, device));
    static const zwlr_data_control_device_v1_listener listener = {
        &DataControlDevice::dataOffer,
        &DataControlDevice::selection,
        &DataControlDevice::finished,
        &DataControlDevice::primarySelection,
    };
    // The handlers get the object's raw address, which stays the same when the unique_ptr is
    // handed to the caller.
    zwlr_data_control_device_v1_add_listener(device, &listener, d.get());
    return d;
}

DataControlDevice::DataControlDevice(WaylandConnection &connection, zwlr_data_control_device_v1 *device)
    : connection_(connection), device_(device)
{
}

DataControlDevice::~DataControlDevice()
{
    // These offers were introduced but not selected. The current one has left the table, so it is
    // not destroyed twice.
    for (auto it = introduced_.cbegin(); it != introduced_.cend(); ++it)
        zwlr_data_control_offer_v1_destroy(it.key());
    if (current_)
        zwlr_data_control_offer_v1_destroy(current_);
    if (device_)
        zwlr_data_control_device_v1_destroy(device_);
}

quint64 DataControlDevice::serial() const
{
    std::lock_guard lock(mutex_);
    return serial_;
}

QStringList DataControlDevice::types() const
{
    std::lock_guard lock(mutex_);
    return types_;
}

std::pair<quint64, QStringList> DataControlDevice::selection() const
{
    // One lock covers both values: separate calls could straddle a change and pair number 7 with
    // the types of selection 8.
    std::lock_guard lock(mutex_);
    return {serial_, types_};
}

void DataControlDevice::dataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    auto *self = static_cast<DataControlDevice *>(data);
    static const zwlr_data_control_offer_v1_listener listener = {&DataControlDevice::offerType};
    // The listener has to be attached before this handler returns, because the type events follow
    // and libwayland drops events for an object without one.
    zwlr_data_control_offer_v1_add_listener(offer, &listener, self);
    self->introduced_.insert(offer, {});
}

void DataControlDevice::offerType(void *data, zwlr_data_control_offer_v1 *offer, const char *mimeType)
{
    auto *self = static_cast<DataControlDevice *>(data);
    auto it = self->introduced_.find(offer);
    // Types past the 256th distinct one are dropped, as are those of an offer no longer in the
    // table.
    if (it == self->introduced_.end() || it->size() >= maxTypes)
        return;
    const QString type = QString::fromUtf8(mimeType);
    if (!it->contains(type))
        it->append(type);
}

void DataControlDevice::selection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    auto *self = static_cast<DataControlDevice *>(data);
    if (self->current_ && self->current_ != offer)
        zwlr_data_control_offer_v1_destroy(self->current_);
    self->current_ = offer;
    // Taking the entry out passes the offer from the table to current_, which now has to destroy
    // it. An emptied clipboard has no offer but still gets a number of its own.
    const QStringList types = offer ? self->introduced_.take(offer) : QStringList();
    quint64 serial;
    {
        std::lock_guard lock(self->mutex_);
        serial = ++self->serial_;
        self->types_ = types;
    }
    // Called after the lock is released, since the callback may ask for serial() or types(), which
    // lock the same non-recursive mutex.
    if (self->changed_)
        self->changed_(serial, types);
}

void DataControlDevice::primarySelection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    // Not watched: only bound at a version that sends none, but an offer
    // that comes anyway is let go at once.
    auto *self = static_cast<DataControlDevice *>(data);
    if (offer) {
        self->introduced_.remove(offer);
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

void DataControlDevice::finished(void *data, zwlr_data_control_device_v1 *)
{
    // The seat went away: the clipboard no longer changes for us.
    auto *self = static_cast<DataControlDevice *>(data);
    if (self->current_)
        zwlr_data_control_offer_v1_destroy(self->current_);
    // Null pointers keep the destructor from destroying the offer and the device a second time,
    // and make receive() refuse from here on.
    self->current_ = nullptr;
    zwlr_data_control_device_v1_destroy(self->device_);
    self->device_ = nullptr;
    quint64 serial;
    {
        std::lock_guard lock(self->mutex_);
        self->types_.clear();
        serial = ++self->serial_;
    }
    if (self->changed_)
        self->changed_(serial, {});
}

bool DataControlDevice::receive(quint64 serial, const QString &mimeType, int fd)
{
    bool sent = false;
    {
        std::lock_guard lock(mutex_);
        // With selection 8 current, a request for number 7 is refused instead of being answered
        // with the bytes of a different copy.
        sent = current_ && serial == serial_;
    }
    // No lock is needed to use current_, because the handlers that change it run on this same
    // thread. The request is only buffered here and leaves when the display is flushed.
    if (sent)
        zwlr_data_control_offer_v1_receive(current_, mimeType.toUtf8().constData(), fd);
    return sent;
}
