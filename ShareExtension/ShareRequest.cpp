/*
 * Sorts the command line into attachments in one pass, keeping their order; share() checks how
 * many there are.
 */
#include "ShareRequest.h"

#include "ShareError.h"

#include <cstring>

const char shareUsage[] =
    "usage: trovella-share IMAGE-FILE | FILE-URL | LINK | --text TEXT | -";

ShareRequest ShareRequest::parse(int argc, char **argv)
{
    ShareRequest request;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Tested regardless of the options flag, so a lone dash means standard input even after
        // --.
        if (arg == "-") {
            request.attachments.append({Source::StandardInput, {}});
        } else if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--text") {
            if (i + 1 >= argc)
                throw ShareError(ShareStatus::Usage,
                                 QStringLiteral("--text needs a value (%1)").arg(QLatin1String(shareUsage)));
            // The next argument is taken whatever it looks like: --text --help shares the text
            // --help.
            request.attachments.append({Source::Text, QByteArray(argv[++i])});
        } else if (options && arg.startsWith("--text=")) {
            // An empty value is accepted here and refused by checkSize() later.
            request.attachments.append({Source::Text, arg.mid(int(std::strlen("--text=")))});
        } else if (options && (arg == "-h" || arg == "--help")) {
            // Parsing goes on, so an unknown option further along still throws.
            request.help = true;
        } else if (options && arg.startsWith('-')) {
            throw ShareError(ShareStatus::Usage,
                             QStringLiteral("unknown option %1 (%2)")
                                 .arg(shownName(arg), QLatin1String(shareUsage)));
        } else {
            request.attachments.append({Source::Argument, arg});
        }
    }
    return request;
}
