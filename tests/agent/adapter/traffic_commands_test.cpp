// The traffic commands on a simulated gigabit port: T1 and the polled
// transmit step through a loopback plug into a pcap file read by tshark, the
// counter reports (as a console and as a TCP client sees them), GETSTATS and
// HC; the reports of the other families over records a test fills; T1,
// SETPATTERN, TX and LBC words against a recording adapter; the transmit
// worker against a fake library test.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "../shell/json_writer_check.h"
#include "function_table.h"
#include "gigabit_port_support.h"
#include "hal_matrix.h"
#include "sim/core/heap_shortage.h"
#include "tests/support/program_output.h"
#include "traffic_library.h"
#include "vtcl.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zkt::test;

// Puts the library's defaults back after a test that changed the table.
class TrafficTableGuard {
public:
    ~TrafficTableGuard() { Traffic() = DefaultTraffic(); }
};

// What a program printed on standard output.
std::string ProgramOutput(const std::string &program, const std::vector<std::string> &arguments)
{
    const std::string out = json_check::TempPath("program_out_");
    EXPECT_EQ(RunWithOutputTo(out, program, arguments, "/dev/null"), 0) << program;
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    std::remove(out.c_str());
    return text.str();
}

size_t CountOf(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

class TrafficPortTest : public GigabitPortTest {
protected:
    void AddLoopbackPort()
    {
        pcap_ = json_check::TempPath("traffic_") + ".pcap";
        AddPort({"cable loopback", "pcap " + pcap_});
    }
    void TearDown() override
    {
        GigabitPortTest::TearDown();
        if (!pcap_.empty())
            std::remove(pcap_.c_str());
    }
    // The text a TCP client gets: everything but the console-only priority.
    std::string AsClient(const std::string &line)
    {
        OutputCapture client(ALLPRI & ~PRI_VERBOSE, INTERFACE_TCP);
        vtclEval2(interp, line.c_str(), 1);
        return client.channel->All();
    }
    std::string pcap_;
};

TEST_F(TrafficPortTest, T1FramesGoThroughThePlugAndTheCountersFollow)
{
    AddLoopbackPort();
    Run("HC");
    // The port's packets carry no header unless asked: LEGACY gives them an
    // 802.3 header with the destination.
    EXPECT_EQ(Run("T1 SIZE:64 COUNT:3 DESTADDR:112233445566 PACKETDATA:AA HEADER:LEGACY TX"),
              "DESTADDR:112233445566\r\n");
    // The first step builds and loads the packet; each later one sends one.
    for (int step = 1; step <= 4; step++) {
        capture_->Clear();
        ProcessAdapters();
        EXPECT_EQ(capture_->Text().find("TX count reached: 3\r\n") != std::string::npos, step == 4)
            << step << ": " << capture_->Text();
    }
    EXPECT_EQ(adapter_->ieeeSettings.TxRxState, 1u) << "idle after the count";

    // The destination goes on the wire least significant byte first; the
    // payload after the header is 0xAA.
    const std::string frames =
        ProgramOutput("/usr/bin/tshark", {"-r", pcap_, "-T", "fields", "-e", "frame.len", "-e", "eth.dst"});
    EXPECT_EQ(frames, "64\t66:55:44:33:22:11\n64\t66:55:44:33:22:11\n64\t66:55:44:33:22:11\n");
    const std::string payload = ProgramOutput(
        json_check::kPython, {"-c",
                              "import sys,struct\nd=open(sys.argv[1],'rb').read()[24:]\n"
                              "while d:\n  n=struct.unpack('<I',d[8:12])[0]; f=d[16:16+n]; d=d[16+n:]\n"
                              "  print(f[14:60].hex())",
                              pcap_});
    EXPECT_EQ(payload, std::string(3, ' ').replace(0, 3, "") + [&] {
        std::string line(92, 'a');
        return line + "\n" + line + "\n" + line + "\n";
    }());

    // A TCP client gets the four numbers on one line; the console also the
    // labels.
    const std::string client = AsClient("QT");
    EXPECT_EQ(client, "0000000000000003X 0000000000000003d 0000000000000000X 0000000000000000d\r\n");
    const std::string console = Run("QT");
    EXPECT_EQ(console, "Good Transmits: 0000000000000003X 0000000000000003d \r\nTransmit Errors: "
                       "0000000000000000X 0000000000000000d\r\n");
    Run("QR");
    EXPECT_EQ(Global("GOODRECEIVES"), "3");
    EXPECT_EQ(Global("RECEIVEERRORS"), "0");

    const std::string all = Run("GETSTATS");
    EXPECT_EQ(CountOf(all, "X\r\n"), 51u);
    EXPECT_EQ(CountOf(all, "\r\n"), 51u);
    EXPECT_TRUE(std::regex_match(all, std::regex("([A-Z0-9_]+: [0-9A-F]{16}X\r\n){51}"))) << all;
    EXPECT_NE(all.find("GOOD_PACKETS_TRANSMITTED: 0000000000000003X\r\n"), std::string::npos) << all;

    Run("HC");
    EXPECT_EQ(AsClient("QT"), "0000000000000000X 0000000000000000d 0000000000000000X 0000000000000000d\r\n");
}

// A packet count or size is read as the C library reads decimal (up to the
// first other character), but within the 32 bits the setting holds: a
// negative value or a 14-digit one would wrap to some other count without a
// word, so it is refused with an error line and the setting stays.
TEST_F(TrafficPortTest, T1RefusesCountsAndSizesPastTheirBits)
{
    AddPort();
    Run("T1 COUNT:5 SIZE:100");
    const struct {
        const char *word;
        bool refused;
        u32 count, size;
    } cases[] = {
        {"COUNT:-1", true, 5, 100},
        {"COUNT:12345678901234", true, 5, 100},
        {"SIZE:-1", true, 5, 100},
        {"SIZE:4294967296", true, 5, 100},
        {"COUNT:4294967295", false, 4294967295u, 100},
        {"COUNT:7X", false, 7, 100},
        {"SIZE:64", false, 7, 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        const std::string out = Run(std::string("T1 TXRX ") + c.word);
        EXPECT_EQ(out, c.refused ? std::string("Error: ") + c.word + " is an invalid parameter!\r\n" : "");
        EXPECT_EQ(adapter_->ieeeSettings.PacketsCount, c.count);
        EXPECT_EQ(adapter_->ieeeSettings.PacketSize, c.size);
    }
}

// A packet buffer that cannot be had builds and sends nothing, and the
// user's SIZE setting stays: overwritten with the 0 of a packet never built,
// every later step would build empty packets that the load refuses.
TEST_F(TrafficPortTest, APacketBufferThatCannotBeHadKeepsTheSizeForTheNextStep)
{
    AddLoopbackPort();
    Run("HC");
    Run("T1 SIZE:77 COUNT:2 PACKETDATA:AA TX");
    {
        zkt::sim::HeapShortage shortage(DORV_PACKET_BUFFER_BYTES);
        ProcessAdapters();
        EXPECT_GE(shortage.refused(), 1u);
    }
    EXPECT_EQ(adapter_->packetBuffer, nullptr);
    EXPECT_EQ(adapter_->ieeeSettings.PacketSize, 77u);
    // With memory back the next steps build the packet and send both.
    for (int step = 0; step < 3; step++)
        ProcessAdapters();
    EXPECT_EQ(ProgramOutput("/usr/bin/tshark", {"-r", pcap_, "-T", "fields", "-e", "frame.len"}), "77\n77\n");
}

// A receive and transmit step answers the status of its last call: where
// the 40-gigabit receive-and-transmit road sends nothing, that is the receive
// part's, so a receive failure is not answered as success.
TEST_F(TrafficPortTest, ReceiveFailureStandsWhereTheStepSendsNothing)
{
    AddPort();
    IEEE_ADAPTER_SETTINGS &s = adapter_->ieeeSettings;
    s.TxRxState = 5;
    s.PacketsCount = 0;
    s.PacketSize = 64;
    ProcessAdapters();  // builds and loads the packet
    ASSERT_NE(adapter_->packetBuffer, nullptr);
    SetSlot(adapter_, ZEL_SLOT_GetReceiveResourceCountOnQueue,
            +[](ADAPTER_HANDLE, u32, u32 *) -> STATUS_CODE { return 0xC86A2013u; });
    const struct {
        u32 state;
        u32 speed;
        u64 macType;
        u32 status;
    } cases[] = {
        {5, 0x0200, 0x50001, 0xC86A2013u},     // nothing sent: the receive status
        {4, 0x0020, adapter_->macType, 0xC86A2013u},
        {5, 0x0020, adapter_->macType, 0u},     // a burst sent last: its status
    };
    const u64 ownMac = adapter_->macType;
    for (const auto &c : cases) {
        s.TxRxState = c.state;
        s.SpeedDuplex = c.speed;
        adapter_->macType = c.macType;
        EXPECT_EQ(adapter_->TransmitReceive(), c.status) << c.state << " " << std::hex << c.speed;
    }
    adapter_->macType = ownMac;
}

// A size smaller than the headers of the header kind asked for builds the
// headers whole into the packet buffer (the sanitizer catches a write past
// it): the frame built is the Ethernet, IPv4 and TCP headers (54 bytes), sent
// padded to the shortest frame.
TEST_F(TrafficPortTest, ASizeBelowTheHeadersStillBuildsTheWholeFrame)
{
    AddLoopbackPort();
    Run("HC");
    Run("T1 SIZE:20 COUNT:1 HEADER:TCP TX");
    for (int step = 0; step < 2; step++)
        ProcessAdapters();
    EXPECT_EQ(adapter_->ieeeSettings.PacketSize, 54u);
    EXPECT_EQ(ProgramOutput("/usr/bin/tshark", {"-r", pcap_, "-T", "fields", "-e", "frame.len", "-e", "ip.proto"}),
              "60\t6\n");
}

// The error sums of the gigabit receive report, from counters the model
// is preset with.
TEST_F(TrafficPortTest, ReceiveErrorsSumTheirCounters)
{
    AddLoopbackPort();
    Run("HC");
    auto *model = static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("01:00.0")->model());
    // CRC, alignment, RX errors, length errors, undersize, fragment, jabber.
    const u32 offsets[] = {0x4000, 0x4004, 0x400C, 0x4040, 0x40A4, 0x40A8, 0x40B0};
    for (u32 i = 0; i < 7; i++)
        model->Count(offsets[i], i + 1);
    Run("QR");
    EXPECT_EQ(Global("RECEIVEERRORS"), "28");
}

class CounterReportTest : public TrafficPortTest {
protected:
    u64 *FakeFamily(u64 family, u32 bytes) { return FakeStatsFamily(family, bytes); }
    static std::string Hex16(u64 value)
    {
        char text[24];
        std::snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(value));
        return text;
    }
};

