// Where the 100-megabit receive unit's frames come from besides loopback,
// and how long its PHY takes: a cable between two ports and a loopback plug,
// a capture file replayed on the virtual clock (written by Python, so the
// reader is checked against another writer), autonegotiation that takes its
// time on the virtual clock, and the debug printers of both rings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kzq7x_test_support.h"
#include "os_process.h"
#include "sim/blocks/cable.h"
#include "sim/blocks/packets.h"
#include "zel_debug.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::Kzq7xFunction;
using zkt::test::Kzq7xFunctionText;
using zkt::test::Kzq7xHostTest;
using zkt::test::kKzq7xVendor;
using zkt::test::ReadFile;

// Runs ports of a simulated host through the driver's open, start, receive-unit and transmit
// calls, and checks the frames, PHY status and ring printouts that result. The fixture writes a
// capture file and adds four ports to the usual topology before starting the host. Frame tests
// then transmit or advance the virtual clock, and read the outcome from the receive ring. Time
// moves with the delay calls, so the expected moments are exact sums of the delays made so far.
// The capture reader and the block-cleaning test need no host and use plain tests.
constexpr u8 kCabledA = 12, kCabledB = 13, kReplaying = 14, kPlugged = 15;

// A big-endian capture with nanosecond stamps: three frames, the second
// 20 ms after the first, the third 500 us after the second.
const char *kWriteCapture = R"(
import struct, sys
frames = [(5, 0, bytes(range(60))), (5, 20000000, bytes([0xAB]) * 64), (5, 20500000, bytes([0xCD]) * 100)]
with open(sys.argv[1], 'wb') as f:
    f.write(struct.pack('>IHHiIII', 0xA1B23C4D, 2, 4, 0, 0, 65535, 1))
    for sec, nsec, data in frames:
        f.write(struct.pack('>IIII', sec, nsec, len(data), len(data)))
        f.write(data)
)";

class Kzq7xSources : public Kzq7xHostTest {
protected:
    // Takes the place of the base class's set-up. The capture is written before the host starts,
    // so the path named in the topology already exists whenever the simulation opens it.
    void SetUp() override
    {
        ASSERT_EQ(zel::os::RunProgram("/usr/bin/python3", {"-c", kWriteCapture, capture_}), 0);
        const Kzq7xFunction plain = {0, kKzq7xVendor, 0x7A21, 0x0001, 0x08, ""};
        std::string text = zkt::test::Kzq7xTestTopology();
        auto add = [&](u8 device, const std::string &settings) {
            Kzq7xFunction f = plain;
            f.device = device;
            text += Kzq7xFunctionText(f, settings);
        };
        // Both ports name the same cable, "pair", which is what joins them; a different name on
        // either side would leave the frames with no way across.
        add(kCabledA, "  setting cable pair\n");
        add(kCabledB, "  setting cable pair\n");
        add(kReplaying, "  setting pcap-in " + capture_ + "\n");
        add(kPlugged, "  setting cable loopback\n  setting autoneg-ms 300\n");
        StartHostFromText(text);
    }
    void TearDown() override
    {
        if (other_)
            ZelReleaseAdapter(other_);
        Kzq7xHostTest::TearDown();
    }
    // Opens a port for traffic, started with its receive unit on.
    ADAPTER_HANDLE Started(u8 device, ADAPTER_HANDLE *into)
    {
        // The handle goes straight into the caller's variable, so it is known to the fixture even
        // if a later step fails. These are EXPECT checks because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(ZelInitializeAdapter(At(device), nullptr, into, 0x80000000), ZEL_SUCCESS);
        EXPECT_EQ(ZelStartAdapter(*into), ZEL_SUCCESS);
        EXPECT_EQ(ZelSetReceiveUnit(*into, 1), ZEL_SUCCESS);
        return *into;
    }
    // Takes one frame off the ring. The length goes in as the buffer's capacity and comes back as
    // the frame's size, to which the buffer is cut. An empty vector stands for any status other
    // than success, so it does not tell an empty ring from a failed call.
    static std::vector<u8> Received(ADAPTER_HANDLE handle)
    {
        std::vector<u8> buffer(2048);
        u32 length = (u32)buffer.size();
        if (ZelReceiveData(handle, buffer.data(), &length, nullptr) != ZEL_SUCCESS)
            return {};
        buffer.resize(length);
        return buffer;
    }
    static u32 Pending(ADAPTER_HANDLE handle)
    {
        u32 pending = 0;
        EXPECT_EQ(ZelGetReceiveResourceCount(handle, &pending), ZEL_SUCCESS);
        return pending;
    }

