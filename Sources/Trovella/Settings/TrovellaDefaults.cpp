/*
 * Opens the INI settings file on the first call of store() and reads typed values from it. The
 * suite name from the environment passes through open(), which picks the path and checks what lies
 * there; the resulting QSettings object is kept for the rest of the process. The readers look at
 * the type of the stored variant before converting it, so a mismatch counts as absent or false,
 * while write() stores and syncs in one step.
 */
#include "TrovellaDefaults.h"

#include "Log.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace TrovellaDefaults {

namespace {
const QString organisation = QStringLiteral("Trovella");
}

bool isUsableSuiteName(const QString &suite)
{
    // The pattern needs at least one character, so an unset variable leads to the standard file.
    // It admits no slash, which keeps the suite a single file name inside the folder.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return suite != QLatin1String(".") && suite != QLatin1String("..")
           && pattern.match(suite).hasMatch();
}

std::unique_ptr<QSettings> open(const QString &suite)
{
    const QString name = isUsableSuiteName(suite) ? suite : organisation;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QLatin1Char('/') + organisation;
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".conf");
    // Reading a FIFO or a device would block the start, and a save would
    // replace it: anything but a regular file (or none) is left alone, and
    // the settings live in memory for this run.
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted. When it fails, as for
    // a file that does not exist yet, the path is used normally.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        trovellaLog(QStringLiteral("Trovella: %1 is not a regular file; using the default settings").arg(path));
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QSettings &store()
{
    static std::unique_ptr<QSettings> settings =
        open(QString::fromLocal8Bit(qgetenv("TROVELLA_DEFAULTS_SUITE")));
    return *settings;
}

std::optional<QString> string(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    // Checked before toString(), which would also turn a number or bytes into text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QByteArray> data(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

bool boolean(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        // INI files hand every plain value back as text.
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes"))
            return true;
        qsizetype digits = 0;
        if (digits < text.size() && (text[digits] == u'-' || text[digits] == u'+'))
            ++digits;
        // Only a leading integer counts: "12abc" reads as 12 and is true, "-0" is false, and a
        // lone sign has no digit after signEnd, so it is false.
        const qsizetype signEnd = digits;
        while (digits < text.size() && text[digits].isDigit())
            ++digits;
        return text.left(digits).toLongLong() != 0 && digits > signEnd;
    }
    default:
        return false;
    }
}

void write(QSettings &settings, const QString &key, const QVariant &value)
{
    settings.setValue(key, value);
    settings.sync();
}

} // namespace TrovellaDefaults
