// The serial channel on a pseudo-terminal pair: line settings, line assembly
// (CR LF pairs, dropped leading characters, over-long lines, CR followed by a
// line ended by LF), output with the BUFFER variable, and a missing device;
// and over a port whose queue holds many bytes at once.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "documented_line_limits.h"
#include "serial_channel.h"
#include "shell_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

class SerialChannel : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        savedPath = SerialDevicePath();
        SerialDevicePath() = name;
        testing::internal::CaptureStdout();
        serial = new CSerial(3, 9600);
        opened = testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        delete serial;
        close(master);
        close(slave);
        SerialDevicePath() = savedPath;
        InterpreterTest::TearDown();
    }
    void Type(const std::string &bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Polls the channel until it delivered `count` lines and then took
    // everything that arrived within 100 ms more (bounded by 5 s).
    std::vector<std::string> Lines(size_t count) {
        std::vector<std::string> lines;
        std::vector<pollfd> wait;
        serial->AddWaitDescriptors(wait);
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            char buffer[4096];
            if (serial->GetCommand(buffer, sizeof(buffer)) != 0) {
                lines.emplace_back(buffer);
                continue;
            }
            if (serial->HasPendingInput()) continue;
            int ready = poll(wait.data(), wait.size(), lines.size() >= count ? 100 : 1000);
            if (ready == 0 && lines.size() >= count) break;
        }
        return lines;
    }
    std::string ReadMaster(size_t size) {
        std::string text;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (text.size() < size && Clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char chunk[256];
            ssize_t got = read(master, chunk, sizeof(chunk));
            if (got > 0) text.append(chunk, static_cast<size_t>(got));
        }
        return text;
    }

    int master = -1;
    int slave = -1;
    std::string savedPath;
    std::string opened;
    CSerial *serial = nullptr;
};

TEST_F(SerialChannel, OpensRaw8N1At115200) {
    EXPECT_TRUE(serial->IsOpen());
    EXPECT_NE(opened.find("Serial Port Successufully Initialized - Port: 3, Baud 9600"), std::string::npos) << opened;
    termios tty{};
    ASSERT_EQ(tcgetattr(slave, &tty), 0);
    EXPECT_EQ(cfgetispeed(&tty), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&tty), static_cast<speed_t>(B115200));
    EXPECT_EQ(tty.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tty.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tty.c_cflag & CLOCAL, 0u);
    EXPECT_NE(tty.c_cflag & CREAD, 0u);
    EXPECT_EQ(tty.c_lflag, 0u);
    EXPECT_EQ(tty.c_oflag, 0u);
    EXPECT_EQ(tty.c_iflag & (IGNBRK | IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(tty.c_cc[VMIN], 0);
    EXPECT_EQ(tty.c_cc[VTIME], 5);
    std::vector<std::string> status = serial->StatusLines();
    ASSERT_EQ(status.size(), 5u);
    EXPECT_EQ(status[1], "STATE: ON\r\n");
    EXPECT_EQ(status[2], "PORT: COM3\r\n");
    EXPECT_EQ(status[3], "BAUD: 9600\r\n");
    EXPECT_EQ(status[4], "ACCESS: POLLING\r\n");
    EXPECT_EQ(serial->mask, static_cast<u32>(PRI_SILENT | PRI_ACK));
    EXPECT_EQ(serial->type, static_cast<u32>(INTERFACE_SERIAL));
}

TEST_F(SerialChannel, LineAssembly) {
    struct Case {
        const char *typed;
        std::vector<std::string> lines;
    } cases[] = {
        {"rmac\r\n", {"RMAC"}},
        {">A\n", {"A"}},
        {"@@A\r", {"A"}},
        {"!<>?@x?y\r", {"X?Y"}},
        {"\r", {""}},
        {"\r\n\r\n", {"", ""}},
        {"A\rB\n", {"A", "B"}},          // the LF is not the partner of a CR two bytes back
        {"x\n\ry\r\n", {"X", "", "Y"}},
        {"a\xA0" "b\xD0", {"A", "B"}},
    };
    for (const Case &c : cases) {
        Type(c.typed);
        EXPECT_EQ(Lines(c.lines.size()), c.lines) << c.typed;
    }
    // A NUL byte cannot be part of a text line.
    Type(std::string("n\0ul\r", 5));
    EXPECT_EQ(Lines(1), std::vector<std::string>{"NUL"});
}

TEST_F(SerialChannel, OverlongLineIsRefusedWhole) {
    Type(std::string(2048, 'a') + "\r");
    std::vector<std::string> lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(2048, 'A'));
    Type(std::string(2100, 'b') + "; sq\rputs ok\r");
    EXPECT_EQ(Lines(2), (std::vector<std::string>{"", "PUTS OK"}));
    EXPECT_EQ(Output(), "Error: Command input has exceeded buffer size of 2048.\r\n");
}

