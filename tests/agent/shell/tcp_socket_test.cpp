// The TCP channel on loopback: accepting, line framing (split reads, line
// ends, upper-casing, read size, buffer limit), disconnects and resets, one
// client at a time, and queued output.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "shell_test_support.h"
#include "documented_line_limits.h"
#include "tcp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

class TcpChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        interfaces = new IoController;
        console = new RecordingChannel(ALLPRI);
        interfaces->AddInterface(console);
        socket = new TCPSocket("127.0.0.1", 0);
        interfaces->AddInterface(socket);
        port = socket->BoundPort();
        ASSERT_GT(port, 0);
        line.assign(65535, '\0');
    }
    void TearDown() override {
        for (int fd : clients) close(fd);
        delete interfaces;
        interfaces = nullptr;
    }

    int Connect() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u16>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        clients.push_back(fd);
        return fd;
    }
    void Send(int fd, const std::string &text) {
        ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    }
    // Polls the controller (waiting on its channels) until the condition
    // holds; a line delivered meanwhile is kept in delivered.
    bool PumpUntil(const std::function<bool()> &done, int ms = 5000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            if (done()) return true;
            if (interfaces->GetCommands(line.data(), static_cast<u32>(line.size())) == 0) {
                delivered.push_back(line.c_str());
                continue;
            }
            interfaces->WaitForInput(50);
        }
        return done();
    }
    std::optional<std::string> NextLine() {
        size_t before = delivered.size();
        if (!PumpUntil([&] { return delivered.size() > before; })) return std::nullopt;
        std::string next = delivered[before];
        delivered.erase(delivered.begin() + static_cast<long>(before));
        return next;
    }
    // Waits (up to 5 s) until the socket has this many bytes waiting.
    void WaitWaiting(size_t bytes) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (socket->check() < bytes && Clock::now() < deadline) {
        }
    }
    void Accept() {
        ASSERT_TRUE(PumpUntil([&] { return socket->IsConnected(); }));
    }
    // Reads from the client until the text has this many bytes.
    std::string ReadClient(int fd, size_t bytes) {
        std::string text;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        char chunk[65536];
        while (text.size() < bytes && Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
            if (got <= 0) break;
            text.append(chunk, static_cast<size_t>(got));
        }
        return text;
    }

    RecordingChannel *console = nullptr;
    TCPSocket *socket = nullptr;
    int port = 0;
    std::string line;
    std::vector<std::string> delivered;
    std::vector<int> clients;
};

TEST_F(TcpChannelTest, FramesLinesAsTheClientEndsThem) {
    int client = Connect();
    Accept();
    EXPECT_EQ(console->Take(), "Socket Connection Established\r\n");
    const std::pair<std::string, std::string> cases[] = {
        {"set a b\r\n", "SET A B\r\n"},
        {"A\r", "A\r"},
        {"b\n", "B\n"},
        {"puts 1\r\nputs 2\r\n", "PUTS 1\r\nPUTS 2\r\n"},  // two lines in one read: one delivery
        {"{x}[y]$z\t9\n", "{X}[Y]$Z\t9\n"},
        {std::string("a\0b\r\n", 5), "AB\r\n"},  // a NUL cannot be part of a line
    };
    for (const auto &[sent, expected] : cases) {
        Send(client, sent);
        EXPECT_EQ(NextLine().value_or("<none>"), expected);
    }
}

TEST_F(TcpChannelTest, SplitReadsWaitForTheLineEnd) {
    int client = Connect();
    Accept();
    Send(client, "PUTS ");
    WaitWaiting(5);
    EXPECT_EQ(interfaces->GetCommands(line.data(), 65535), 0xC86A0003u);
    EXPECT_EQ(socket->check(), 0u);  // taken, held back
    Send(client, "1\n");
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS 1\n");
}

// A buffer without room for the NUL takes nothing: the line waits whole for
// the next call that has room.
TEST_F(TcpChannelTest, AZeroSizedBufferTakesNoLine) {
    int client = Connect();
    Accept();
    Send(client, "puts 1\r\n");
    WaitWaiting(8);
    char guard[16];
    std::memset(guard, 'x', sizeof(guard));
    EXPECT_EQ(socket->GetCommand(guard, 0), 0u);
    EXPECT_EQ(std::string(guard, sizeof(guard)), std::string(16, 'x'));
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS 1\r\n");
}

TEST_F(TcpChannelTest, TakesAtMost1024BytesPerPoll) {
    int client = Connect();
    Accept();
    Send(client, std::string(3000, 'x'));
    WaitWaiting(3000);
    ASSERT_EQ(socket->check(), 3000u);
    for (size_t left : {1976u, 952u, 0u}) {
        EXPECT_EQ(interfaces->GetCommands(line.data(), 65535), 0xC86A0003u);
        EXPECT_EQ(socket->check(), left);
    }
    Send(client, "\r\n");
    EXPECT_EQ(NextLine().value_or("<none>"), std::string(3000, 'X') + "\r\n");
}

