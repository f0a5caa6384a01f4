// The shell's TCP channel in the Windows build: the listener and the client
// over the system's sockets, the idle wait woken by the sockets' readiness,
// and one command line through the loop with its answer back to the client.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "command_loop.h"
#include "io_controller.h"
#include "tcp_socket.h"
#include "vtcl.h"

namespace {

class WindowsTcpChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        saved_ = interfaces;
        interfaces = new IoController();
        ASSERT_EQ(interfaces->AddSocket("127.0.0.1", 0), 0);
        channel = static_cast<TCPSocket *>(interfaces->Slot(0));
        interp = vtclCreateInterp();
        ASSERT_TRUE(CommandLoopBuffers());
    }
    void TearDown() override
    {
        if (client != INVALID_SOCKET)
            closesocket(client);
        delete interfaces;
        interfaces = saved_;
        vtclDeleteInterp(interp);
        interp = nullptr;
        WSACleanup();
    }

    bool ConnectClient()
    {
        client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons((u_short)channel->BoundPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(client, (const sockaddr *)&address, sizeof(address)) == 0;
    }
    // Waits as the command loop does when idle; true when it returned
    // before its limit, woken by a socket.
    static bool WaitWoken()
    {
        const ULONGLONG start = GetTickCount64();
        interfaces->WaitForInput(60000);
        return GetTickCount64() - start < 30000;
    }
    // What the client has received until the text ends with the ending.
    std::string ReceiveUntil(const std::string &ending)
    {
        std::string text;
        char chunk[4096];
        while (text.size() < ending.size() || text.compare(text.size() - ending.size(), ending.size(), ending) != 0) {
            const int got = recv(client, chunk, sizeof(chunk), 0);
            if (got <= 0)
                break;
            text.append(chunk, (size_t)got);
        }
        return text;
    }

    TCPSocket *channel = nullptr;
    SOCKET client = INVALID_SOCKET;

private:
    IoController *saved_ = nullptr;
};

TEST_F(WindowsTcpChannelTest, ClientLineWakesTheWaitAndIsAnswered)
{
    ASSERT_GT(channel->BoundPort(), 0);
    ASSERT_TRUE(ConnectClient());
    // A waiting client wakes the idle wait; the next pass accepts it.
    EXPECT_TRUE(WaitWoken());
    EXPECT_FALSE(CommandLoopPass());
    EXPECT_TRUE(channel->IsConnected());

    const char line[] = "puts [expr 40 + 2]\r";
    ASSERT_EQ(send(client, line, (int)sizeof(line) - 1, 0), (int)sizeof(line) - 1);
    EXPECT_TRUE(WaitWoken());
    bool ran = false;
    for (int pass = 0; pass < 100 && !ran; pass++) {
        ran = CommandLoopPass();
        if (!ran)
            interfaces->WaitForInput(1000);
    }
    ASSERT_TRUE(ran);
    // The TCP client takes results and "OK", no echo and no prompt.
    EXPECT_EQ(ReceiveUntil("OK\r\n"), "42\r\nOK\r\n");
}

TEST_F(WindowsTcpChannelTest, HostinfoSectionOverTcp)
{
    ASSERT_TRUE(ConnectClient());
    EXPECT_TRUE(WaitWoken());
    CommandLoopPass();
    const char line[] = "HOSTINFO BIOS\r\n";
    ASSERT_EQ(send(client, line, (int)sizeof(line) - 1, 0), (int)sizeof(line) - 1);
    bool ran = false;
    for (int pass = 0; pass < 100 && !ran; pass++) {
        ran = CommandLoopPass();
        if (!ran)
            interfaces->WaitForInput(1000);
    }
    ASSERT_TRUE(ran);
    const std::string answer = ReceiveUntil("OK\r\n");
    EXPECT_EQ(answer.rfind("{\r\n    \"BIOS\":{", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"BIOS Mode\":"), std::string::npos) << answer;
}

} // namespace