TEST_F(SerialChannel, OutputReachesTheLineAndBuffer) {
    serial->SendCommand("RESULT\r\n", 0, 1);
    EXPECT_EQ(ReadMaster(8), "RESULT\r\n");
    EXPECT_EQ(Var("BUFFER"), "RESULT\r\n");
    serial->SendCommand("\r\n", 0, 1);
    EXPECT_EQ(ReadMaster(2), "\r\n");
    EXPECT_EQ(Var("BUFFER"), "RESULT\r\n");
    serial->buffering = 1;
    serial->flushThreshold = 4;
    serial->SendCommand("AB", 0, 0);
    serial->SendCommand("CD", 0, 0);
    EXPECT_EQ(ReadMaster(4), "ABCD");
}

TEST_F(SerialChannel, MissingDeviceReportsErrorAndIgnoresOutput) {
    SerialDevicePath() = "/nonexistent/ttyUSB0";
    testing::internal::CaptureStdout();
    CSerial missing(1, kSerialBaud);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Serial Port Failed to Initialize - Port 1, Baud 115200"), std::string::npos) << printed;
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(Output(), "Error: Cannot open Serial Port\r\n");
    EXPECT_EQ(missing.StatusLines()[1], "STATE: ERROR\r\n");
    EXPECT_EQ(missing.SendCommand("X", 0, 1), 0);
    char line[16];
    EXPECT_EQ(missing.GetCommand(line, sizeof(line)), 0u);
    EXPECT_EQ(std::string(kDefaultSerialDevice), "/dev/ttyUSB0");
}

TEST_F(SerialChannel, StatusReportShowsTheSerialLine) {
    SerialDevicePath() = "/nonexistent/ttyUSB0";
    testing::internal::CaptureStdout();
    EXPECT_EQ(interfaces->AddSerial(2, kSerialBaud), 0);
    testing::internal::GetCapturedStdout();
    Output();
    interfaces->PrintIO_Status({"SERIAL"});
    EXPECT_EQ(Output(), "\r\nINTERFACE: Serial\r\nSTATE: ERROR\r\nPORT: COM2\r\nBAUD: 115200\r\nACCESS: POLLING\r\n"
                        "OUTPUT_PRIORITY: Silent+Ack\r\nBUFFERING: OFF\r\nBUFFERSIZE: 65535\r\n");
    vexasend("DROPPED\r\n", PRI_SILENT);  // the channel without a device takes nothing
    EXPECT_EQ(Output(), "DROPPED\r\n");
}

} // namespace

namespace {

// A port whose input queue holds many bytes at once, as a COM port's does.
class QueuedPort : public SerialPortIo {
public:
    bool Open(u32, u32) override { return true; }
    u32 Waiting() override { return static_cast<u32>(queue.size()); }
    u32 Read(u8 *buffer, u32 size) override {
        const u32 count = std::min<u32>(size, static_cast<u32>(queue.size()));
        std::memcpy(buffer, queue.data(), count);
        queue.erase(0, count);
        reads.push_back(size);
        return count;
    }
    bool Write(const std::string &text) override {
        written += text;
        return true;
    }
    std::string queue;
    std::string written;
    std::vector<u32> reads;  // the sizes asked for
};

class QueuedSerialChannel : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        auto owned = std::make_unique<QueuedPort>();
        port = owned.get();
        testing::internal::CaptureStdout();
        serial = std::make_unique<CSerial>(5, kSerialBaud, std::move(owned));
        testing::internal::GetCapturedStdout();
    }
    // Every line the channel delivers until it has nothing more.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        char buffer[4096];
        for (int idle = 0; idle < 4;) {
            if (serial->GetCommand(buffer, sizeof(buffer)) != 0) {
                lines.emplace_back(buffer);
                idle = 0;
            } else if (!serial->HasPendingInput() && port->queue.empty()) {
                idle++;
            }
        }
        return lines;
    }
    QueuedPort *port = nullptr;
    std::unique_ptr<CSerial> serial;
};

