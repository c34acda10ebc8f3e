#pragma once

// A client's link state.
enum class AgentStatus {
    notInstalled, // no registration and nothing of the client found
    notConnected, // the client is present but does not register the server
    connected,    // a command is registered under the server name and is executable
    broken,       // a command is registered but is not an executable file
};
