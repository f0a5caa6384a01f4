// The agent program: selects the simulated host when asked, then runs the
// agent's start-up, command loop and shut-down.
#include <csignal>
#include <cstdio>
#include <string>

#include "agent_startup.h"
#include "sim/core/simulation.h"

int main(int argc, char **argv) {
    std::string error;
    if (!zkt::sim::InstallFromEnvironment(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // A client that goes away while output is written must not end the agent.
    std::signal(SIGPIPE, SIG_IGN);
    return AgentMain(argc, argv);
}
