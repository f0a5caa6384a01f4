// The console channel: reads keys through the console UI library with a
// small line editor and a six-entry history, and renders output on the
// 50-row console screen while keeping track of the cursor row.
#ifndef AGENT_SHELL_CONSOLE_CHANNEL_H
#define AGENT_SHELL_CONSOLE_CHANNEL_H

#include <string_view>

#include "io_controller.h"

constexpr int CONSOLE_LINE_MAX = 160;
constexpr int CONSOLE_HISTORY = 6;

class CConsole : public CInterface {
public:
    CConsole();
    explicit CConsole(u32 outputMask);
    // Also switches the access layer's debug printing on (mask 0x80018187)
    // and, with a file name, opens the debug log file of that name.
    struct DebugPrint {};
    CConsole(DebugPrint, u8 flag, const char *fileName = nullptr);

    u32 GetCommand(char *buffer, u32 bufferSize) override;
    int SendCommand(const char *text, u32 length, u8 flush) override;
    bool AddWaitDescriptors(std::vector<pollfd> &descriptors) override;
    void NoteWaitResult(const pollfd *descriptors, size_t count) override;
    bool HasPendingInput() const override { return keyTaken_; }
    std::vector<std::string> StatusLines() const override;

private:
    void RecallHistory();
    bool keyTaken_ = false;     // the last poll took a key: more may be waiting
    bool inputClosed_ = false;  // the terminal hung up
};

// The line editor state, shared by all console channels.
struct ConsoleEditor {
    char line[CONSOLE_LINE_MAX + 1];
    int length;
    char history[CONSOLE_HISTORY][CONSOLE_LINE_MAX + 1];
    int historyPosition;
    // A line ran past the length limit: its remaining keys are dropped up to
    // its Enter, so the tail of a pasted line never runs as a command.
    bool droppingLine;
};
extern ConsoleEditor consoleEditor;

// Writes one line of the agent's own on standard output: on a terminal at
// the console cursor (keeping the screen's row tracking), else as a plain line.
void ConsolePrintLine(const char *text);
// Ends the console's line: on a terminal the cursor goes to the next row,
// else a line feed is written.
void ConsoleNewLine();
// Whether the console library's standard output is a terminal.
bool ConsoleIsTerminal();
// The console takes keys while standard input and output are both a
// terminal: the name of the one that is not ("standard input" first), or
// null. The Windows console reads its own input records: always null.
const char *ConsoleNonTerminalStream();
// Start-up, when one of the two is not a terminal: every console channel
// stops reading keys (a read of a pipe would wait for its writer and hold up
// the other channels) and writes plain lines (the console library does not
// drive a screen whose input is not a terminal).
void ConsoleWithoutTerminal();
// Writes text on standard output as plain lines: every carriage return, with
// or without its line feed, becomes one line feed.
void ConsoleWritePlain(std::string_view text);

#endif
