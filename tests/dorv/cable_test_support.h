// Fixture of the sender and responder tests: gigabit ports 01:00.1 (A) and
// 01:00.2 (B) joined by a cable, each writing a pcap of what it sends, B with
// an IEEE statistics slot over fixed counters, and B's responder served on
// the virtual clock while a test runs A.
#ifndef ZKT_TESTS_DORV_CABLE_TEST_SUPPORT_H
#define ZKT_TESTS_DORV_CABLE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dorv_responder.h"
#include "packet_test_support.h"
#include "served_responder.h"
#include "traffic_test_support.h"

namespace zkt::test {

constexpr u64 kSignedFormat = 0xFFFFFFFFFF020000ull;
constexpr u64 kIeeeFirstCounter = 41;

inline STATUS_CODE FakeIeeeStats(_ADAPTER_NODE *, void *record)
{
    u64 counters[6] = {kIeeeFirstCounter, 2, 3, 4, 5, 6};
    std::memcpy(record, counters, sizeof(counters));
    return ZEL_SUCCESS;
}

inline u32 CodeOf(const Frame &frame)
{
    u32 code = 0;
    std::memcpy(&code, frame.data() + 26, 4);
    return code;
}

inline bool HasCommandWord(const Frame &frame)
{
    return frame.size() >= 30 && std::memcmp(frame.data() + 14, "DORV COMMAND", 12) == 0;
}

// Every frame B sent is an echo to A.
inline void ExpectEchoesToA(const std::vector<Frame> &echoes, const _ADAPTER_NODE *a, const _ADAPTER_NODE *b)
{
    for (const Frame &frame : echoes) {
        EXPECT_EQ(std::memcmp(frame.data(), a->PermanentNetAddress, 6), 0);
        EXPECT_EQ(std::memcmp(frame.data() + 6, b->PermanentNetAddress, 6), 0);
    }
}

class CableFixture : public TrafficFixture {
protected:
    // Ports 01:00.1 (A) and 01:00.2 (B) on one cable, each with its pcap.
    void SetUpPair()
    {
        std::string text = PortsTopology();
        text = text.substr(0, text.find("\nfunction 01:00.2")) + zkt::sim::GigabitDefaultTopology(1);
        const std::string marker = "  model gigabit\n";
        const std::string files[2] = {scratch_.file("a.pcap"), scratch_.file("b.pcap")};
        size_t at = 0;
        for (const std::string &file : files) {
            at = text.find(marker, at) + marker.size();
            const std::string lines = "  setting cable wire\n  setting pcap " + file + "\n";
            text.insert(at, lines);
            at += lines.size();
        }
        StartHost(text);
        _DorvResetQueueRotation();
        DorvSeedRandomGenerator(11);
        a_ = OpenBareNode(Location(1, 0, 1), DORV_INIT_TXRX);
        b_ = OpenBareNode(Location(1, 0, 2), DORV_INIT_TXRX);
        b_->TestTable.GetIeeeStats = FakeIeeeStats;
        for (_ADAPTER_NODE *node : {a_, b_}) {
            _DorvStartAdapterForTest(node, nullptr, nullptr, 1);
            ASSERT_TRUE(_DorvPollForValidLinkState(node, nullptr, 0, 0));
        }
    }
    // The frames a port sent (its capture is closed first).
    std::vector<Frame> Sent(const char *where, const char *name)
    {
        std::string error;
        EXPECT_TRUE(Model(where).Configure("pcap", scratch_.file(std::string("closed-") + name), &error)) << error;
        return ReadPcap(scratch_.file(name));
    }
    std::vector<Frame> SentByA() { return Sent("01:00.1", "a.pcap"); }
    std::vector<Frame> SentByB() { return Sent("01:00.2", "b.pcap"); }

    // A raw frame from A.
    void SendFromA(const Frame &frame)
    {
        u32 flags = 1;
        Frame copy = frame;
        ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(a_->AdapterHandle, 0, copy.data(), (u32)copy.size(), 500, &flags),
                  ZEL_SUCCESS);
    }
    // A signed test frame from A to the destination.
    Frame SignedFrame(const u8 *destination)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketFormat = kSignedFormat;
        p.PacketSize = 128;
        Frame frame(DORV_PACKET_BUFFER_BYTES);
        frame.resize(_DorvBuildPacket(a_, &p, destination, 0, nullptr, frame.data()));
        return frame;
    }

    // B's responder served on the virtual clock while the test runs A.
    using Served = ServedResponder;
    void Serve(Served *served) { ServeResponder(b_, served); }

    _ADAPTER_NODE *a_ = nullptr;
    _ADAPTER_NODE *b_ = nullptr;
};

} // namespace zkt::test

#endif