TEST_F(CounterReportTest, EveryFamilyReportsItsValues)
{
    AddPort();
    struct Case {
        u64 family;
        u32 bytes;
        u64 goodTransmits, transmitErrors, goodReceives, receiveErrors;
    };
    auto sum = [](std::initializer_list<u32> positions) {
        u64 total = 0;
        for (u32 p : positions)
            total += 1000 + p;
        return total;
    };
    // The switch host interface's per-queue counters summed over its 128
    // queues (each counter two words, after the eight global ones).
    auto queues = [](u32 counter) {
        u64 total = 0;
        for (u32 q = 0; q < 128; q++)
            total += 1000 + 2 * (8 + 5 * q + counter);
        return total;
    };
    const Case cases[] = {
        {1, 184, 1000, sum({3, 4, 5, 6, 7}), 1009, sum({10, 11, 14, 15})},
        {2, 336, 1017, 0, 1000, 1013},
        {3, 1600, 1061, 20, sum({58, 4}), sum({0, 1, 2})},
        // Unicast, multicast and broadcast frames are all good frames.
        {4, 152, sum({14, 15, 18}), 0, sum({2, 9, 7}), sum({0, 1, 10})},
        {6, 10368, queues(1), 0, queues(3), 1000 + queues(4)},
        {5, 832, sum({7, 8, 9}), 1011, sum({1, 2, 3}), 1013},
        {7, 808, sum({7, 8, 9}), 1011, sum({1, 2, 3}), 1015},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        FakeFamily(c.family, c.bytes);
        EXPECT_EQ(AsClient("QT"), Hex16(c.goodTransmits) + "X " + [&] {
                      char d[80];
                      std::snprintf(d, sizeof(d), "%016llud %016llXX %016llud\r\n",
                                    static_cast<unsigned long long>(c.goodTransmits),
                                    static_cast<unsigned long long>(c.transmitErrors),
                                    static_cast<unsigned long long>(c.transmitErrors));
                      return std::string(d);
                  }());
        Run("QR");
        EXPECT_EQ(Global("GOODRECEIVES"), std::to_string(c.goodReceives));
        EXPECT_EQ(Global("RECEIVEERRORS"), std::to_string(c.receiveErrors));
    }
    // Transmit errors are the excess of the transmitted count over the good
    // ones, 0 when there is none.
    u64 *words = FakeFamily(3, 1600);
    words[81] = 5;
    EXPECT_EQ(AsClient("QT").substr(36, 17), "0000000000000000X");
}

