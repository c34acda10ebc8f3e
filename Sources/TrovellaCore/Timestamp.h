#pragma once

#include <QDateTime>

namespace Timestamp {

// The current time as the model stores times: seconds since 1970.
inline double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace Timestamp
