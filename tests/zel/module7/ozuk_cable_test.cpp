// Two simulated 100-gigabit functions on one cable: frames a scapy script
// built go out of one function and arrive at the other, and tshark reads the
// sender's capture with the same frames.
#include "ozuk_test_support.h"
#include "../tshark_fields.h"
#include "sim/blocks/packets.h"
#include "zel/adapters/module7/ozuk_txrx.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::test::OzukHostTest;

class OzukCable : public OzukHostTest {
protected:
    void SetUp() override
    {
        // Set before the topology text is built, because the text carries this path. Only function
        // 0 gets a capture, so the file shows the sender's side; the same cable name in both
        // functions is what joins them.
        capture_ = scratch_.file("wire.pcap");
        std::string text;
        for (u8 device : {0, 1}) {
            char head[200];
            snprintf(head, sizeof(head),
                     "\nfunction 0004:00:%02x.0\n  ids 0x%04x 0x1592 0x%04x 0x0001\n  class 0x020000\n"
                     "  revision 0x01\n  bar 0 mem64 32M\n  model ozuk\n  setting cable ozuk-test-cable\n",
                     device, kVendorId, kVendorId);
            text += head;
            if (device == 0)
                text += "  setting pcap " + capture_ + "\n";
        }
        StartHostFromText(text);
    }
    void TearDown() override
    {
        // Reached with peer_ still set when an ASSERT ends the test early. The peer is released
        // before the base class takes down the host it runs on.
        if (peer_)
            ZelReleaseAdapter(peer_);
        OzukHostTest::TearDown();
    }
    std::string capture_;
    ADAPTER_HANDLE peer_ = nullptr;
};

TEST_F(OzukCable, FramesBuiltByScapyCrossTheCableAndTsharkReadsThem)
{
    const std::string built = scratch_.file("built.pcap");
    zkt::test::PythonProcess scapy;
    scapy.interpreter = "/usr/bin/python3"; // Debian's, with scapy
    ASSERT_TRUE(scapy.Start("ozuk_frames.py", {built}, "tests/zel/module7/"));
    // Reads the script's output until it closes, before waiting: a script blocked on a full pipe
    // would never exit.
    for (char c; read(scapy.out, &c, 1) == 1;) {
    }
    ASSERT_EQ(scapy.Wait(), 0) << "scapy";
    std::vector<zkt::sim::PcapRecord> frames;
    std::string error;
    ASSERT_TRUE(zkt::sim::ReadPcapFile(built, &frames, &error)) << error;
    ASSERT_EQ(frames.size(), 4u);

    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelInitializeAdapter(At(1), nullptr, &peer_, 0x80000000), ZEL_SUCCESS);
    for (const zkt::sim::PcapRecord &record : frames) {
        std::vector<u8> frame = record.frame;
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 10, nullptr), ZEL_SUCCESS);
        std::vector<u8> received(2048);
        // In: the room in the buffer. Out: the length received, to which the buffer is cut, so the
        // comparison also catches a frame that arrives longer or shorter.
        u32 length = (u32)received.size();
        ASSERT_EQ(ZelReceiveData(peer_, received.data(), &length, nullptr), ZEL_SUCCESS);
        received.resize(length);
        EXPECT_EQ(received, frame);
    }
    // Starts at a value other than the expected 0, so the call has to write the count for the
    // check to pass.
    u32 filled = 9;
    EXPECT_EQ(ZelGetReceiveResourceCount(handle_, &filled), ZEL_SUCCESS);
    EXPECT_EQ(filled, 0u) << "nothing comes back to the sender";
    Release();
    ZelReleaseAdapter(peer_);
    // Cleared so that TearDown() does not release the adapter a second time.
    peer_ = nullptr;

    const std::vector<std::string> lines =
        zkt::test::TsharkFields(capture_, {"frame.len", "eth.dst", "udp.dstport", "tcp.dstport", "ip.checksum.status"});
    ASSERT_EQ(lines.size(), frames.size());
    const char *ports[] = {"4789", "5000", "6081"};
    for (size_t i = 0; i < lines.size(); i++) {
        const std::vector<std::string> fields = zkt::test::Split(lines[i]);
        ASSERT_GE(fields.size(), 3u) << lines[i];
        EXPECT_EQ(fields[0], std::to_string(frames[i].frame.size()));
        // The first three frames are known by their UDP destination port, the third field asked
        // for; the fourth is known by its broadcast address instead.
        if (i < 3)
            EXPECT_EQ(fields[2], ports[i]);
        else
            EXPECT_EQ(fields[1], "ff:ff:ff:ff:ff:ff");
    }
}

} // namespace
