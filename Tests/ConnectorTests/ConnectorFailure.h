#pragma once

#include "Connector.h"

#include <functional>

// The description of the ConnectorError `work` throws, or "" when it succeeds.
inline QString failure(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ConnectorError &error) {
        return error.description();
    }
    return {};
}
