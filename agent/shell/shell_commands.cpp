// The agent's own shell commands that are not part of the command language:
// SQ closes the open adapters and ends the agent; SJ and TIMER do nothing; CLS clears the console; VEXASEND
// and FLUSHBUFFERS send and flush output; SETBUFFER, SETINTERFACE and OUTFILE
// set output buffering, the TCP-output switch and the output log; PRINTTCL
// lists procedures. They report nothing through their status.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "startup_platform.h"
#include "adapter_list.h"
#include "agent_startup.h"
#include "command_loop.h"
#include "number_word.h"
#include "console_channel.h"
#include "file_channel.h"
#include "io_controller.h"
#include "orvu.h"
#include "vtcl_commands.h"

namespace {

constexpr const char *kDefaultLogFile = "Zeroriz.are";
constexpr size_t kWorkingDirectoryLimit = 200;
// What joins the working folder and the log's name in the OUTFILE message:
// the path the file has on this system.
#ifdef _WIN32
constexpr const char *kPathSeparator = "\\";
#else
constexpr const char *kPathSeparator = "/";
#endif

bool StartsWith(const char *text, const char *prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }

// The number after the first colon when it begins with a digit, read as
// decimal up to the first other character ("TCP:100K" is 100); 0 (keep the
// current threshold) without one, or past 32 bits.
u32 ThresholdOf(const char *argument) {
    const char *colon = std::strchr(argument, ':');
    if (!colon || colon[1] < '0' || colon[1] > '9') return 0;
    NumberForm form = NumberForm::Digits();
    form.lenient = true;
    const NumberWord word = ReadNumberWord(colon + 1, form);
    return word.AtMost(0xFFFFFFFFu) ? static_cast<u32>(word.magnitude) : 0;
}

void SetLogMessage(const std::string &message) {
    std::snprintf(currentLogMessage, sizeof(currentLogMessage), "%s", message.c_str());
}

std::string WorkingDirectory() {
    char directory[kWorkingDirectoryLimit + 1] = {};
    if (!getcwd(directory, sizeof(directory))) directory[0] = '\0';
    return directory;
}

} // namespace

// Closes every open adapter (stopping its transmit worker) and ends the
// command loop after this command.
int vexaCommandSq(vtclInterp *, int, char **, void *) {
    if (adapterList) adapterList->RemoveAll();
    exitApp = 1;
    return VTCL_OK;
}

int vexaCommandSj(vtclInterp *, int, char **, void *) { return VTCL_OK; }

int vexaCommandTimer(vtclInterp *, int, char **, void *) { return VTCL_OK; }

int vexaCommandCls(vtclInterp *, int, char **, void *) {
    OrvuClearScreen();
    startup_platform::AfterClear();
    return VTCL_OK;
}

int vexaCommandVexaSend(vtclInterp *, int argc, char **argv, void *) {
    if (argc < 2) {
        vexasend();
        return VTCL_OK;
    }
    vexasend(argv[1], PRI_SILENT);
    vexasend("\r\n", PRI_SILENT);
    return VTCL_OK;
}

int vexaCommandFlushBuffers(vtclInterp *, int, char **, void *) {
    vexasend();
    return VTCL_OK;
}