TEST_F(QueuedSerialChannel, BytesAfterALineEndStartTheNextLine) {
    // One read takes every byte waiting; a line end must not throw away the
    // lines that came with it in the same read.
    struct Case {
        const char *queued;
        std::vector<std::string> lines;
    } cases[] = {
        {"abc\r\ndef\r\n", {"ABC", "DEF"}},
        {"a\rb\rc\n", {"A", "B", "C"}},
        {"?x\r\n@y\r\n", {"X", "Y"}},
        {"one\r\ntw", {"ONE"}},
        {"o\r\n", {"TWO"}},  // the rest of the line of the case before
    };
    for (const Case &c : cases) {
        port->queue = c.queued;
        EXPECT_EQ(Lines(), c.lines) << c.queued;
    }
}

// A buffer without room for the NUL takes nothing: the line is delivered
// whole to the next call that has room.
TEST_F(QueuedSerialChannel, AZeroSizedBufferTakesNoLine) {
    port->queue = "ab\r\n";
    char guard[8];
    std::memset(guard, 'x', sizeof(guard));
    for (int i = 0; i < 8; i++) EXPECT_EQ(serial->GetCommand(guard, 0), 0u);
    EXPECT_EQ(std::string(guard, sizeof(guard)), std::string(8, 'x'));
    EXPECT_EQ(Lines(), std::vector<std::string>{"AB"});
}

TEST_F(QueuedSerialChannel, ReadsStayWithinTheRingAndWrapAround) {
    // 3000 bytes waiting: the empty ring takes 2047 (one slot stays free).
    port->queue = std::string(3000, 'q');
    char buffer[4096];
    serial->GetCommand(buffer, sizeof(buffer));
    ASSERT_EQ(port->reads, std::vector<u32>{2047});
    EXPECT_EQ(port->queue.size(), 3000u - 2047u);
    // With ten slots freed at the ring's start while nothing was waiting,
    // one poll fills the slot at the end and wraps to nine short of the
    // read index.
    const std::string rest = port->queue;
    port->queue.clear();
    for (int i = 0; i < 9; i++) serial->GetCommand(buffer, sizeof(buffer));
    port->queue = rest + "\r";
    port->reads.clear();
    serial->GetCommand(buffer, sizeof(buffer));
    EXPECT_EQ(port->reads, (std::vector<u32>{1, 9}));
    // The ring is full again: each byte taken frees one slot for the next poll.
    port->reads.clear();
    for (int i = 0; i < 3; i++) serial->GetCommand(buffer, sizeof(buffer));
    EXPECT_EQ(port->reads, (std::vector<u32>{1, 1, 1}));
    // The whole line arrives: 3000 characters are over the line limit.
    EXPECT_EQ(Lines(), std::vector<std::string>{""});
    EXPECT_EQ(Output(), "Error: Command input has exceeded buffer size of 2048.\r\n");
}

// The serial line's row of docs/protocol.md's line lengths: a line of that
// many characters runs, a longer one is refused with the page's error and
// its line end answers as an empty line.
TEST_F(QueuedSerialChannel, TheDocumentedLineLengthHolds) {
    const DocumentedLineLimit limit = DocumentedLineLimitOf("serial");
    ASSERT_GT(limit.characters, 0) << "docs/protocol.md gives no line length for the serial line";
    const size_t longest = static_cast<size_t>(limit.characters);
    port->queue = std::string(longest, 'a') + "\r";
    EXPECT_EQ(Lines(), std::vector<std::string>{std::string(longest, 'A')});
    EXPECT_EQ(Output(), "");
    port->queue = std::string(longest + 1, 'b') + "\rputs ok\r";
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "PUTS OK"}));
    EXPECT_EQ(Output(), limit.refusal + "\r\n");
}

TEST_F(QueuedSerialChannel, OutputGoesToThePortAndBuffer) {
    serial->SendCommand("OK\r\n", 0, 1);
    serial->SendCommand("\r\n", 0, 1);
    EXPECT_EQ(port->written, "OK\r\n\r\n");
    EXPECT_EQ(Var("BUFFER"), "OK\r\n");
}

} // namespace