    // Initialised from the base class's scratch directory, which is constructed before this
    // member.
    std::string capture_ = scratch_.file("in.pcap");
    ADAPTER_HANDLE other_ = nullptr;
};

TEST_F(Kzq7xSources, CableCarriesFramesBetweenPortsWhileTheLinkIsUp)
{
    ADAPTER_HANDLE a = Started(kCabledA, &handle_);
    ADAPTER_HANDLE b = Started(kCabledB, &other_);
    std::vector<u8> frame(90);
    // Multiplying by 3 gives 90 different bytes even across the wrap (index 84 gives 253, index 85
    // gives 256, stored as 0), so a shifted or swapped byte shows in the comparison.
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (u8)(i * 3 + 1);
    ASSERT_EQ(ZelTransmitDataAndConfirm(a, frame.data(), (u32)frame.size(), 10, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Received(b), frame);
    EXPECT_EQ(Pending(a), 0u) << "the sender does not see its own frame";
    // Back the other way.
    frame[0] = 0x77;
    ASSERT_EQ(ZelTransmitDataAndConfirm(b, frame.data(), (u32)frame.size(), 10, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Received(a), frame);
    // Without link at the sender the frame goes nowhere.
    Model(kCabledA).SetLink(false);
    // The confirmation still succeeds with the link down: it covers the sender's own transmit, not
    // arrival at the other port.
    ASSERT_EQ(ZelTransmitDataAndConfirm(a, frame.data(), (u32)frame.size(), 10, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Pending(b), 0u);
    // A frame that arrives damaged is dropped and counted.
    Model(kCabledB).FromCable(frame, zkt::sim::kCableCrcError);
    EXPECT_EQ(Pending(b), 0u);
    EXPECT_EQ(Model(kCabledB).bad_frames(), 1u);
}

TEST_F(Kzq7xSources, LoopbackPlugReturnsTheFrame)
{
    ADAPTER_HANDLE port = Started(kPlugged, &handle_);
    const std::vector<u8> frame(64, 0x5A);
    ASSERT_EQ(ZelTransmitDataAndConfirm(port, const_cast<u8 *>(frame.data()), 64, 10, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Received(port), frame);
}

TEST_F(Kzq7xSources, CaptureFramesArriveAtTheirRecordedSpacing)
{
    ADAPTER_HANDLE port = Started(kReplaying, &handle_);
    std::vector<u8> first(60);
    for (u8 i = 0; i < 60; i++)
        first[i] = i;
    // The first frame arrived when the receive unit started, 10 ms ago (the
    // enable waits that long).
    EXPECT_EQ(Pending(port), 1u);
    EXPECT_EQ(Received(port), first);
    // The clock stands 10 ms after the first frame. This brings it to 19.9 ms, just short of the
    // second frame's 20 ms; the next 200 us reach 20.1 ms, and the 500 us after that reach 20.6
    // ms, past the third frame's 20.5 ms.
    ZelDelayMicroseconds(9900);
    EXPECT_EQ(Pending(port), 0u);
    ZelDelayMicroseconds(200);
    EXPECT_EQ(Received(port), std::vector<u8>(64, 0xAB));
    ZelDelayMicroseconds(500);
    EXPECT_EQ(Received(port), std::vector<u8>(100, 0xCD));
    // The capture plays once: a restarted receive unit gets nothing more.
    EXPECT_EQ(ZelSetReceiveUnit(port, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetReceiveUnit(port, 1), ZEL_SUCCESS);
    ZelDelayMilliseconds(10);
    EXPECT_EQ(Pending(port), 0u);
}

TEST(Kzq7xCaptureReader, RefusesWhatIsNotAnEthernetCapture)
{
    zkt::test::ScratchDir scratch;
    // Written as host-order words, unlike the big-endian capture above; on a little-endian host
    // the second word holds major version 2, then minor version 4. The last word is the link type,
    // where 1 is Ethernet.
    const u32 ethernet_header[6] = {0xA1B2C3D4u, 0x00040002u, 0, 0, 65535, 1};
    const u32 radio_header[6] = {0xA1B2C3D4u, 0x00040002u, 0, 0, 65535, 127};
    // Seconds, microseconds, captured length and original length. The record promises 60 bytes, so
    // 8 bytes of it cut the header and 59 bytes of data leave the frame one short.
    const u32 record[4] = {1, 0, 60, 60};
    auto bytes = [](const void *data, size_t size) {
        return std::string(static_cast<const char *>(data), size);
    };
    const struct {
        const char *name;
        std::string content;
        const char *reason; // null: read
    } cases[] = {
        {"empty", bytes(ethernet_header, sizeof(ethernet_header)), nullptr},
        {"text", "hello, this is not a capture file", "is not a pcap capture"},
        {"short", bytes(ethernet_header, 10), "is not a pcap capture"},
        {"radio", bytes(radio_header, sizeof(radio_header)), "does not hold Ethernet frames"},
        {"cut-header", bytes(ethernet_header, sizeof(ethernet_header)) + bytes(record, 8), "ends inside a record header"},
        {"cut-frame", bytes(ethernet_header, sizeof(ethernet_header)) + bytes(record, 16) + std::string(59, 'x'),
         "ends inside a frame"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.file(c.name);
        FILE *file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(c.content.data(), 1, c.content.size(), file);
        // Closing flushes the buffered bytes, so the reader sees the whole content.
        fclose(file);
        std::vector<zkt::sim::PcapRecord> records;
        std::string error;
        EXPECT_EQ(zkt::sim::ReadPcapFile(path, &records, &error), c.reason == nullptr);
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    std::vector<zkt::sim::PcapRecord> records;
    std::string error;
    EXPECT_FALSE(zkt::sim::ReadPcapFile(scratch.file("missing"), &records, &error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

TEST_F(Kzq7xSources, AutonegotiationTakesItsTimeOnTheVirtualClock)
{
    ASSERT_EQ(Open(kPlugged, 0), ZEL_SUCCESS);
    // Both bits are compared together, so a state with just one of them set matches neither 0x0024
    // nor 0 and fails the check.
    auto status = [&] {
        u16 value = 0;
        EXPECT_EQ(ZelReadPhyRegister16(handle_, 1, &value), ZEL_SUCCESS);
        return value & 0x0024; // link and autonegotiation complete
    };
    EXPECT_EQ(status(), 0x0024);
    // In the standard PHY control register, 0x1200 enables autonegotiation and restarts it.
    ASSERT_EQ(ZelWritePhyRegister16(handle_, 0, 0x1200), ZEL_SUCCESS);
    EXPECT_EQ(status(), 0);
    ZelDelayMilliseconds(200);
    // A second restart overtakes the first, which would end at 300 ms.
    ASSERT_EQ(ZelWritePhyRegister16(handle_, 0, 0x1200), ZEL_SUCCESS);
    // The second restart came at 200 ms and ends at 500 ms. The checks fall at 350 ms, after the
    // first would have ended, then at 490 ms and at 510 ms.
    ZelDelayMilliseconds(150);
    EXPECT_EQ(status(), 0);
    ZelDelayMilliseconds(140);
    EXPECT_EQ(status(), 0);
    ZelDelayMilliseconds(20);
    EXPECT_EQ(status(), 0x0024);
    // With the link held down it never completes.
    Model(kPlugged).SetLink(false);
    ASSERT_EQ(ZelWritePhyRegister16(handle_, 0, 0x1200), ZEL_SUCCESS);
    ZelDelayMilliseconds(2000);
    EXPECT_EQ(status(), 0);
}

TEST_F(Kzq7xSources, RingPrintersShowEveryBlockAndItsLink)
{
    const std::string log = scratch_.file("rings.log");
    // Set before the start, because the transmit ring is printed during it.
    ZelEnableDebugPrint(0x20);
    ASSERT_EQ(ZelDebugPrintOpenFile(log.c_str()), ZEL_SUCCESS);
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS); // the start prints the transmit ring
    _ZelKzq7xDebugPrintReceiveRing(handle_);
    ASSERT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    _ZelKzq7xDebugPrintReceiveRing(handle_);
    ZelEnableDebugPrint(0x200);
    // If this printed anyway, the transmit lines would be counted twice and the size check below
    // would fail.
    _ZelKzq7xDebugPrintTransmitRing(handle_); // mask off: nothing
    ZelDebugPrintCloseFile();
    ZelEnableDebugPrint(0);

    std::vector<std::string> tx, rx;
    std::string text = ReadFile(log), pointers_tx, pointers_rx;
    bool null_rx = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text; the position then passes the
        // size and ends the loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The line is cut from "Tx-" on, dropping the printer's prefix, because the field parser
        // expects the block kind first.
        if (line.find(": Tx-") != std::string::npos)
            tx.push_back(line.substr(line.find("Tx-")));
        else if (line.find(": Rx-") != std::string::npos)
            rx.push_back(line.substr(line.find("Rx-")));
        else if (line.find("Tx pointers: ") != std::string::npos)
            pointers_tx = line;
        else if (line.find("Rx pointers: ") != std::string::npos)
            pointers_rx = line;
        else if (line.find("Rx pointer is NULL") != std::string::npos)
            null_rx = true;
    }
    EXPECT_EQ(tx.size(), (size_t)KZQ7X_DEFAULT_CBS) << "printed once, at start";
    EXPECT_EQ(rx.size(), (size_t)KZQ7X_DEFAULT_RFDS);
    EXPECT_NE(pointers_tx.find("CbToSend="), std::string::npos);
    EXPECT_NE(pointers_rx.find("RxToProcess="), std::string::npos);
    EXPECT_TRUE(null_rx) << "printing a freed receive ring";
    // Each block links to the next one's physical address, the last to the
    // first; the last RFD closes the list.
    auto fields = [](const std::string &line, unsigned *index, unsigned *command, unsigned *link, unsigned *phys) {
        char kind[3];
        unsigned status = 0;
        char cur[32], next[32];
        // All eight conversions must succeed. "%2c" stores the kind without a terminator, which is
        // why it is not used as a string, and "%31[^,]" stops at the comma before Phys.
        return sscanf(line.c_str(), "%2c-%u) Stat=%x Cmd=%x Link=%x Cur=%31s Next=%31[^,], Phys=%x", kind, index,
                      &status, command, link, cur, next, phys) == 8;
    };
    for (const auto *ring : {&tx, &rx}) {
        for (size_t i = 0; i < ring->size(); i++) {
            unsigned index = 0, command = 0, link = 0, phys = 0, next_index = 0, next_command = 0, next_link = 0,
                     next_phys = 0;
            ASSERT_TRUE(fields((*ring)[i], &index, &command, &link, &phys)) << (*ring)[i];
            // The modulo pairs the last block with block 0, so the same link check covers the
            // ring's closing step.
            ASSERT_TRUE(fields((*ring)[(i + 1) % ring->size()], &next_index, &next_command, &next_link, &next_phys));
            EXPECT_EQ(index, i);
            EXPECT_EQ(link, next_phys) << (*ring)[i];
            if (ring == &rx) {
                EXPECT_EQ(command, i + 1 == ring->size() ? 0x8000u : 0u);
            }
        }
    }
}

TEST(Kzq7xCleanCb, KeepsOnlyTheLinkAndTheMissingDescriptorArray)
{
    // The 0xEE filling differs from every value expected afterwards, so a byte the cleaning
    // skipped shows up. The four distinct link bytes likewise reveal a reordering.
    std::vector<u8> block(KZQ7X_CB_BYTES, 0xEE);
    block[4] = 0x11, block[5] = 0x22, block[6] = 0x33, block[7] = 0x44;
    _ZelKzq7xCleanCb(block.data());
    std::vector<u8> expected(KZQ7X_CB_BYTES, 0);
    expected[4] = 0x11, expected[5] = 0x22, expected[6] = 0x33, expected[7] = 0x44;
    for (int i = 8; i < 12; i++)
        expected[i] = 0xFF;
    EXPECT_EQ(block, expected);
}

} // namespace
