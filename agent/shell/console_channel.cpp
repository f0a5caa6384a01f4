// The console channel: key input with line editing and history, and output
// rendering on the console screen.
#include "console_channel.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "orvu.h"
#include "orvu_terminal.h"
#include "text_helpers.h"
#include "vtcl.h"
#include "zel_debug.h"

ConsoleEditor consoleEditor = {};

namespace {

bool withoutTerminal = false;  // start-up found no terminal on one of the two ends

constexpr u8 kKeyF2 = 0x3C;
constexpr u8 kKeyF3 = 0x3D;
constexpr u8 kKeyEnter = 13;
constexpr u8 kKeyBackspace = 8;
constexpr size_t kOutputLineLimit = 8000;  // one rendered line while walking the output
constexpr size_t kPrintLimit = 1023;       // characters printed for one line

void PrintLine(const std::string &line, size_t counted) {
    if (line.empty()) return;
    // The line goes where the console's cursor is, not where the terminal's
    // cursor happens to be: a line written to standard output outside the
    // channel (the TCP listener's) moves the latter.
    u8 row = 0;
    u8 column = 0;
    OrvuGetCursorPosition(&row, &column);
    OrvuSetCursorPosition(row, column);
    if (counted <= kPrintLimit) {
        OrvuPrintText("%s", line.c_str());
    } else {
        OrvuPrintText("%s", "Warning! Console per line output limit reached.\r\n");
    }
}

void InitConsole(CConsole *console, u32 outputMask) {
    console->mask = outputMask;
    console->type = INTERFACE_CONSOLE;
}

} // namespace

bool ConsoleIsTerminal() {
    if (withoutTerminal) return false;
    const ORVU_TERMINAL *terminal = OrvuGetTerminal();
    return terminal && terminal->IsTerminal && terminal->IsTerminal(terminal->Context) != 0;
}

const char *ConsoleNonTerminalStream() {
#ifdef _WIN32
    return nullptr;
#else
    if (!isatty(STDIN_FILENO)) return "standard input";
    if (!isatty(STDOUT_FILENO)) return "standard output";
    return nullptr;
#endif
}

void ConsoleWithoutTerminal() { withoutTerminal = true; }

void ConsolePrintLine(const char *text) {
    if (ConsoleIsTerminal()) {
        OrvuPrintText("%s", text);
        CrLf();
    } else {
        ConsoleWritePlain(text);
        ConsoleWritePlain("\n");
    }
}

void ConsoleNewLine() {
    if (ConsoleIsTerminal())
        CrLf();
    else
        ConsoleWritePlain("\n");
}

CConsole::CConsole() { InitConsole(this, ALLPRI); }

CConsole::CConsole(u32 outputMask) { InitConsole(this, outputMask); }

CConsole::CConsole(DebugPrint, u8, const char *fileName) {
    InitConsole(this, ALLPRI);
    ZelEnableDebugPrint(0x80018187u);
    if (fileName) {
        ZelDebugPrintOpenFile(fileName);
        ZelDebugPrint("CConsole::CConsole(BOOLEAN debugPrint, filename %s) - Created", fileName);
    } else {
        ZelDebugPrint("CConsole::CConsole(BOOLEAN debugPrint) - Created");
    }
}

void CConsole::RecallHistory() {
    ConsoleEditor &e = consoleEditor;
    u8 row = 0;
    u8 column = 0;
    OrvuGetCursorPosition(&row, &column);
    while (e.length > 0 && column > 0) {
        column--;
        OrvuPrintTextAt(row, column, " ");
        e.length--;
    }
    e.length = 0;
    e.historyPosition = (e.historyPosition + CONSOLE_HISTORY - 1) % CONSOLE_HISTORY;
    const char *entry = e.history[e.historyPosition];
    OrvuPrintTextAt(row, column, "%s", entry);
    size_t length = std::strlen(entry);
    std::memcpy(e.line, entry, length + 1);
    e.length = static_cast<int>(length);
    OrvuSetCursorPosition(row, static_cast<u8>(column + length));
}