TEST_F(TcpChannelTest, LineBeyondTheBufferIsRefused) {
    int client = Connect();
    Accept();
    console->Take();
    std::thread sender([&] { Send(client, std::string(70000, 'x') + "\r\nputs ok\r\n"); });
    std::optional<std::string> refused = NextLine();
    sender.join();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->find('X'), std::string::npos);  // nothing of the long line is delivered
    EXPECT_EQ(console->Take(), "Error: Command input has exceeded buffer size of 65535.\r\n");
    std::string rest = *refused;
    while (rest.find("PUTS OK\r\n") == std::string::npos) rest += NextLine().value_or("<none>");
    EXPECT_EQ(rest, "\r\nPUTS OK\r\n");
}

// A line past the limit gets one answer, at its end: the refusal and (the
// loop's answer to the empty line delivered) "OK". Sent before the line
// ends, the refusal would stand alone, and a client that reads up to each
// "OK" would take the next one for its next line's; the lines after it in
// the same read are a delivery of their own, with their own "OK".
TEST_F(TcpChannelTest, ARefusedLineIsAnsweredOnceAtItsEnd) {
    int client = Connect();
    Accept();
    console->Take();
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        Send(client, std::string(100000, 'x'));
        sent = true;
    });
    // Until all of it is taken (what the client sent has arrived once the
    // send is done, on loopback).
    ASSERT_TRUE(PumpUntil([&] { return sent && socket->check() == 0; }));
    sender.join();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(console->Take(), "");
    Send(client, "ver\r\nputs 1\r\n");
    EXPECT_EQ(NextLine().value_or("<none>"), "\r\n");
    EXPECT_EQ(console->Take(), "Error: Command input has exceeded buffer size of 65535.\r\n");
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS 1\r\n");
}

// TCP's row of docs/protocol.md's line lengths: a line of that many
// characters and its CR LF is delivered whole, one character more is refused
// with the page's error and nothing of it is delivered.
TEST_F(TcpChannelTest, TheDocumentedLineLengthHolds) {
    const DocumentedLineLimit limit = DocumentedLineLimitOf("TCP");
    ASSERT_GT(limit.characters, 0) << "docs/protocol.md gives no line length for TCP";
    const size_t longest = static_cast<size_t>(limit.characters);
    int client = Connect();
    Accept();
    console->Take();
    std::thread sender([&] {
        Send(client, std::string(longest, 'x') + "\r\n" + std::string(longest + 1, 'y') + "\r\nputs ok\r\n");
    });
    std::optional<std::string> first = NextLine();
    std::string rest;
    while (rest.find("PUTS OK\r\n") == std::string::npos) {
        std::optional<std::string> next = NextLine();
        if (!next) break;
        rest += *next;
    }
    sender.join();
    EXPECT_EQ(first.value_or("<none>"), std::string(longest, 'X') + "\r");
    EXPECT_EQ(rest, "\r\nPUTS OK\r\n");  // the refused line's end, then the next line
    EXPECT_EQ(console->Take(), limit.refusal + "\r\n");
}

TEST_F(TcpChannelTest, WholeLinesAreDeliveredWhenTheBufferFills) {
    int client = Connect();
    Accept();
    console->Take();
    // 1025-byte lines: no read of 1024 bytes ends on a line end.
    std::string text;
    for (int i = 0; i < 70; i++) text += std::string(1024, 'x') + "\n";
    std::thread sender([&] { Send(client, text); });
    size_t total = 0;
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::string &d : delivered) {
            EXPECT_EQ(d.back(), '\n');
            total += d.size();
        }
        delivered.clear();
        return total == text.size();
    }));
    sender.join();
    EXPECT_EQ(console->Take(), "");
}

TEST_F(TcpChannelTest, DisconnectReturnsToListeningWithoutLeftovers) {
    int first = Connect();
    Accept();
    Send(first, "HALF A LINE");
    close(first);
    clients.clear();
    ASSERT_TRUE(PumpUntil([&] { return !socket->IsConnected(); }));
    EXPECT_NE(console->Take().find("Socket closed by remote client\n\n"), std::string::npos);
    int second = Connect();
    Accept();
    Send(second, "puts 2\r\n");
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS 2\r\n");
}

// While a command of a client runs nobody polls the channel: a client that
// has closed its side is seen gone all the same, even with a line of it
// still unread (the line is then delivered, and the poll that meets the
// end of the stream gives the channel to the next party).
TEST_F(TcpChannelTest, AClientThatClosedIsSeenGoneBeforeItsInputIsRead) {
    int client = Connect();
    Accept();
    EXPECT_FALSE(socket->PartyGone());
    const u32 party = socket->party;
    Send(client, "puts 1\r\n");
    shutdown(client, SHUT_WR);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!socket->PartyGone() && Clock::now() < deadline) {
    }
    EXPECT_TRUE(socket->PartyGone());
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS 1\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !socket->IsConnected(); }));
    EXPECT_NE(socket->party, party);
    EXPECT_FALSE(socket->PartyGone());
}

