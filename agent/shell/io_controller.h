// Output routing and the I/O channels' common ground: the output priorities,
// the channel types, the channel base CInterface, the IoController with its
// five slots, and the routing functions (vexasend and friends) through which
// every text of the agent goes.
#ifndef AGENT_SHELL_IO_CONTROLLER_H
#define AGENT_SHELL_IO_CONTROLLER_H

#ifdef _WIN32
#include <winsock2.h> // pollfd, over the system's sockets
#else
#include <poll.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "zel_types.h"

// Bits carried by every output text; a channel's mask is a set of them.
enum OutPriority : u32 {
    PRI_SILENT = 1,   // "Silent": command results and output, error and warning messages
    PRI_ACK = 2,      // "Ack": the "OK\r\n" after each command
    PRI_VERBOSE = 4,  // "Verbose": echo, prompt, console-only notices and progress
    PRI_WARNING = 8,  // "Warning"
    PRI_ERROR = 16,   // "Error"
    ALLPRI = 31,
};

// Channel types; the words the I/O commands accept are "NOTYPE", "CONSOLE",
// "SERIAL", "TCP", "SSL" and "FILE".
enum InterfaceType : u32 {
    INTERFACE_NOTYPE = 0,
    INTERFACE_CONSOLE = 1,
    INTERFACE_SERIAL = 2,
    INTERFACE_TCP = 4,
    INTERFACE_SSL = 8,
    INTERFACE_FILE = 16,
};

// Base of the I/O channels.
class CInterface {
public:
    CInterface() = default;
    CInterface(const CInterface &) = delete;
    CInterface &operator=(const CInterface &) = delete;
    virtual ~CInterface() = default;

    // Writes the next complete line (NUL-terminated, at most bufferSize bytes
    // with the NUL) into buffer and returns a non-zero value, or returns 0
    // when no line is complete or bufferSize is 0 (the input then stays).
    // Never waits.
    virtual u32 GetCommand(char *buffer, u32 bufferSize) = 0;
    // Takes one output text; writes the output buffer out when flush is set
    // or the buffer reached the flush threshold. The length is not used.
    virtual int SendCommand(const char *text, u32 length, u8 flush) = 0;

    // Waiting for input. A channel adds the descriptors whose readiness can
    // make its next GetCommand progress (or its queued output drain) and
    // returns true; false means it cannot be waited on and must be polled
    // regularly.
    virtual bool AddWaitDescriptors(std::vector<pollfd> &descriptors) {
        (void)descriptors;
        return false;
    }
    // Called after a wait with the descriptors this channel added.
    virtual void NoteWaitResult(const pollfd *descriptors, size_t count) {
        (void)descriptors;
        (void)count;
    }
    // True when the channel may deliver more input without new readiness
    // (input already taken from the system but not yet consumed).
    virtual bool HasPendingInput() const { return false; }
    // The channel's own lines of the I/O status report (each at most 99
    // characters), from its "INTERFACE:" line on.
    virtual std::vector<std::string> StatusLines() const { return {}; }
    // True when the party at the channel's other end has gone (a TCP client
    // that disconnected), asked while a command it sent runs and the channel
    // is not polled; its next poll ends the connection as usual.
    virtual bool PartyGone() { return false; }

    // The party at the other end: a number that changes whenever that party
    // goes away, so that what one party began is not left to the next one.
    u32 party = 0;

    u32 mask = 0;
    u32 type = INTERFACE_NOTYPE;
    u8 buffering = 0;
    u8 enabled = 0;
    u32 flushThreshold = 65535;
    std::string outputBuffer;

protected:
    // Appends the text; true when the buffer must now be written out.
    bool BufferOutput(const char *text, u8 flush);
};

constexpr int IO_SLOTS = 5;

class IoController {
public:
    IoController();
    ~IoController();
    IoController(const IoController &) = delete;
    IoController &operator=(const IoController &) = delete;

    // 0 stored (the controller owns the channel), 1 not stored (deleted).
    int AddInterface(CInterface *channel);
    int AddConsole();
    int AddConsoleWithMask(u32 mask);
    int AddConsoleWithDebug(u8 flag);
    int AddSocket();
    int AddSocket(const char *address, int port);
    // As above; when the channel cannot be created, why (for a message).
    int AddSocket(const char *address, int port, std::string *reason);
    int AddSerial(u32 port, u32 baud);
    int AddFile();
    // A file channel of that fileType (file_channel.h) for the named file.
    int AddFile(const char *name, u32 kind);
    // Disables the file channels: they stop receiving output and keep their
    // slots (and open files) until another channel takes the slot.
    int RemoveFile();
    int RemoveInterface(u32 type);
    int EnableInterface(u32 type);
    int DisableInterface(u32 type);

    int VexaSend(const char *text, u32 priority);
    int VexaSend();
    // 0 when a line was delivered into buffer, 0xC86A0003 otherwise.
    STATUS_CODE GetCommands(char *buffer, u32 bufferSize);
    int PrintIO_Status(const std::vector<std::string> &names);

    // Waits until some channel may have input (or queued output can move),
    // at most timeoutMs (-1: no limit). Returns at once when a channel holds
    // pending input.
    void WaitForInput(int timeoutMs);

    CInterface *Slot(int index) const { return slots_[index]; }

    // The channel that delivered the last line, with its party then (null
    // before the first line).
    CInterface *Source() const { return source_; }
    u32 SourceParty() const { return sourceParty_; }
    // True when that party is gone: its channel has left its slot, or serves
    // another party, or says its party has gone.
    bool Gone(CInterface *channel, u32 party) const;

private:
    CInterface *slots_[IO_SLOTS] = {};
    CInterface *source_ = nullptr;
    u32 sourceParty_ = 0;
    std::vector<pollfd> waitDescriptors_;
};

// The agent's one controller, created at start-up.
extern IoController *interfaces;
// TCP-output switch: while 0 every text goes out at priority 4.
extern s32 ioInterfaceMask;

void vexasend(const char *text, u32 priority);
void vexasend();
void vexasendEx(const char *text, u32 priority);
void setInterface(s32 value);
void setbuffers(u32 type, u8 on, u32 size);

#endif
