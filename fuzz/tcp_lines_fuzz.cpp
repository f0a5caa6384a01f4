// Fuzzing harness of the TCP channel's line assembly: a client on loopback
// connects for each input and sends it in pieces cut after each byte 0xFF;
// after each piece the channel is polled until it has taken every byte. The
// first byte picks the caller's buffer size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/line_check.h"
#include "io_controller.h"
#include "tcp_socket.h"

namespace {

class DiscardChannel : public CInterface {
public:
    u32 GetCommand(char *, u32) override { return 0; }
    int SendCommand(const char *, u32, u8) override { return 0; }
};

TCPSocket &Server()
{
    static TCPSocket *server = [] {
        interfaces = new IoController;
        interfaces->AddInterface(new DiscardChannel);
        return new TCPSocket("127.0.0.1", 0);
    }();
    return *server;
}

// Waits (briefly, on the descriptors the channel names) until it can go on.
void Wait(TCPSocket &server)
{
    std::vector<pollfd> descriptors;
    server.AddWaitDescriptors(descriptors);
    poll(descriptors.data(), descriptors.size(), 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TCPSocket &server = Server();
    if (size < 1 || size > 200000)
        return 0;
    fuzz::LineBuffer buffer(2 + data[0] % 80 * (data[0] >= 160 ? 1000 : 1));

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.BoundPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Closed with a reset, so that no closed connection waits out its time
    // and the ports of a long run do not run out.
    const linger reset{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    if (client < 0 || connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        std::abort();
    for (int tries = 0; tries < 500 && !server.IsConnected(); tries++) {
        server.GetCommand(buffer.data(), buffer.size());
        if (!server.IsConnected())
            Wait(server);
    }
    // A machine too busy to let the channel accept in ten seconds says
    // nothing about the line assembly: the input is left out.
    if (!server.IsConnected()) {
        close(client);
        return 0;
    }

    size_t start = 1;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != 0xFF)
            end++;
        end = end < size ? end + 1 : end;
        if (send(client, data + start, end - start, MSG_NOSIGNAL) != static_cast<ssize_t>(end - start))
            break;  // the channel closed the connection (a refused over-long line, say)
        // Polls until the channel has read the piece: the socket holds no
        // unread byte and a poll delivers nothing more.
        const size_t piece = end - start;
        for (size_t idle = 0, polls = 0; idle < 2 && polls < 4 * piece + 64; polls++) {
            if (server.GetCommand(buffer.data(), buffer.size()) != 0) {
                buffer.CheckDelivered();
                idle = 0;
                continue;
            }
            buffer.CheckGuard();
            std::vector<pollfd> descriptors;
            server.AddWaitDescriptors(descriptors);
            idle = poll(descriptors.data(), descriptors.size(), 0) > 0 ? 0 : idle + 1;
        }
        start = end;
    }
    close(client);
    // The channel sees the end of the stream and closes its side.
    for (int tries = 0; tries < 100 && server.IsConnected(); tries++) {
        server.GetCommand(buffer.data(), buffer.size());
        if (server.IsConnected())
            Wait(server);
    }
    return 0;
}