TEST_F(CounterReportTest, LargeValuesAndMissingRecords)
{
    AddPort();
    u64 *words = FakeFamily(5, 832);
    words[1] = 0x80000000ull;  // good receives past 2^31 read as a negative number
    words[2] = words[3] = 0;
    words[7] = 12345678901234567890ull;  // more than 16 decimal digits print in full
    words[8] = words[9] = 0;
    Run("QR");
    EXPECT_EQ(Global("GOODRECEIVES"), "-2147483648");
    EXPECT_EQ(AsClient("QT").substr(0, 39), "AB54A98CEB1F0AD2X 12345678901234567890d");

    // A family without statistics prints nothing; a 40-gigabit node without
    // its record reads no counter and answers 1.
    FakeFamily(9, 64);
    EXPECT_EQ(AsClient("QT"), "");
    EXPECT_EQ(adapter_->SendStatCounters(static_cast<tdQueryType>(0)), 0u);
    FakeFamily(5, 832);
    ZelFreeMemory(adapter_->adapterNode.HardwareStats);
    adapter_->adapterNode.HardwareStats = nullptr;
    capture_->Clear();
    EXPECT_EQ(adapter_->SendStatCounters(static_cast<tdQueryType>(0)), 1u);
    EXPECT_EQ(adapter_->SendStatCounters(static_cast<tdQueryType>(5)), 1u);
    EXPECT_EQ(capture_->Text(), "");
    EXPECT_EQ(Run("GETSTATS"), "X\r\n");
    adapter_->deviceFamily = 0;
}

