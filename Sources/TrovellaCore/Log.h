#pragma once

#include <QString>

// Writes one line (already starting "Trovella: ") to standard error and the
// system log. The text is written as it stands; "%" is never a directive.
void trovellaLog(const QString &line);

// Silences trovellaLog for the whole process (the agent server keeps its
// standard error clean).
void setTrovellaLogSilent(bool silent);
