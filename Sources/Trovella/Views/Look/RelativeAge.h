#pragma once

#include <QString>

// How long ago something happened, `seconds` before now, in named words
// where they exist: "5 minutes ago", "3 hours ago", "yesterday", "last
// week", "2 months ago". Counts whole units, so under a minute reads
// "0 minutes ago": callers say "just now" themselves.
QString relativeAge(double seconds);