TEST_F(CounterReportTest, GetStatsListsOfTheFamilies)
{
    AddPort();
    struct Case {
        u64 family;
        u32 bytes;
        size_t lines;
        std::vector<std::pair<std::string, u32>> probes;  // label and position
    };
    const Case cases[] = {
        {1, 184, 23, {{"Transmit Good Frames:          ", 0}, {"Receive Bytes:          ", 22}}},
        {3, 1600, 147, {{"MISSED_PACKETS_TOTAL: ", 4}, {"MAC_LOCAL_FAULT: ", 13}, {"QUEUE_BYTES_TRANSMITTED_15: ", 154}}},
        {5, 832, 81,
         {{"GOOD_OCTETS_TRANSMITTED_COUNT:", 6}, {"GOOD_OCTETS_RECEIVED_COUNT:", 0},
          {"PACKETS1522_RECEIVED: ", 69}, {"PACKETS1522_TRANSMITTED: ", 80}, {"XSUN_ERROR: ", 82}}},
        {7, 808, 78,
         {{"LINK_XON_RECEIVE: ", 21}, {"PRIORITY_XON_RECEIVED_0: ", 25}, {"LINK_XON_TRANSMITTED: ", 23},
          {"PACKETS1522_RECEIVED: ", 70}, {"PACKETS1522_TRANSMITTED: ", 81}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        FakeFamily(c.family, c.bytes);
        const std::string all = Run("GETSTATS");
        EXPECT_EQ(CountOf(all, "X\r\n"), c.lines);
        for (const auto &[label, position] : c.probes)
            EXPECT_NE(all.find(label + Hex16(1000 + position) + "X\r\n"), std::string::npos) << label << "\n" << all;
    }
    FakeFamily(4, 152);
    EXPECT_EQ(Run("GETSTATS"), "X\r\n");
    adapter_->deviceFamily = 0;
}

} // namespace
