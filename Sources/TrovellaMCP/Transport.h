#pragma once

namespace AgentServer {

// Reads one message per line from `inputFd` until end of input and writes
// each reply as one line to `outputFd`. Returns the exit status.
int serve(int inputFd, int outputFd);

} // namespace AgentServer
