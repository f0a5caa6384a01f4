// Test helper: replaces the agent's I/O controller by one holding a single
// channel that records every text sent to it.
#ifndef TESTS_AGENT_SHELL_FUNCTION_INFO_CAPTURE_H
#define TESTS_AGENT_SHELL_FUNCTION_INFO_CAPTURE_H

#include <string>
#include <vector>

#include "io_controller.h"

class CaptureChannel : public CInterface {
public:
    explicit CaptureChannel(u32 outputMask, u32 channelType)
    {
        mask = outputMask;
        type = channelType;
    }
    u32 GetCommand(char *, u32) override { return 0; }
    int SendCommand(const char *text, u32, u8 flush) override
    {
        if (text[0] == '\0') {
            flushes += flush != 0;
        } else {
            sends.emplace_back(text);
        }
        return 0;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string &text : sends) {
            all += text;
        }
        return all;
    }

    std::vector<std::string> sends;
    int flushes = 0;
};

// While alive, every vexasend goes to channel (a console-like channel that
// takes every priority unless another mask is given).
class OutputCapture {
public:
    explicit OutputCapture(u32 mask = ALLPRI, u32 type = INTERFACE_CONSOLE)
        : saved_(interfaces), savedMask_(ioInterfaceMask), channel(new CaptureChannel(mask, type))
    {
        interfaces = new IoController();
        interfaces->AddInterface(channel);
        ioInterfaceMask = 1;
    }
    ~OutputCapture()
    {
        delete interfaces;
        interfaces = saved_;
        ioInterfaceMask = savedMask_;
    }
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    std::string Text() const { return channel->All(); }
    void Clear() { channel->sends.clear(); }

private:
    IoController *saved_;
    s32 savedMask_;

public:
    CaptureChannel *channel;
};

#endif
