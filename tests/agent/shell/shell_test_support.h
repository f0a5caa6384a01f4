// Test fixtures for the agent shell: a channel that feeds lines and records
// output, and an interpreter with an I/O controller around it.
#ifndef TESTS_AGENT_SHELL_TEST_SUPPORT_H
#define TESTS_AGENT_SHELL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "io_controller.h"
#include "vtcl.h"

// A channel without a device: lines queued by the test are delivered one per
// poll; output is recorded as it is written out.
class RecordingChannel : public CInterface {
public:
    explicit RecordingChannel(u32 outputMask = ALLPRI, u32 channelType = INTERFACE_CONSOLE) {
        mask = outputMask;
        type = channelType;
    }
    u32 GetCommand(char *buffer, u32 bufferSize) override {
        polls++;
        if (lines.empty()) return 0;
        std::string line = lines.front();
        lines.pop_front();
        size_t n = std::min<size_t>(line.size(), bufferSize - 1);
        std::memcpy(buffer, line.data(), n);
        buffer[n] = '\0';
        return n == 0 ? 1 : static_cast<u32>(n);
    }
    int SendCommand(const char *text, u32, u8 flush) override {
        sends++;
        if (BufferOutput(text, flush)) {
            output += outputBuffer;
            outputBuffer.clear();
        }
        return 0;
    }
    bool AddWaitDescriptors(std::vector<pollfd> &) override { return true; }
    bool HasPendingInput() const override { return !lines.empty(); }
    bool PartyGone() override { return gone; }
    // The party leaves as a TCP client does: at once (seen while a command
    // of it runs) or as the channel's poll finds it (a new party follows).
    void Leave() { gone = true; }
    void Replace() {
        gone = false;
        party++;
    }

    std::string Take() {
        std::string text = output;
        output.clear();
        return text;
    }

    std::deque<std::string> lines;
    std::string output;
    int polls = 0;
    int sends = 0;
    bool gone = false;
};

// One script with the status and result it must give.
struct ScriptCase {
    const char *script;
    int status;
    const char *result;
};

// An interpreter wired to a controller holding one recording channel.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        interfaces = new IoController;
        channel = new RecordingChannel(ALLPRI);
        interfaces->AddInterface(channel);
        interp = vtclCreateInterp();
        in = interp;
    }
    void TearDown() override {
        vtclDeleteInterp(in);
        interp = nullptr;
        delete interfaces;
        interfaces = nullptr;
        ioInterfaceMask = 1;
    }
    int Eval(const std::string &script) { return vtclEval2(in, script.c_str(), 1); }
    // Evaluates and returns the result text (the status must be as expected).
    std::string Run(const std::string &script, int expected = VTCL_OK) {
        int status = Eval(script);
        EXPECT_EQ(status, expected) << script << " -> " << in->result;
        return in->result;
    }
    // Runs each case with a stale result in place, so a command that leaves
    // the result as it was shows.
    void RunCases(const std::vector<ScriptCase> &cases) {
        for (const ScriptCase &c : cases) {
            in->result = "stale";
            EXPECT_EQ(Eval(c.script), c.status) << c.script << " -> " << in->result;
            EXPECT_EQ(in->result, c.result) << c.script;
        }
    }
    std::string Var(const std::string &name) {
        const std::string *value = vtclVarValue(in, vtclGetVar2(in, name, 0));
        return value ? *value : std::string("<missing>");
    }
    std::string Output() { return channel->Take(); }

    vtclInterp *in = nullptr;
    RecordingChannel *channel = nullptr;
};

#endif
