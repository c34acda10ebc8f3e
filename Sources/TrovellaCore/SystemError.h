#pragma once

#include <QString>

// The system's own text for an error number ("No space left on device" for
// ENOSPC), safe to ask from any thread.
QString systemErrorText(int error);
