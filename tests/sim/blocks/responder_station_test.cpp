// The responder station on a cable, seen from a port at the other end: its
// echoes (addresses turned round, the rest as sent, a turnaround later on
// the virtual clock), the command frames it obeys or answers, its faults,
// and its topology line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/blocks/responder_station.h"
#include "sim/core/simulation.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {
namespace {

const std::array<u8, 6> kStation = {0x02, 0x52, 0x45, 0x53, 0x50, 0x01};
const u8 kPort[6] = {0x02, 0x5A, 0x1E, 0x00, 0x00, 0x07};
const u8 kOther[6] = {0x02, 0x5A, 0x1E, 0x00, 0x00, 0x08};
const u8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The port at the other end: what arrives on its cable.
struct Port : CableEnd {
    std::vector<Frame> arrived;
    void FromCable(const Frame &frame, u8) override { arrived.push_back(frame); }
};

Frame To(const u8 *destination, u8 fill, size_t size = 120)
{
    Frame frame(size, fill);
    std::memcpy(frame.data(), destination, 6);
    std::memcpy(frame.data() + 6, kPort, 6);
    return frame;
}

Frame Command(u32 code, const u8 *destination = kStation.data())
{
    Frame frame(100, 0);
    std::memcpy(frame.data(), destination, 6);
    std::memcpy(frame.data() + 6, kPort, 6);
    frame[12] = 0x64;
    std::memcpy(frame.data() + 14, "DORV COMMAND", 12);
    for (int i = 0; i < 4; i++)
        frame[26 + i] = (u8)(code >> (8 * i));
    return frame;
}

u64 U64At(const Frame &frame, size_t at)
{
    u64 value = 0;
    for (int i = 0; i < 8; i++)
        value |= (u64)frame[at + i] << (8 * i);
    return value;
}

class ResponderStationTest : public ::testing::Test {
protected:
    ResponderStation &Station(const ResponderLine &line)
    {
        PlugCable(&port_, line.cable);
        station_ = std::make_unique<ResponderStation>(clock_, line, kStation);
        return *station_;
    }
    void TearDown() override
    {
        station_.reset();
        UnplugCable(&port_);
    }
    // What arrives at the port after the frame, once the clock has moved on.
    std::vector<Frame> Exchange(const Frame &frame)
    {
        port_.arrived.clear();
        station_->FromCable(frame, 0);
        clock_.Advance(ResponderStation::kTurnaroundNs + 1);
        return port_.arrived;
    }