TEST_F(TcpChannelTest, ConnectionResetIsTreatedAsClose) {
    int first = Connect();
    Accept();
    Send(first, "X");
    linger hard{1, 0};
    setsockopt(first, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    close(first);
    clients.clear();
    ASSERT_TRUE(PumpUntil([&] { return !socket->IsConnected(); }));
    int second = Connect();
    Accept();
    Send(second, "puts 3\n");
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS 3\n");
}

TEST_F(TcpChannelTest, SecondClientIsServedAfterTheFirstLeaves) {
    int first = Connect();
    Accept();
    int second = Connect();  // waits in the backlog
    Send(second, "puts b\r\n");
    Send(first, "puts a\r\n");
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS A\r\n");
    vexasend("FOR A\r\n", PRI_SILENT);
    EXPECT_EQ(ReadClient(first, 7), "FOR A\r\n");
    close(first);
    clients.erase(clients.begin());
    EXPECT_EQ(NextLine().value_or("<none>"), "PUTS B\r\n");
    vexasend("FOR B\r\n", PRI_SILENT);
    EXPECT_EQ(ReadClient(second, 7), "FOR B\r\n");
}

TEST_F(TcpChannelTest, OutputWithoutClientIsNeverSentLater) {
    vexasend("LOST\r\n", PRI_SILENT);
    int client = Connect();
    Accept();
    vexasend("FIRST\r\n", PRI_SILENT);
    vexasend("PROMPT", PRI_VERBOSE);  // not for the TCP mask
    EXPECT_EQ(ReadClient(client, 7), "FIRST\r\n");
}

// With buffering on, what one client's session left in the buffer (its last
// unflushed output, the notice that it has gone) goes with it: the next
// client's first answer holds only its own text.
TEST_F(TcpChannelTest, BufferedOutputOfAClientThatLeftIsNotSentToTheNext) {
    setbuffers(INTERFACE_TCP, 1, 0);
    int first = Connect();
    Accept();
    vexasend("UNFLUSHED\r\n", PRI_SILENT);
    close(first);
    clients.clear();
    ASSERT_TRUE(PumpUntil([&] { return !socket->IsConnected(); }));
    int second = Connect();
    Accept();
    vexasend("SECOND\r\n", PRI_SILENT);
    vexasend();
    EXPECT_EQ(ReadClient(second, 8), "SECOND\r\n");
}

TEST_F(TcpChannelTest, OutputTheClientCannotTakeYetIsQueuedNotDropped) {
    int client = Connect();
    Accept();
    std::string expected;
    for (int i = 0; i < 64; i++) {
        std::string piece(16384, static_cast<char>('A' + i % 26));
        piece += "\r\n";
        expected += piece;
        vexasend(piece.c_str(), PRI_SILENT);
    }
    EXPECT_TRUE(socket->IsConnected());
    std::string received;
    std::thread reader([&] { received = ReadClient(client, expected.size()); });
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        std::vector<pollfd> wanted;
        socket->AddWaitDescriptors(wanted);
        if (!(wanted[0].events & POLLOUT)) break;  // queue drained
        interfaces->GetCommands(line.data(), 65535);
        interfaces->WaitForInput(50);
    }
    reader.join();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

TEST_F(TcpChannelTest, ClientThatNeverReadsIsDisconnected) {
    Connect();
    Accept();
    testing::internal::CaptureStdout();
    std::string piece(1 << 20, 'Z');
    for (int i = 0; i < 64 && socket->IsConnected(); i++) vexasend(piece.c_str(), PRI_SILENT);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_NE(out.find("Error sending data to client: "), std::string::npos);
}

TEST(TcpChannelCreation, RefusesWhatItCannotOpen) {
    interfaces = new IoController;
    EXPECT_EQ(interfaces->AddSocket("", 8086), 1);
    EXPECT_EQ(interfaces->AddSocket("not-an-address", 8086), 1);
    EXPECT_EQ(interfaces->AddSocket("127.0.0.1", 70000), 1);
    ASSERT_EQ(interfaces->AddSocket("127.0.0.1", 0), 0);
    auto *taken = static_cast<TCPSocket *>(interfaces->Slot(0));
    EXPECT_EQ(interfaces->AddSocket("127.0.0.1", taken->BoundPort()), 1);  // port in use
    // The reason, for start-up's line.
    const struct {
        const char *address;
        int port;
        const char *reason;
    } refusals[] = {{"", 8086, "not an IP address"},
                    {"999.1.1.1", 8086, "not an IP address"},
                    {"127.0.0.1", 70000, "port out of range"},
                    {"127.0.0.1", taken->BoundPort(), "Address already in use"}};
    for (const auto &refusal : refusals) {
        std::string reason;
        EXPECT_EQ(interfaces->AddSocket(refusal.address, refusal.port, &reason), 1) << refusal.address;
        EXPECT_EQ(reason, refusal.reason) << refusal.address;
    }
    delete interfaces;
    interfaces = nullptr;
    char text[32];
    safe_strcpy_s(text, "0123456789012345678901234567890123", sizeof(text));
    EXPECT_STREQ(text, "");
    safe_strcpy_s(text, "10.1.2.3", sizeof(text));
    EXPECT_STREQ(text, "10.1.2.3");
}

} // namespace
