// The Windows build's stand-ins for the shell's Linux console and serial
// line: the agent's own lines go to standard output as plain lines, and
// neither a console channel nor a serial channel is made (the controller
// answers 1, not stored), so the interpreter runs over the TCP channel and
// the channels a caller adds.
#include <string>

#include "console_channel.h"
#include "serial_channel.h"

bool ConsoleIsTerminal()
{
    return false;
}

void ConsolePrintLine(const char *text)
{
    ConsoleWritePlain(text);
    ConsoleWritePlain("\n");
}

void ConsoleNewLine()
{
    ConsoleWritePlain("\n");
}

std::string &SerialDevicePath()
{
    static std::string path;
    return path;
}

int IoController::AddConsole()
{
    return 1;
}

int IoController::AddConsoleWithMask(u32)
{
    return 1;
}

int IoController::AddConsoleWithDebug(u8)
{
    return 1;
}

int IoController::AddSerial(u32, u32)
{
    return 1;
}
