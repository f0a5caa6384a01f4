// The serial channel.
#include "serial_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console_channel.h"
#include "vtcl.h"
#include "zel_debug.h"

namespace {

constexpr int kWriteTimeoutMs = 2000;  // a line that takes nothing for this long has failed
constexpr const char *kAttributeError = "Error: Set_InterFace_Attribs from tcgetattr";

bool IsLineFeedClass(u8 c) { return c == 0x0A || c == 0xA0 || c == 0xD0; }
bool IsDroppedLead(u8 c) { return c == '!' || c == '<' || c == '>' || c == '?' || c == '@'; }

speed_t SpeedCode(int speed) {
    switch (speed) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    default: return B115200;
    }
}

} // namespace

std::string &SerialDevicePath() {
    static std::string path = kDefaultSerialDevice;
    return path;
}

CSerial::CSerial() { init(0, 0); }

CSerial::CSerial(u32 port, u32 baud) {
    init(port, baud);
    char line[96];
    std::snprintf(line, sizeof(line), "CSerial::CSerial - Opening Port %u, Baud %u", port, baud);
    ZelDebugPrint("%s", line);
    if (Open(port, baud)) {
        std::snprintf(line, sizeof(line), "Serial Port Successufully Initialized - Port: %u, Baud %u", port, baud);
        openFlag_ = 1;
    } else {
        std::snprintf(line, sizeof(line), "Serial Port Failed to Initialize - Port %u, Baud %u", port, baud);
    }
    ConsolePrintLine(line);
}

CSerial::~CSerial() {
    Close();
    if (descriptor_ >= 0) close(descriptor_);
}

void CSerial::init(u32 port, u32 baud) {
    interruptFlag_ = 0;
    type = INTERFACE_SERIAL;
    openFlag_ = 0;
    baud_ = baud;
    port_ = static_cast<u8>(port);
    mask = PRI_SILENT | PRI_ACK;
    ringMask_ = kRingSize - 1;
    fillIndex_ = 0;
    readIndex_ = 0;
    characterCount_ = 0;
    descriptor_ = -1;
}

int CSerial::Open(u32, u32) {
    // Not the controlling terminal; opening never waits for a carrier.
    int fd = open(SerialDevicePath().c_str(), O_RDWR | O_NOCTTY | O_SYNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        vexasend("Error: Cannot open Serial Port\r\n", PRI_VERBOSE);
        return 0;
    }
    descriptor_ = fd;
    set_interface_attribs(fd, static_cast<int>(kSerialBaud), 0);
    set_blocking(fd, 0);
    return 1;
}

int CSerial::set_interface_attribs(int fd, int speed, int parity) {
    termios tty {};
    if (tcgetattr(fd, &tty) != 0) {
        vexasend(kAttributeError, PRI_VERBOSE);
        return -1;
    }
    cfsetospeed(&tty, SpeedCode(speed));
    cfsetispeed(&tty, SpeedCode(speed));
    // Raw input: no flow control and no translation of CR and LF, which
    // would turn each CR LF pair into two line ends.
    tty.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tty.c_oflag = 0;
    tty.c_lflag = 0;
    tty.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSIZE);
    tty.c_cflag |= CS8 | CLOCAL | CREAD | static_cast<tcflag_t>(parity);
    tty.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    tty.c_cc[VMIN] = 0;
    tty.c_cc[VTIME] = 5;
    if (tcsetattr(fd, TCSANOW, &tty) != 0) {
        vexasend(kAttributeError, PRI_VERBOSE);
        return -1;
    }
    return 0;
}

void CSerial::set_blocking(int fd, int block) {
    termios tty {};
    if (tcgetattr(fd, &tty) != 0) {
        vexasend(kAttributeError, PRI_VERBOSE);
        return;
    }
    tty.c_cc[VMIN] = block ? 1 : 0;
    tty.c_cc[VTIME] = 5;
    if (tcsetattr(fd, TCSANOW, &tty) != 0) vexasend(kAttributeError, PRI_VERBOSE);
}

void CSerial::PollSerialPort() {
    if (descriptor_ < 0 || hungUp_) return;
    pollfd p{descriptor_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL) && !(p.revents & POLLIN)) {
        hungUp_ = true;
        return;
    }
    u8 byte = 0;
    ssize_t got = read(descriptor_, &byte, 1);
    // Ready but nothing to read, or an I/O error: the line went away.
    if (got == 0 || (got < 0 && errno == EIO)) hungUp_ = true;
    if (got != 1) return;
    ring_[fillIndex_] = byte;
    fillIndex_ = static_cast<s32>((static_cast<u32>(fillIndex_) + 1) & ringMask_);
}

u32 CSerial::GetCommand(char *buffer, u32 bufferSize) {
    if (!openFlag_) return 0;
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
        fillIndex_ = 0;
        readIndex_ = 0;
        writePosition_ = 0;
        discarding_ = false;
        std::memset(ring_, 0, sizeof(ring_));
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

// Writes the whole text, waiting while the line cannot take more; false when
// it fails or takes nothing for kWriteTimeoutMs.
bool CSerial::WriteAll(const std::string &text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = write(descriptor_, text.data() + written, text.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{descriptor_, POLLOUT, 0};
        if (poll(&p, 1, kWriteTimeoutMs) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
    return true;
}

int CSerial::SendCommand(const char *text, u32, u8 flush) {
    if (!openFlag_) return 0;
    if (!BufferOutput(text, flush)) return 0;
    if (!outputBuffer.empty() && !WriteAll(outputBuffer)) {
        vexasend("Error, unable to write to serial port\r\n", PRI_VERBOSE);
    }
    // Scripts read the last output from "BUFFER", as on the console.
    if (outputBuffer != "\r\n" && interp) vtclSetVar2(interp, "BUFFER", std::string_view(outputBuffer), 1);
    outputBuffer.clear();
    return 0;
}

int CSerial::Close() { return 1; }

bool CSerial::AddWaitDescriptors(std::vector<pollfd> &descriptors) {
    if (openFlag_ && descriptor_ >= 0 && !hungUp_) descriptors.push_back({descriptor_, POLLIN, 0});
    return true;
}

void CSerial::NoteWaitResult(const pollfd *descriptors, size_t count) {
    for (size_t i = 0; i < count; i++) {
        if ((descriptors[i].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(descriptors[i].revents & POLLIN)) {
            hungUp_ = true;
        }
    }
}

std::vector<std::string> CSerial::StatusLines() const {
    char port[32];
    char baud[32];
    std::snprintf(port, sizeof(port), "PORT: COM%d\r\n", port_);
    std::snprintf(baud, sizeof(baud), "BAUD: %u\r\n", baud_);
    return {"\r\nINTERFACE: Serial\r\n", std::string("STATE: ") + (openFlag_ ? "ON\r\n" : "ERROR\r\n"), port, baud,
            std::string("ACCESS: ") + (interruptFlag_ ? "INTERRUPTS\r\n" : "POLLING\r\n")};
}

int IoController::AddSerial(u32 port, u32 baud) { return AddInterface(new CSerial(port, baud)); }
