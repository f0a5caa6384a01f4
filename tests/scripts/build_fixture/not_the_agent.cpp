// Not part of the agent: building it fails, so an agent build that built
// more than the agent fails too.
#error "the agent build compiled a program it does not need"