u32 CConsole::GetCommand(char *buffer, u32 bufferSize) {
    KeyStroke key = {};
    keyTaken_ = false;
    // A buffer without room for the terminating NUL takes no line: the key
    // stays for a call that can take one.
    if (bufferSize == 0) return 0;
    if (inputClosed_ || withoutTerminal || OrvuGetPendingKeyStroke(&key) != 0) return 0;
    keyTaken_ = true;
    ConsoleEditor &e = consoleEditor;

    // Up to the Enter of a line that ran past the limit, every key is dropped.
    if (e.droppingLine && key.Code != kKeyEnter) return 0;
    if (key.Ascii == 0 && (key.Code == kKeyF2 || key.Code == kKeyF3)) {
        RecallHistory();
        return 0;
    }
    if (key.Code == kKeyEnter) {
        // A refused line delivers an empty command: the loop answers it with
        // OK and a new prompt, and runs nothing its buffer still holds (in
        // script mode the line collected last).
        if (e.droppingLine) {
            e.droppingLine = false;
            e.length = 0;
            if (bufferSize > 0) buffer[0] = '\0';
            return 1;
        }
        if (e.length > CONSOLE_LINE_MAX - 1) {
            vexasend("\r\n", PRI_SILENT);
            vexasend("Error: Reached maximum length of console input. Clearing input buffer.\r\n", PRI_SILENT);
            e.length = 0;
            if (bufferSize > 0) buffer[0] = '\0';
            return 1;
        }
        e.line[e.length] = '\0';
        u8 row = 0;
        u8 column = 0;
        OrvuGetCursorPosition(&row, &column);
        OrvuSetCursorPosition(row, static_cast<u8>(column >= e.length ? column - e.length : 0));
        size_t copy = std::min<size_t>(static_cast<size_t>(e.length), bufferSize - 1);
        std::memcpy(buffer, e.line, copy);
        buffer[copy] = '\0';
        std::memcpy(e.history[e.historyPosition], e.line, static_cast<size_t>(e.length) + 1);
        e.historyPosition = (e.historyPosition + 1) % CONSOLE_HISTORY;
        u32 length = static_cast<u32>(e.length);
        e.length = 0;
        return length;
    }
    if (key.Code == kKeyBackspace) {
        if (e.length == 0) return 0;
        u8 row = 0;
        u8 column = 0;
        OrvuGetCursorPosition(&row, &column);
        if (column > 0) column--;
        OrvuPrintTextAt(row, column, " ");
        OrvuSetCursorPosition(row, column);
        e.length--;
        return 0;
    }
    if (key.Ascii == 0) return 0;
    char c = static_cast<char>(key.Code);
    // A tab is typed as a blank; other control characters (Ctrl-A, Ctrl-D,
    // a line feed ...) are not keys of the line editor and are ignored, so
    // nothing the screen does not show goes into a command.
    if (c == '\t') c = ' ';
    if (static_cast<u8>(c) < 0x20 || static_cast<u8>(c) == 0x7F) return 0;
    if (e.length <= CONSOLE_LINE_MAX - 1) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        e.line[e.length++] = c;
        OrvuPrintText("%c", c);
    } else {
        // The warning starts on a row of its own: the typed line may fill
        // its row up to the last column, where a print shows nothing.
        if (ConsoleIsTerminal()) CrLf();
        vexasend("Warning: Reached maximum length of console input. Clearing input buffer.\r\n Hit 'Enter' to "
                 "continue.\r\n",
                 PRI_SILENT);
        e.length = 0;
        e.droppingLine = true;
    }
    return 0;
}

int CConsole::SendCommand(const char *text, u32, u8 flush) {
    if (!BufferOutput(text, flush)) return 0;
    if (!ConsoleIsTerminal()) {
        // Off a terminal (standard output to a file or a pipe) the text goes
        // out as plain lines, whole, without cursor control.
        ConsoleWritePlain(outputBuffer);
        if (outputBuffer != "\r\n" && interp) vtclSetVar2(interp, "BUFFER", std::string_view(outputBuffer), 1);
        outputBuffer.clear();
        return 0;
    }
    std::string line;
    size_t counted = 0;  // line position with every "%" counted twice
    for (char c : outputBuffer) {
        if (c == '%') {
            line.push_back(c);
            counted += 2;
            if (counted > kOutputLineLimit - 1) {
                OrvuPrintText("%s", "Warning! Console buffer limit reached.\r\n");
                line.clear();
                counted = 0;
            }
        } else if (c == '\n') {
            PrintLine(line, counted);
            CrLf();
            line.clear();
            counted = 0;
        } else if (c == '\r') {
            PrintLine(line, counted);
            u8 row = 0;
            u8 column = 0;
            OrvuGetCursorPosition(&row, &column);
            OrvuSetCursorPosition(row, 0);
            line.clear();
            counted = 0;
        } else {
            line.push_back(c);
            if (++counted >= kOutputLineLimit) {
                OrvuPrintText("%s", "Warning! Console buffer limit reached.\r\n");
                line.clear();
                counted = 0;
            }
        }
    }
    PrintLine(line, counted);
    // Scripts read the last output the console wrote from "BUFFER".
    if (outputBuffer != "\r\n" && interp) vtclSetVar2(interp, "BUFFER", std::string_view(outputBuffer), 1);
    u8 row = 0;
    u8 column = 0;
    OrvuGetCursorPosition(&row, &column);
    OrvuSetCursorPosition(row, column);
    outputBuffer.clear();
    return 0;
}

bool CConsole::AddWaitDescriptors(std::vector<pollfd> &descriptors) {
#ifdef _WIN32
    // The console's key records cannot be waited on with the sockets: the
    // channel is polled.
    (void)descriptors;
    return false;
#endif
    // Keys are read only while both ends are a terminal.
    if (!inputClosed_ && !withoutTerminal && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        descriptors.push_back({STDIN_FILENO, POLLIN, 0});
    }
    return true;
}

void CConsole::NoteWaitResult(const pollfd *descriptors, size_t count) {
    for (size_t i = 0; i < count; i++) {
        if (descriptors[i].revents & (POLLHUP | POLLERR | POLLNVAL)) inputClosed_ = true;
    }
}

std::vector<std::string> CConsole::StatusLines() const { return {"INTERFACE: Console\r\nSTATE: ON\r\n"}; }

int IoController::AddConsole() { return AddInterface(new CConsole()); }

int IoController::AddConsoleWithMask(u32 outputMask) { return AddInterface(new CConsole(outputMask)); }

int IoController::AddConsoleWithDebug(u8 flag) { return AddInterface(new CConsole(CConsole::DebugPrint{}, flag)); }
