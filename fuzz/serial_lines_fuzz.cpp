// Fuzzing harness of the serial channel's line assembly: a pseudo-terminal
// stands for the serial line; the input (first byte: the caller's buffer
// size) is written to its far end in pieces cut at bytes the input chooses,
// and after each piece the channel is polled until it has taken every byte.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/line_check.h"
#include "io_controller.h"
#include "serial_channel.h"

namespace {

class DiscardChannel : public CInterface {
public:
    u32 GetCommand(char *, u32) override { return 0; }
    int SendCommand(const char *, u32, u8) override { return 0; }
};

struct Line {
    int master = -1;
    int slave = -1;
    Line()
    {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            std::abort();
        SerialDevicePath() = name;
        // The far end sends raw bytes: no echo, no translation.
        termios raw {};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);  // a full line refuses, never waits
        interfaces = new IoController;
        interfaces->AddInterface(new DiscardChannel);
    }
};

int Queued(int descriptor)
{
    int count = 0;
    return ioctl(descriptor, FIONREAD, &count) == 0 ? count : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Line line;
    if (size < 1 || size > 8192)
        return 0;
    fuzz::LineBuffer buffer(1 + data[0] % 80 * (data[0] >= 160 ? 40 : 1));
    tcflush(line.slave, TCIOFLUSH);  // nothing left over from the input before
    auto channel = std::make_unique<CSerial>(1, kSerialBaud);
    if (!channel->IsOpen())
        std::abort();
    // A piece ends after each byte 0xFF (which is written as part of it).
    // Every byte the channel takes counts once in its character count, and
    // each delivered line once more: so it is known when it has taken them
    // all, however late the pseudo-terminal hands them over.
    u32 written = 0, delivered = 0;
    size_t start = 1;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != 0xFF)
            end++;
        end = end < size ? end + 1 : end;
        // The pseudo-terminal holds a few kilobytes: longer pieces go in parts.
        end = std::min(end, start + 512);
        // A piece the pseudo-terminal cannot take (the channel fell behind on
        // a starved machine) ends the input; it says nothing about the
        // assembly.
        if (write(line.master, data + start, end - start) != static_cast<ssize_t>(end - start))
            break;
        written += static_cast<u32>(end - start);
        for (int stalls = 0; channel->CharacterCount() - delivered < written && stalls < 10000;) {
            if (channel->GetCommand(buffer.data(), buffer.size()) != 0) {
                buffer.CheckDelivered();
                delivered++;
                continue;
            }
            buffer.CheckGuard();
            if (!channel->HasPendingInput() && Queued(line.slave) == 0) {
                pollfd p{line.slave, POLLIN, 0};
                poll(&p, 1, 1);
                stalls++;
            }
        }
        start = end;
    }
    return 0;
}
