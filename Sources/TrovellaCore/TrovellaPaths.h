#pragma once

#include <QString>

#include <stdexcept>

// A failure of the file system, carrying its readable text.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString &description);
    QString description() const;
};

// The library folder and its locations, all absolute paths. The root is
// worked out once per process, on first use.
namespace TrovellaPaths {

// $TROVELLA_HOME when set and not empty (made absolute against the working
// directory), else "Trovella" in the user's data folder ($XDG_DATA_HOME
// when absolute, else ~/.local/share). Throws FileSystemError when there is
// no data folder (HOME unset or relative); every later location throws too.
QString root();
// root/trovella.sqlite
QString database();
// root/assets
QString assets();
// root/thumbs
QString thumbs();
// Creates root (mode 0700), assets and thumbs; existing folders are fine.
// Throws FileSystemError at the first failure.
void ensure();

} // namespace TrovellaPaths
