#pragma once

#include <QTemporaryDir>

// The library folder is resolved once per process (TROVELLA_HOME is read on
// first use), so every library a test makes shares this one folder; it is
// removed when the test ends.
inline QTemporaryDir &libraryHome()
{
    static QTemporaryDir dir;
    return dir;
}

inline void useTemporaryHome()
{
    qputenv("TROVELLA_HOME", libraryHome().path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (libraryHome().path() + "/runtime").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (libraryHome().path() + "/cache").toLocal8Bit());
}
