// Output routing by priority mask, the TCP-output switch, slots, buffering,
// polling order, waiting and the I/O status report.
#include <unistd.h>

#include <chrono>

#include "console_channel.h"
#include "shell_test_support.h"
#include "tcp_socket.h"

namespace {

int destroyed = 0;

class CountedChannel : public RecordingChannel {
public:
    using RecordingChannel::RecordingChannel;
    ~CountedChannel() override { destroyed++; }
};

class IoRouting : public ::testing::Test {
protected:
    void SetUp() override {
        interfaces = new IoController;
        console = new RecordingChannel(ALLPRI, INTERFACE_CONSOLE);
        tcp = new RecordingChannel(PRI_SILENT | PRI_ACK, INTERFACE_TCP);
        ASSERT_EQ(interfaces->AddInterface(console), 0);
        ASSERT_EQ(interfaces->AddInterface(tcp), 0);
    }
    void TearDown() override {
        delete interfaces;
        interfaces = nullptr;
        ioInterfaceMask = 1;
    }
    RecordingChannel *console = nullptr;
    RecordingChannel *tcp = nullptr;
};

TEST_F(IoRouting, PrioritiesReachTheChannelsWhoseMaskMatches) {
    vexasend("RESULT", PRI_SILENT);
    vexasend("OK", PRI_ACK);
    vexasend("PROMPT", PRI_VERBOSE);
    vexasend("WARN", PRI_WARNING);
    EXPECT_EQ(console->Take(), "RESULTOKPROMPTWARN");
    EXPECT_EQ(tcp->Take(), "RESULTOK");

    setInterface(0);  // TCP output off: everything goes out at priority 4
    vexasend("RESULT", PRI_SILENT);
    vexasend("OK", PRI_ACK);
    vexasendEx("HELP", PRI_SILENT);  // the online help ignores the switch
    EXPECT_EQ(console->Take(), "RESULTOKHELP");
    EXPECT_EQ(tcp->Take(), "HELP");
}

TEST_F(IoRouting, DisabledChannelStillDeliversInput) {
    interfaces->DisableInterface(INTERFACE_CONSOLE);
    console->lines.push_back("TYPED");
    char buffer[64];
    EXPECT_EQ(interfaces->GetCommands(buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "TYPED");
    vexasend("ECHO", PRI_VERBOSE);
    vexasend("RESULT", PRI_SILENT);
    EXPECT_EQ(console->Take(), "");
    EXPECT_EQ(tcp->Take(), "RESULT");
    interfaces->EnableInterface(INTERFACE_CONSOLE);
    vexasend("BACK", PRI_VERBOSE);
    EXPECT_EQ(console->Take(), "BACK");
}

TEST_F(IoRouting, PollingOrderAndNoLine) {
    console->lines.push_back("FROMCONSOLE");
    tcp->lines.push_back("FROMTCP");
    char buffer[64];
    EXPECT_EQ(interfaces->GetCommands(buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "FROMCONSOLE");
    EXPECT_EQ(tcp->polls, 0);
    EXPECT_EQ(interfaces->GetCommands(buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "FROMTCP");
    EXPECT_EQ(interfaces->GetCommands(buffer, sizeof(buffer)), 0xC86A0003u);
}

TEST_F(IoRouting, SlotRule) {
    destroyed = 0;
    EXPECT_EQ(interfaces->AddInterface(new CountedChannel(ALLPRI, INTERFACE_FILE)), 0);
    EXPECT_EQ(interfaces->AddInterface(new CountedChannel(ALLPRI, INTERFACE_FILE)), 0);
    EXPECT_EQ(interfaces->AddInterface(new CountedChannel(ALLPRI, INTERFACE_SERIAL)), 0);
    EXPECT_EQ(interfaces->AddInterface(new CountedChannel(ALLPRI, INTERFACE_SERIAL)), 1);  // a sixth
    EXPECT_EQ(destroyed, 1);
    // A disabled channel gives up its slot to the next one added.
    interfaces->DisableInterface(INTERFACE_FILE);
    auto *replacement = new CountedChannel(ALLPRI, INTERFACE_SERIAL);
    EXPECT_EQ(interfaces->AddInterface(replacement), 0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(interfaces->Slot(2), replacement);
    EXPECT_EQ(interfaces->RemoveInterface(INTERFACE_SERIAL), 0);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(interfaces->Slot(2), nullptr);
}

TEST_F(IoRouting, BufferingHoldsOutputUntilThresholdOrFlush) {
    setbuffers(INTERFACE_TCP, 1, 10);
    vexasend("12345", PRI_SILENT);
    EXPECT_EQ(tcp->Take(), "");
    EXPECT_EQ(console->Take(), "12345");
    vexasend("67890", PRI_SILENT);
    EXPECT_EQ(tcp->Take(), "1234567890");
    vexasend("AB", PRI_SILENT);
    vexasend();
    EXPECT_EQ(tcp->Take(), "AB");
    setbuffers(INTERFACE_TCP, 0, 0);
    EXPECT_EQ(tcp->flushThreshold, 10u);
    vexasend("C", PRI_SILENT);
    EXPECT_EQ(tcp->Take(), "C");
}

TEST_F(IoRouting, WaitReturnsForPendingInputOrReadiness) {
    console->lines.push_back("X");
    auto start = std::chrono::steady_clock::now();
    interfaces->WaitForInput(5000);
    console->lines.clear();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    class PipeChannel : public RecordingChannel {
    public:
        explicit PipeChannel(int fd) : fd_(fd) {}
        bool AddWaitDescriptors(std::vector<pollfd> &d) override {
            d.push_back({fd_, POLLIN, 0});
            return true;
        }
        int fd_;
    };
    interfaces->AddInterface(new PipeChannel(fds[0]));
    ASSERT_EQ(write(fds[1], "Z", 1), 1);
    interfaces->WaitForInput(5000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    close(fds[0]);
    close(fds[1]);
}

TEST_F(IoRouting, StatusReport) {
    interfaces->RemoveInterface(INTERFACE_TCP);
    ASSERT_EQ(interfaces->AddSocket("0.0.0.0", 0), 0);
    console->Take();
    EXPECT_EQ(interfaces->PrintIO_Status({"TCP"}), 0);
    EXPECT_EQ(console->Take(),
              "\r\nINTERFACE: TCP\r\nSTATE: LISTENING\r\nIPADDRESS: 0.0.0.0\r\nOUTPUT_PRIORITY: Silent+Ack\r\n"
              "BUFFERING: OFF\r\nBUFFERSIZE: 65535\r\n");
    EXPECT_EQ(CConsole().StatusLines(), std::vector<std::string>{"INTERFACE: Console\r\nSTATE: ON\r\n"});
    interfaces->PrintIO_Status({"FILE"});
    EXPECT_EQ(console->Take(), "\r\nINTERFACE: File\r\nSTATE: OFF\r\n");
    interfaces->DisableInterface(INTERFACE_TCP);
    interfaces->PrintIO_Status({"ALL", "TCP"});
    EXPECT_EQ(console->Take(),
              "OUTPUT_PRIORITY: ALLPRI\r\nBUFFERING: OFF\r\nBUFFERSIZE: 65535\r\n"
              "\r\nINTERFACE: Serial\r\nSTATE: OFF\r\n\r\nINTERFACE: TCP\r\nSTATE: OFF\r\n"
              "\r\nINTERFACE: File\r\nSTATE: OFF\r\n");
}

} // namespace
