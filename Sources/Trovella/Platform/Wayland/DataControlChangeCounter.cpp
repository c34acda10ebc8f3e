/*
 * Turns the shared session's selection announcements into counts, and answers ownership questions
 * from the selection the session reports as current. The session is held through a guarded
 * pointer, so once it is gone the queries give 0 or false instead of reaching into a deleted
 * object.
 */
#include "DataControlChangeCounter.h"

#include "OfferTypes.h"
#include "WaylandSession.h"

#include <QMimeData>

std::unique_ptr<DataControlChangeCounter> DataControlChangeCounter::create(QObject *parent)
{
    WaylandSession *session = WaylandSession::shared();
    if (!session || !session->hasDataControl())
        return nullptr;
    return std::make_unique<DataControlChangeCounter>(*session, parent);
}

DataControlChangeCounter::DataControlChangeCounter(WaylandSession &session, QObject *parent)
    : ClipboardChangeCounter(parent), session_(&session)
{
    connect(&session, &WaylandSession::selectionChanged, this, [this] { bump(); });
}

quint32 DataControlChangeCounter::owner() const
{
    return session_ ? quint32(session_->selectionSerial()) : 0;
}

std::optional<bool> DataControlChangeCounter::ownsContent() const
{
    return session_ && OfferTypes::isOwnCopy(session_->selectionTypes());
}

void DataControlChangeCounter::markOwnWrite(QMimeData &data)
{
    // ownsContent() goes by the offered type names alone, so the mark needs no bytes.
    data.setData(OfferTypes::ownCopy, QByteArray());
}

bool DataControlChangeCounter::watchesOtherApps() const
{
    return session_ && session_->hasToplevels();
}
