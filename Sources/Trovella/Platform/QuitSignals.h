#pragma once

#include <functional>

class QObject;

// SIGTERM (what a logout sends), SIGINT and SIGHUP end the app through its
// orderly quit instead of at once. The handler only writes the signal's
// number to a pipe; the pipe's reader runs the quit on the event loop of
// `context`'s thread, once per burst of signals.
namespace QuitSignals {

// Once per process; a signal that came before the event loop runs is
// answered once it does.
void install(QObject *context, std::function<void()> quit);

} // namespace QuitSignals
