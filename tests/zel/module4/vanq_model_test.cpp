// The simulated iWARP cluster board itself, as the module and the engines
// see it: one board behind both functions, the clear-on-read counters of
// each bank, the frames a port sends (capture read back by tshark, PHY
// loopback, a cable between two boards), the engine hooks, and the settings.
#include "../tshark_fields.h"
#include "sim/core/models.h"
#include "sim/vanq/vanq_board.h"
#include "vanq_test_support.h"
#include "zel_eeprom_calls.h"
#include "zel_phy_calls.h"

namespace {

using zkt::test::VanqHostTest;
using VanqBoardModel = VanqHostTest;

// Proves sharing by crossing handles: what function 0 writes to the EEPROM or an indexed register,
// function 1 must read back. Window registers go the other way, where a write through one function
// must stay invisible to the other.
TEST_F(VanqBoardModel, BothFunctionsShareOneBoard)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    EXPECT_EQ(&Model(0).board(), &Model(1).board());
    EXPECT_EQ(ZelWriteEeprom16(handle(0), 700, 0x7007), ZEL_SUCCESS);
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle(1), 700, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x7007);
    EXPECT_EQ(ZelWriteIndexedMacRegister32(handle(0), 0x5004, 0x11), ZEL_SUCCESS);
    u32 value = 0;
    EXPECT_EQ(ZelReadIndexedMacRegister32(handle(1), 0x5004, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x11u);
    // Each function keeps its own window.
    EXPECT_EQ(ZelWriteMacRegister32(handle(0), 0x100, 0xAB), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMacRegister32(handle(1), 0x100, &value), ZEL_SUCCESS);
    // The variable still holds 0x11 from the indexed read, so 0 here also shows that this read
    // stored its answer.
    EXPECT_EQ(value, 0u);
}

// Only function 0 is opened, yet port 1's bank is checked too: the indexed space belongs to the
// board, and a port's bank lies 0x200 above the one before, so 0x213C for port 0 becomes 0x233C
// for port 1.
TEST_F(VanqBoardModel, CountersClearOnReadAndCountEachPortsTraffic)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    // The three lengths differ so that the byte counter proves each frame was added: 60 + 64 + 70
    // = 194. The lowest bit of the first address byte marks a group address, so 0x02 is unicast
    // and 0x01 multicast.
    zkt::sim::Frame unicast(60, 0);
    unicast[0] = 0x02;
    zkt::sim::Frame broadcast(64, 0xFF);
    zkt::sim::Frame multicast(70, 0);
    multicast[0] = 0x01;
    for (const zkt::sim::Frame *frame : {&unicast, &broadcast, &multicast})
        Model(0).SendFrame(*frame);
    Model(1).InjectFrame(unicast);
    struct Case {
        u32 reg, value;
    } cases[] = {
        {0x2100, 194}, {0x2104, 0}, {0x2108, 1}, {0x2118, 1}, {0x2138, 1}, // port 0 sent
        {0x213C, 0},   {0x2144, 0},                                        // port 0 received nothing
        {0x233C, 60},  {0x2344, 1},                                        // port 1 received
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.reg);
        // Starts at a value no row expects, so a read that stores nothing fails even in the rows
        // that expect 0.
        u32 value = 0xFFFF;
        EXPECT_EQ(ZelReadIndexedMacRegister32(handle(), c.reg, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ZelReadIndexedMacRegister32(handle(), c.reg, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, 0u) << "cleared by the read";
    }
    // Writes do not set a counter.
    EXPECT_EQ(ZelWriteIndexedMacRegister32(handle(), 0x2100, 5), ZEL_SUCCESS);
    // Looks at the model directly, as a driver read would clear the counter and could not tell a
    // refused write from a cleared one.
    EXPECT_EQ(Model(0).Indexed(0x2100), 0u);
}

