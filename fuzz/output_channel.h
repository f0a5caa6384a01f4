// The console channel the agent harnesses give the agent: it takes no
// input, and keeps what the agent writes only when asked to (the grammar
// harness reads it; the interpreter harness drops it).
#ifndef FUZZ_OUTPUT_CHANNEL_H
#define FUZZ_OUTPUT_CHANNEL_H

#include <string>
#include <vector>

#include "io_controller.h"

namespace fuzz {

class OutputChannel : public CInterface {
public:
    explicit OutputChannel(bool keep) : keep_(keep)
    {
        mask = ALLPRI;
        type = INTERFACE_CONSOLE;
    }
    u32 GetCommand(char *, u32) override { return 0; }
    int SendCommand(const char *text, u32, u8 flush) override
    {
        if (keep_ && BufferOutput(text, flush)) {
            output += outputBuffer;
            outputBuffer.clear();
        }
        return 0;
    }
    bool AddWaitDescriptors(std::vector<pollfd> &) override { return true; }

    std::string output;

private:
    bool keep_;
};

} // namespace fuzz

#endif
