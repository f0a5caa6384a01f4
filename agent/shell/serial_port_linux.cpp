// The Linux serial port: the device SerialDevicePath names, raw 8N1 at
// 115200 baud, read one byte a poll and written with a bounded wait.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "serial_channel.h"

namespace {

constexpr int kWriteTimeoutMs = 2000;  // a line that takes nothing for this long has failed
constexpr const char *kAttributeError = "Error: Set_InterFace_Attribs from tcgetattr";

speed_t SpeedCode(int speed) {
    switch (speed) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    default: return B115200;
    }
}

int SetInterfaceAttributes(int fd, int speed, int parity) {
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

void SetBlocking(int fd, int block) {
    termios tty {};
    if (tcgetattr(fd, &tty) != 0) {
        vexasend(kAttributeError, PRI_VERBOSE);
        return;
    }
    tty.c_cc[VMIN] = block ? 1 : 0;
    tty.c_cc[VTIME] = 5;
    if (tcsetattr(fd, TCSANOW, &tty) != 0) vexasend(kAttributeError, PRI_VERBOSE);
}

class LinuxSerialPort final : public SerialPortIo {
public:
    ~LinuxSerialPort() override {
        if (descriptor_ >= 0) close(descriptor_);
    }

    bool Open(u32, u32) override {
        // Not the controlling terminal; opening never waits for a carrier.
        int fd = open(SerialDevicePath().c_str(), O_RDWR | O_NOCTTY | O_SYNC | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            vexasend("Error: Cannot open Serial Port\r\n", PRI_VERBOSE);
            return false;
        }
        descriptor_ = fd;
        SetInterfaceAttributes(fd, static_cast<int>(kSerialBaud), 0);
        SetBlocking(fd, 0);
        return true;
    }

    // One byte a poll, when the line has one ready.
    u32 Waiting() override {
        if (descriptor_ < 0 || hungUp_) return 0;
        pollfd p{descriptor_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return 0;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL) && !(p.revents & POLLIN)) {
            hungUp_ = true;
            return 0;
        }
        return 1;
    }

    u32 Read(u8 *buffer, u32 size) override {
        ssize_t got = read(descriptor_, buffer, size);
        // Ready but nothing to read, or an I/O error: the line went away.
        if (got == 0 || (got < 0 && errno == EIO)) hungUp_ = true;
        return got > 0 ? static_cast<u32>(got) : 0;
    }

    // Writes the whole text, waiting while the line cannot take more; false
    // when it fails or takes nothing for kWriteTimeoutMs.
    bool Write(const std::string &text) override {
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

    bool AddWaitDescriptors(std::vector<pollfd> &descriptors) override {
        if (descriptor_ >= 0 && !hungUp_) descriptors.push_back({descriptor_, POLLIN, 0});
        return true;
    }

    void NoteWaitResult(const pollfd *descriptors, size_t count) override {
        for (size_t i = 0; i < count; i++) {
            if ((descriptors[i].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(descriptors[i].revents & POLLIN)) {
                hungUp_ = true;
            }
        }
    }

private:
    int descriptor_ = -1;
    bool hungUp_ = false;
};

} // namespace

std::string &SerialDevicePath() {
    static std::string path = kDefaultSerialDevice;
    return path;
}

std::unique_ptr<SerialPortIo> MakeSerialPortIo() { return std::make_unique<LinuxSerialPort>(); }
