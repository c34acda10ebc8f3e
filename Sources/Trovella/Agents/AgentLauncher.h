#pragma once

#include <QString>

#include <optional>

// Finds the agent server next to the app's executable and keeps the agent
// server link in the library folder pointing at it. Agent clients are given
// the link, never the installed executable, so moving or updating the app
// only needs the link re-pointed at the next launch.
namespace AgentLauncher {

// "trovella-mcp" beside the running executable when that is a regular
// executable file; nothing otherwise (also without an application object).
std::optional<QString> bundledServer();

// Points the link at `at` to `server`. Without a server the link is left
// alone and the answer is whether it still leads to an executable. A link
// that already names the server's path is not touched. Otherwise a fresh
// link is renamed over `at`, so the path is never missing; nothing is left
// behind when that fails. True when the link ends up usable; never throws.
bool refresh(const std::optional<QString> &server, const QString &at);

// Whether the path, following links, is a regular file we may execute.
bool isExecutableFile(const QString &path);

} // namespace AgentLauncher