TEST_F(VanqBoardModel, SentFramesGoToTheCaptureByteForByte)
{
    const std::string path = scratch_.file("port0.pcap");
    std::string error;
    ASSERT_TRUE(Model(0).Configure("pcap", path, &error)) << error;
    std::vector<u8> frame = {0x02, 0x5A, 0x1E, 0x00, 0x00, 0x02, 0x02, 0x1E, 0x5A, 0x10, 0x20, 0x30, 0x08, 0x00};
    // A 20-byte IPv4 header whose total length 28 covers itself and the 8-byte UDP header. The
    // checksum is real: the other words add up to 0x9931, whose complement is 0x66CE. Change any
    // field and it must be worked out again, or tshark no longer answers status 1.
    const u8 ip[] = {0x45, 0, 0, 28, 0, 1, 0, 0, 64, 17, 0x66, 0xCE, 10, 0, 0, 1, 10, 0, 0, 2};
    const u8 udp[] = {0x0F, 0xA0, 0x13, 0x88, 0, 8, 0, 0};
    frame.insert(frame.end(), ip, ip + sizeof(ip));
    frame.insert(frame.end(), udp, udp + sizeof(udp));
    // The headers take 14 + 20 + 8 = 42 bytes; zeros fill up to 60, the shortest Ethernet frame
    // without its check sequence.
    frame.resize(60, 0);
    Model(0).SendFrame(frame);
    ASSERT_TRUE(Model(0).Configure("pcap", scratch_.file("other.pcap"), &error)); // closes the first
    const std::vector<std::string> lines =
        zkt::test::TsharkFields(path, {"frame.len", "eth.src", "ip.src", "udp.dstport", "ip.checksum.status"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(zkt::test::Split(lines[0]),
              (std::vector<std::string>{"60", "02:1e:5a:10:20:30", "10.0.0.1", "5000", "1"}));
}

// What an engine sees through the hooks: the window and indexed accesses
// it takes, and the frames that arrive at its port.
class RecordingEngine : public zkt::sim::VanqEngineHooks {
public:
    // The return value decides who owns the access: true keeps the write from the model's
    // register, false lets the model store it.
    bool WindowWrite(u32 offset, u32 value) override
    {
        if (offset != 0x40)
            return false;
        doorbells.push_back(value);
        return true;
    }
    // Here 0x40 is an indexed register number, a separate space from the window offset 0x40 that
    // WindowWrite takes.
    bool IndexedRead(u32 reg, u32 *value) override
    {
        if (reg != 0x40)
            return false;
        *value = 0x900;
        return true;
    }
    void FrameArrived(const zkt::sim::Frame &frame) override { frames.push_back(frame); }
    std::vector<u32> doorbells;
    std::vector<zkt::sim::Frame> frames;
};

TEST_F(VanqBoardModel, EnginesTakeTheirAccessesAndTheArrivingFrames)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    auto owned = std::make_unique<RecordingEngine>();
    // Taken before the move, which empties the unique_ptr. The model owns the engine from then on,
    // so this pointer is good only while the model keeps it.
    RecordingEngine *engine = owned.get();
    Model(0).SetEngines(std::move(owned));
    EXPECT_EQ(ZelWriteMacRegister32(handle(), 0x40, 0x01800000), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacRegister32(handle(), 0x44, 0x20010000), ZEL_SUCCESS);
    // The braces make a list of one element; parentheses would ask for 0x01800000 zeros.
    EXPECT_EQ(engine->doorbells, std::vector<u32>{0x01800000});
    EXPECT_EQ(Model(0).WindowRegister(0x40), 0u) << "taken by the engine";
    EXPECT_EQ(Model(0).WindowRegister(0x44), 0x20010000u) << "left to the model";
    u32 value = 0;
    EXPECT_EQ(ZelReadIndexedMacRegister32(handle(), 0x40, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x900u);
    Model(0).InjectFrame(zkt::sim::Frame(64, 0x02));
    ASSERT_EQ(engine->frames.size(), 1u);
    EXPECT_EQ(engine->frames[0].size(), 64u);
}

class VanqBoardLoopback : public VanqHostTest {
protected:
    std::string BoardSettings() override { return "  setting phy-type 4\n"; }
};

TEST_F(VanqBoardLoopback, PhyLoopbackHandsFramesBackToThePort)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    // Without an engine of its own the test looks at the counters.
    const zkt::sim::Frame frame(100, 0x02);
    Model(0).SendFrame(frame);
    EXPECT_EQ(Model(0).Indexed(0x213C), 0u) << "no link partner, nothing back";
    u16 value = 0;
    // Read first so that setting bit 14 (0x4000) leaves the register's other bits as they were.
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle(), 4, 0xC000, &value), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle(), 4, 0xC000, (u16)(value | 0x4000)), ZEL_SUCCESS);
    EXPECT_TRUE(Model(0).PhyLoopback());
    EXPECT_FALSE(Model(1).PhyLoopback()) << "port 1's PHY is another";
    Model(0).SendFrame(frame);
    // Just the second frame came back: 100 bytes, not 200, though sent() holds both.
    EXPECT_EQ(Model(0).Indexed(0x213C), 100u);
    EXPECT_EQ(Model(0).sent().size(), 2u);
}