int vexaCommandSetBuffer(vtclInterp *, int argc, char **argv, void *) {
    struct Named {
        u32 type;
        bool named;
        u32 threshold;
    } types[] = {{INTERFACE_CONSOLE, false, 0}, {INTERFACE_FILE, false, 0}, {INTERFACE_TCP, false, 0},
                 {INTERFACE_SERIAL, false, 0}};
    bool off = false;
    auto name = [&](u32 type, u32 threshold) {
        for (Named &entry : types) {
            if (entry.type != type) continue;
            entry.named = true;
            if (threshold != 0) entry.threshold = threshold;
        }
    };
    for (int i = 1; i < argc; i++) {
        const char *argument = argv[i];
        const u32 threshold = ThresholdOf(argument);
        if (StartsWith(argument, "OFF")) {
            off = true;
        } else if (StartsWith(argument, "ALL")) {
            for (u32 type : {INTERFACE_CONSOLE, INTERFACE_FILE, INTERFACE_TCP, INTERFACE_SERIAL}) name(type, threshold);
        } else if (StartsWith(argument, "TCP")) {
            name(INTERFACE_TCP, threshold);
        } else if (StartsWith(argument, "FILE")) {
            name(INTERFACE_FILE, threshold);
        } else if (StartsWith(argument, "SER")) {
            name(INTERFACE_SERIAL, threshold);
        } else if (StartsWith(argument, "CON")) {
            name(INTERFACE_CONSOLE, threshold);
        }
    }
    for (const Named &entry : types) {
        if (entry.named) setbuffers(entry.type, off ? 0 : 1, entry.threshold);
    }
    return VTCL_OK;
}

int vexaCommandSetInterface(vtclInterp *, int argc, char **argv, void *) {
    for (int i = 1; i < argc; i++) {
        if (!StartsWith(argv[i], "TCP:")) continue;
        const char *value = argv[i] + 4;
        if (StartsWith(value, "ON")) setInterface(1);
        if (StartsWith(value, "OFF")) setInterface(0);
    }
    return VTCL_OK;
}

// The output log: each call switches it on (into the named file or
// "Zeroriz.are") or off; "OUTFILE ?" tells the last log message.
int vexaCommandOutfile(vtclInterp *, int argc, char **argv, void *) {
    if (argc == 2 && std::strcmp(argv[1], "?") == 0) {
        vexasend(currentLogMessage, PRI_SILENT);
        return VTCL_OK;
    }
    if (interfaceFileOutput != 0) {
        auto *file = new CFile(argc == 2 ? argv[1] : kDefaultLogFile, FILE_OUTPUT);
        // The file channel keeps the first 50 characters of a longer name:
        // the messages name the file it opened.
        const std::string name = file->GetFilename();
        if (!file->IsOpen()) {
            // Logging stays off: nothing would be written.
            SetLogMessage("Error: Cannot open file '" + name + "': " + file->OpenError() + "\r\n");
            delete file;
        } else if (interfaces->AddInterface(file) != 0) {
            SetLogMessage("Error: Cannot log to '" + name + "': every channel slot is in use\r\n");
        } else {
            interfaceFileOutput = 0;
            SetLogMessage("Enabled Logging to " + WorkingDirectory() + kPathSeparator + name + "\r\n");
        }
    } else {
        interfaceFileOutput = -1;
        interfaces->RemoveFile();
        SetLogMessage("Disabled Logging\r\n");
    }
    vexasend(currentLogMessage, PRI_SILENT);
    return VTCL_OK;
}

int vexaCommandPrintTCL(vtclInterp *in, int argc, char **argv, void *) {
    if (argc == 1) {
        vexasend("Registered TCL Proc's\r\n", PRI_SILENT);
        for (vtclCommandEntry *entry = in->commands; entry; entry = entry->next) {
            if (entry->handler != vtclCallProc) continue;
            std::string line = entry->name + "\r\n";
            vexasend(line.c_str(), PRI_SILENT);
        }
    } else if (argc == 2) {
        vtclCommandEntry *entry = vtclGetCmd(in, argv[1]);
        if (!entry || entry->handler != vtclCallProc || !entry->privdata) {
            ConsolePrintLine((std::string("Error: Proc ") + argv[1] + " not found!").c_str());
            return VTCL_OK;
        }
        const vtclProcText &text = *static_cast<vtclProcedure *>(entry->privdata)->text;
        std::string line = "PROC " + entry->name + " {" + text.params + "} {" + text.body + "}\r\n";
        vexasend(line.c_str(), PRI_SILENT);
    }
    return VTCL_OK;
}