    VirtualClock clock_;
    Port port_;
    std::unique_ptr<ResponderStation> station_;
};

TEST_F(ResponderStationTest, EchoesFramesToItAndBroadcastsBackToTheSender)
{
    ResponderStation &station = Station({"resp-echo"});
    // A frame to the station comes back a turnaround later, not from inside
    // the sender's transmit: the addresses turned round, every other byte
    // as sent. A broadcast (the responder search's) is echoed the same way.
    for (const u8 *destination : {kStation.data(), kBroadcast}) {
        const Frame sent = To(destination, 0x5C);
        port_.arrived.clear();
        station.FromCable(sent, 0);
        clock_.Advance(ResponderStation::kTurnaroundNs - 1000);
        EXPECT_TRUE(port_.arrived.empty()) << "the echo waits for the turnaround";
        clock_.Advance(1001);
        ASSERT_EQ(port_.arrived.size(), 1u);
        const Frame &echo = port_.arrived[0];
        ASSERT_EQ(echo.size(), sent.size());
        EXPECT_EQ(std::memcmp(echo.data(), kPort, 6), 0);
        EXPECT_EQ(std::memcmp(echo.data() + 6, kStation.data(), 6), 0);
        EXPECT_TRUE(std::equal(echo.begin() + 12, echo.end(), sent.begin() + 12));
    }
    // Frames for another station, short frames and frames received with an
    // error are not answered; only the errored one counts as taken.
    EXPECT_TRUE(Exchange(To(kOther, 1)).empty());
    EXPECT_TRUE(Exchange(Frame(kStation.begin(), kStation.end())).empty());
    port_.arrived.clear();
    station.FromCable(To(kStation.data(), 2), kCableCrcError);
    clock_.Advance(ResponderStation::kTurnaroundNs + 1);
    EXPECT_TRUE(port_.arrived.empty());
    const ResponderStation::Counters counters = station.counters();
    EXPECT_EQ(counters.received, 3u);
    EXPECT_EQ(counters.crc_errors, 1u);
    EXPECT_EQ(counters.echoed, 2u);
    EXPECT_EQ(station.sent().size(), 2u);
}

TEST_F(ResponderStationTest, CommandsAreObeyedOrAnswered)
{
    ResponderStation &station = Station({"resp-commands"});
    ASSERT_EQ(Exchange(To(kStation.data(), 3)).size(), 1u);
    // Reset and clear statistics put nothing on the wire and clear the
    // station's statistics.
    for (const u32 code : {1u, 4u}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(Exchange(Command(code)).empty());
        EXPECT_EQ(station.counters().received, 0u);
        EXPECT_EQ(station.counters().sent, 0u);
    }
    // Code 6 is answered to the requester with a code-6 command frame of
    // 100 bytes carrying the record: frames received less the request, CRC
    // errors, dropped, sent (the answer counted).
    ASSERT_EQ(Exchange(To(kBroadcast, 4)).size(), 1u);
    station.FromCable(To(kStation.data(), 5), kCableCrcError);
    const std::vector<Frame> answer = Exchange(Command(6));
    ASSERT_EQ(answer.size(), 1u);
    const Frame &reply = answer[0];
    ASSERT_EQ(reply.size(), 100u);
    EXPECT_EQ(std::memcmp(reply.data(), kPort, 6), 0);
    EXPECT_EQ(std::memcmp(reply.data() + 6, kStation.data(), 6), 0);
    EXPECT_EQ(reply[12], 0x64);
    EXPECT_EQ(std::memcmp(reply.data() + 14, "DORV COMMAND", 12), 0);
    EXPECT_EQ(reply[26], 6);
    EXPECT_EQ(U64At(reply, 30), 2u) << "the echoed frame and the errored one";
    EXPECT_EQ(U64At(reply, 38), 1u);
    EXPECT_EQ(U64At(reply, 46), 0u);
    EXPECT_EQ(U64At(reply, 54), 2u) << "the echo and this answer";
    EXPECT_TRUE(std::all_of(reply.begin() + 62, reply.end(), [](u8 b) { return b == 0; }));
    // Code 5 and unknown codes are echoed as frames.
    for (const u32 code : {5u, 0x99u}) {
        const std::vector<Frame> echo = Exchange(Command(code));
        ASSERT_EQ(echo.size(), 1u) << code;
        EXPECT_EQ(echo[0][26], (u8)code);
    }
    // A stop puts nothing on the wire and leaves the station silent.
    EXPECT_TRUE(Exchange(Command(3)).empty());
    EXPECT_TRUE(station.stopped());
    EXPECT_TRUE(Exchange(To(kStation.data(), 6)).empty());
    EXPECT_TRUE(Exchange(Command(6)).empty());
    EXPECT_EQ(station.counters().commands, 4u);
}

TEST_F(ResponderStationTest, FaultsLoseEchoesOrAnswerNothing)
{
    struct Case {
        ResponderLine line;
        std::vector<bool> answered; // frame by frame
    } cases[] = {
        {{"resp-drop", 3}, {true, true, false, true, true, false, true}},
        {{"resp-drop-1", 1}, {false, false, false}},
        {{"resp-silent", 0, true}, {false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.cable);
        ResponderStation &station = Station(c.line);
        std::vector<bool> answered;
        for (size_t i = 0; i < c.answered.size(); i++)
            answered.push_back(!Exchange(To(kStation.data(), (u8)i)).empty());
        EXPECT_EQ(answered, c.answered);
        if (c.line.drop_every) {
            EXPECT_EQ(station.counters().echoes_lost, c.answered.size() / c.line.drop_every);
        }
        if (c.line.silent) {
            EXPECT_TRUE(Exchange(Command(6)).empty());
        }
        TearDown();
    }
}

TEST(ResponderLineTest, Grammar)
{
    struct Case {
        std::vector<std::string> words;
        bool ok;
        u32 drop_every;
        bool silent;
    } cases[] = {
        {{"responder", "net"}, true, 0, false},
        {{"responder", "net", "drop-every", "100"}, true, 100, false},
        {{"responder", "net", "silent"}, true, 0, true},
        {{"responder"}, false, 0, false},
        {{"responder", "loopback"}, false, 0, false},
        {{"responder", "net", "drop-every"}, false, 0, false},
        {{"responder", "net", "drop-every", "x"}, false, 0, false},
        {{"responder", "net", "loud"}, false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        ResponderLine line;
        std::string problem;
        EXPECT_EQ(ParseResponderLine(c.words, &line, &problem), c.ok) << problem;
        if (!c.ok) {
            EXPECT_NE(problem.find("responder"), std::string::npos);
            continue;
        }
        EXPECT_EQ(line.cable, "net");
        EXPECT_EQ(line.drop_every, c.drop_every);
        EXPECT_EQ(line.silent, c.silent);
    }
}

// A topology's lines put stations on their cables, each with an address of
// its own; a bad line names its line.
TEST(ResponderLineTest, TopologyPlugsStations)
{
    std::string error;
    Simulation *sim = InstallTopology("machine default\nresponder net-a\nfunction 01:00.0\n  setting cable net-a\n"
                                      "responder net-b drop-every 5\nresponder net-a silent\n",
                                      "host", &error);
    ASSERT_NE(sim, nullptr) << error;
    ASSERT_EQ(sim->responders.size(), 2u) << "the second net-a line replaces the first";
    EXPECT_EQ(sim->responders[0]->cable(), "net-a");
    EXPECT_EQ(sim->responders[0]->address()[5], 1);
    EXPECT_EQ(sim->responders[1]->address()[5], 2);
    Port port;
    PlugCable(&port, "net-b");
    sim->responders[0]->FromCable(To(sim->responders[0]->address().data(), 1), 0);
    sim->responders[1]->FromCable(To(sim->responders[1]->address().data(), 1), 0);
    sim->clock.Advance(ResponderStation::kTurnaroundNs + 1);
    EXPECT_EQ(sim->responders[0]->counters().sent, 0u) << "silent";
    EXPECT_EQ(port.arrived.size(), 1u);
    UnplugCable(&port);
    EXPECT_NE(CablePeer(sim->responders[0].get(), "net-a"), nullptr) << "the port at the other end";
    Uninstall();
    EXPECT_EQ(InstallTopology("machine default\nresponder net drop-every -1\n", "host", &error), nullptr);
    EXPECT_NE(error.find("host:2:"), std::string::npos) << error;
}

} // namespace
} // namespace zkt::sim
