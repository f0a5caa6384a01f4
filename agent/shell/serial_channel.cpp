// The serial channel: the receive ring, line assembly and output, over the
// platform's port.
#include "serial_channel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "console_channel.h"
#include "vtcl.h"
#include "zel_debug.h"

namespace {

bool IsLineFeedClass(u8 c) { return c == 0x0A || c == 0xA0 || c == 0xD0; }
bool IsDroppedLead(u8 c) { return c == '!' || c == '<' || c == '>' || c == '?' || c == '@'; }

// The port as the command line gave it (a signed number, "/SERIAL:-1").
int PortNumber(u32 port) { return static_cast<int>(port); }

} // namespace

CSerial::CSerial() { init(0, 0); }

CSerial::CSerial(u32 port, u32 baud) : io_(MakeSerialPortIo()) { Construct(port, baud); }

CSerial::CSerial(u32 port, u32 baud, std::unique_ptr<SerialPortIo> io) : io_(std::move(io)) { Construct(port, baud); }

void CSerial::Construct(u32 port, u32 baud) {
    init(port, baud);
    char line[96];
    std::snprintf(line, sizeof(line), "CSerial::CSerial - Opening Port %d, Baud %u", PortNumber(port), baud);
    ZelDebugPrint("%s", line);
    if (Open(port, baud)) {
        std::snprintf(line, sizeof(line), "Serial Port Successufully Initialized - Port: %d, Baud %u", PortNumber(port),
                      baud);
        openFlag_ = 1;
    } else {
        std::snprintf(line, sizeof(line), "Serial Port Failed to Initialize - Port %d, Baud %u", PortNumber(port), baud);
    }
    ConsolePrintLine(line);
}

CSerial::~CSerial() { Close(); }

void CSerial::init(u32 port, u32 baud) {
    interruptFlag_ = 0;
    type = INTERFACE_SERIAL;
    openFlag_ = 0;
    baud_ = baud;
    port_ = port;
    mask = PRI_SILENT | PRI_ACK;
    ringMask_ = kRingSize - 1;
    fillIndex_ = 0;
    readIndex_ = 0;
    characterCount_ = 0;
}

int CSerial::Open(u32 port, u32 baud) { return io_ && io_->Open(port, baud) ? 1 : 0; }

u32 CSerial::ReadIntoRing(u32 at, u32 count) {
    const u32 got = count ? io_->Read(ring_ + at, count) : 0;
    return std::min(got, count);
}

void CSerial::PollSerialPort() {
    if (!io_) return;
    u32 waiting = io_->Waiting();
    if (waiting == 0) return;
    const u32 fill = static_cast<u32>(fillIndex_);
    const u32 read = static_cast<u32>(readIndex_);
    if (((fill + 1) & ringMask_) == read) return;  // full: one slot stays free
    if (fill >= read) {
        // Up to the ring's end, short of the free slot when reading starts at 0.
        const u32 room = kRingSize - fill - (read == 0 ? 1 : 0);
        const u32 got = ReadIntoRing(fill, std::min(waiting, room));
        waiting -= got;
        fillIndex_ = static_cast<s32>((fill + got) & ringMask_);
    }
    const u32 wrapped = static_cast<u32>(fillIndex_);
    if (wrapped < read && waiting > 0) {
        const u32 got = ReadIntoRing(wrapped, std::min(waiting, read - wrapped - 1));
        fillIndex_ = static_cast<s32>(wrapped + got);
    }
}

u32 CSerial::GetCommand(char *buffer, u32 bufferSize) {
    if (!openFlag_) return 0;
    // A buffer without room for the terminating NUL takes no line: the
    // bytes stay for a call that can take one.
    if (bufferSize == 0) return 0;
    if (!interruptFlag_) PollSerialPort();
    if (readIndex_ == fillIndex_) return 0;
    u8 c = ring_[readIndex_];
    readIndex_ = static_cast<s32>((static_cast<u32>(readIndex_) + 1) & ringMask_);
    c = static_cast<u8>(std::toupper(c));
    characterCount_++;

    // Only the byte right after a CR can be its line-feed partner.
    const bool afterCr = crSeen_;
    crSeen_ = false;
    if (IsLineFeedClass(c) && afterCr) return 0;

    if (c == '\r' || IsLineFeedClass(c)) {
        crSeen_ = c == '\r';
        const u32 length = discarding_ ? 0 : std::min(writePosition_, bufferSize - 1);
        std::memcpy(buffer, line_, length);
        buffer[length] = '\0';
        characterCount_++;
        // A port read takes every byte waiting: what followed the line end
        // is the start of the next line, not to be thrown away with it.
        writePosition_ = 0;
        discarding_ = false;
        return characterCount_ != 0 ? characterCount_ : 1;
    }
    if (c == '\0' || discarding_) return 0;  // a NUL cannot be part of a text line
    if (writePosition_ == 0 && IsDroppedLead(c)) return 0;
    if (writePosition_ == kLineLimit) {
        char message[80];
        std::snprintf(message, sizeof(message), "Error: Command input has exceeded buffer size of %u.\r\n", kLineLimit);
        vexasend(message, PRI_SILENT);
        discarding_ = true;
        writePosition_ = 0;
        return 0;
    }
    line_[writePosition_++] = static_cast<char>(c);
    return 0;
}

int CSerial::SendCommand(const char *text, u32, u8 flush) {
    if (!openFlag_) return 0;
    if (!BufferOutput(text, flush)) return 0;
    if (!outputBuffer.empty() && !io_->Write(outputBuffer)) {
        vexasend("Error, unable to write to serial port\r\n", PRI_VERBOSE);
    }
    // Scripts read the last output from "BUFFER", as on the console.
    if (outputBuffer != "\r\n" && interp) vtclSetVar2(interp, "BUFFER", std::string_view(outputBuffer), 1);
    outputBuffer.clear();
    return 0;
}

int CSerial::Close() { return 1; }

bool CSerial::AddWaitDescriptors(std::vector<pollfd> &descriptors) {
    // A channel that did not open never delivers: nothing to wait for.
    return openFlag_ && io_ ? io_->AddWaitDescriptors(descriptors) : true;
}

void CSerial::NoteWaitResult(const pollfd *descriptors, size_t count) {
    if (io_) io_->NoteWaitResult(descriptors, count);
}

std::vector<std::string> CSerial::StatusLines() const {
    char port[32];
    char baud[32];
    std::snprintf(port, sizeof(port), "PORT: COM%d\r\n", PortNumber(port_));
    std::snprintf(baud, sizeof(baud), "BAUD: %u\r\n", baud_);
    return {"\r\nINTERFACE: Serial\r\n", std::string("STATE: ") + (openFlag_ ? "ON\r\n" : "ERROR\r\n"), port, baud,
            std::string("ACCESS: ") + (interruptFlag_ ? "INTERRUPTS\r\n" : "POLLING\r\n")};
}

int IoController::AddSerial(u32 port, u32 baud) { return AddInterface(new CSerial(port, baud)); }