// Needs no opened adapter. One model takes all the rows in turn, so values accepted earlier are
// still set when later rows run.
TEST(VanqBoardSettings, RefusedValues)
{
    const std::unique_ptr<zkt::sim::DeviceModel> model = zkt::sim::CreateModel("vanq");
    ASSERT_NE(model, nullptr);
    struct Case {
        const char *key, *value;
        bool accepted;
    } cases[] = {
        {"eeprom", "blank", true},          {"eeprom", "maybe", false},
        {"eeprom-section", "2:0x0010", true}, {"eeprom-section", "6:1", false},
        {"eeprom-section", "2", false},     {"eeprom-word", "1024:1", false},
        {"mac", "02:00:00:00:00:01", true}, {"mac", "02:00:00:00:01", false},
        {"phy-type", "4:9", true},          {"phy-mdio", "32", false},
        {"phy-firmware", "sleepy", false},  {"flash-fault", "fifo-never-ready", true},
        {"link", "sideways", false},        {"queue-ready-us", "x", false},
        {"no-such-setting", "1", false},
        {"flash-stuck-after", "12", true},  {"flash-stuck-after", "soon", false},
        {"xaui-lanes", "0xF:0x7", true},    {"xaui-lanes", "0x10", false},
        {"xaui-sync", "0x0F070000", true},  {"xaui-sync", "0x0F0F0001", false},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(model->Configure(c.key, c.value, &error), c.accepted) << c.key << " " << c.value << ": " << error;
        if (!c.accepted) {
            // A refusal must also say why; false with an empty message fails.
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace

namespace {

// Both ports of the board on one cable.
class VanqBoardCable : public zkt::test::VanqHostTest {
protected:
    std::string BoardSettings() override { return "  setting cable vanq-wire\n"; }
};

TEST_F(VanqBoardCable, FramesCrossTheCableAndComeBackThroughAPlug)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const zkt::sim::Frame frame(90, 0x02);
    Model(0).SendFrame(frame);
    EXPECT_EQ(Model(1).Indexed(0x233C), 90u) << "received by port 1";
    EXPECT_EQ(Model(0).Indexed(0x213C), 0u);
    // Without link nothing leaves the port.
    Model(0).board().link_up = false;
    Model(0).SendFrame(frame);
    // Still 90 rather than 180. It also shows that Indexed() only looks: the check above did not
    // clear the counter as a driver read would.
    EXPECT_EQ(Model(1).Indexed(0x233C), 90u);
    Model(0).board().link_up = true;
    // A loopback plug in port 0 sends its frames back to it.
    std::string error;
    // Replaces the cable on port 0, so the next frame returns to its sender and port 1's count
    // stays at 90.
    ASSERT_TRUE(Model(0).Configure("cable", "loopback", &error)) << error;
    Model(0).SendFrame(frame);
    EXPECT_EQ(Model(0).Indexed(0x213C), 90u);
    EXPECT_EQ(Model(1).Indexed(0x233C), 90u);
}

} // namespace
