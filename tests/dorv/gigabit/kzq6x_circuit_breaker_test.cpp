// The circuit-breaker diagnostics on simulated ports: the filter test's three
// rounds on the ZV15's CB device, refused on a ZV16,
// failing when the filters ignore the prefix; the filters cleared and the
// link settings back afterwards on every road; the ZV15's register test of
// the block and the integrated LANs' register window.
#include <gtest/gtest.h>

#include <algorithm>

#include "dorv.h"
#include "dorv_register_tests.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "sim/core/faults.h"
#include "sim/core/heap_shortage.h"
#include "zel_debug.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"

namespace {

class Kzq6xCircuitBreakerTest : public zkt::test::Kzq6xPortFixture {
protected:
    // The JQ40 port as the ZV15 CB device, opened for traffic.
    _ADAPTER_NODE *OpenCbDevice()
    {
        StartHost(zkt::test::Jq40PortAs("0x12d5"));
        return OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    }
    static zkt::sim::GigabitModel &CbModel() { return PortModel("02:00.1"); }
};

TEST_F(Kzq6xCircuitBreakerTest, FilterTestRoundsAndWhatItLeaves)
{
    const struct {
        const char *name;
        const char *device_id; // the JQ40 port as this part; null: the integrated LAN
        bool ignore_prefix;       // the filter stage's fault
        STATUS_CODE result;
    } cases[] = {
        {"integrated LAN", nullptr, false, ZEL_SUCCESS},
        {"ZV15 CB device", "0x12d5", false, ZEL_SUCCESS},
        {"ZV16 has no block", "0x12e0", false, DORV_TEST_NOT_SUPPORTED},
        // Every frame matches the transmit filter: round 1 sends nothing.
        {"ZV15 ignoring the prefix", "0x12d5", true, KZQ6X_CB_TEST_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const char *function = c.device_id ? "02:00.1" : "0001:00:19.0";
        StartHost(c.device_id ? zkt::test::Jq40PortAs(c.device_id) : "");
        _ADAPTER_NODE *node = OpenNode(c.device_id ? Location(2, 0, 1) : Location(0, 0x19, 0, 1), DORV_INIT_TXRX);
        ASSERT_NE(node, nullptr);
        zkt::sim::GigabitModel &model = PortModel(function);
        std::string error;
        ASSERT_TRUE(model.Configure("cb-ignore-prefix", c.ignore_prefix ? "on" : "off", &error)) << error;
        LINK_SETTINGS before = {};
        before.Size = sizeof(before);
        ZelGetLinkSettings(node->AdapterHandle, &before);

        EXPECT_EQ(DorvTestCircuitBreakerFilter(node, nullptr), c.result);

        LINK_SETTINGS after = {};
        after.Size = sizeof(after);
        ZelGetLinkSettings(node->AdapterHandle, &after);
        EXPECT_FALSE(model.phy().loopback()) << "the PHY loopback is off again";
        EXPECT_EQ(after.AutoNegEnabled, before.AutoNegEnabled);
        EXPECT_EQ(after.AutoNegAdvertisedSpeedDuplex, before.AutoNegAdvertisedSpeedDuplex);
        for (unsigned index : {0u, 4u, 6u, 7u, 12u, 14u, 15u})
            EXPECT_EQ(model.circuit_breaker().Entry(index, 0), 0u) << "map index " << index;
        TearDown();
    }
}

// The first round passes when the transmit filter held every frame back:
// transmitted and received counters at 0, the value a failed read answers.
// A counter that cannot be read fails the round instead (each round reads
// its counters after the statistics clear's two reads of 0x4080; spared 2 is
// the first round's, 4 the second's), and the filters are cleared all the
// same.
TEST_F(Kzq6xCircuitBreakerTest, FilterRoundFailsOnACounterItCannotRead)
{
    for (const u32 spared : {2u, 4u}) {
        SCOPED_TRACE(spared);
        _ADAPTER_NODE *node = OpenCbDevice();
        ASSERT_NE(node, nullptr);
        zkt::sim::GigabitModel &model = CbModel();
        model.injected_faults().FailRegisters(0, 0x4080, 0x4080, zkt::sim::Faults::Access::Read, 1, spared);
        ZelEnableDebugPrint(0x900000);
        const size_t mark = DebugText().size();
        EXPECT_EQ(DorvTestCircuitBreakerFilter(node, nullptr), KZQ6X_CB_TEST_FAILED);
        EXPECT_EQ(model.injected_faults().RegisterFaultsLeft(0, 0x4080), 0u);
        const std::string log = DebugText().substr(mark);
        EXPECT_NE(log.find("Circuit breaker: cannot read register 0x4080: "), std::string::npos) << log;
        EXPECT_NE(log.find(spared == 2 ? "Circuit breaker round 0 failed" : "Circuit breaker round 1 failed"),
                  std::string::npos)
            << log;
        for (unsigned index : {0u, 4u, 6u, 7u, 12u, 14u, 15u})
            EXPECT_EQ(model.circuit_breaker().Entry(index, 0), 0u) << "map index " << index;
        TearDown();
    }
}

// The frame buffer comes from the library's heap: refused, the test answers
// "not supported" before it touches the port (no loopback left on, nothing
// held), and the next run passes.
TEST_F(Kzq6xCircuitBreakerTest, RefusedFrameBufferEndsTheTestUntouched)
{
    _ADAPTER_NODE *node = OpenCbDevice();
    ASSERT_NE(node, nullptr);
    zkt::sim::GigabitModel &model = CbModel();
    {
        zkt::sim::HeapShortage shortage(100);
        EXPECT_EQ(DorvTestCircuitBreakerFilter(node, nullptr), DORV_TEST_NOT_SUPPORTED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_FALSE(model.phy().loopback());
    // With the memory back the test runs and passes.
    EXPECT_EQ(DorvTestCircuitBreakerFilter(node, nullptr), ZEL_SUCCESS);
}

// The ZV15's 36 rows pass on the CB device and leave the block off; a part
// whose 0x5B84 does not announce the block fails before any row.
TEST_F(Kzq6xCircuitBreakerTest, RegisterTestOfTheZv15Block)
{
    StartHost(zkt::test::Jq40PortAs("0x12d5"));
    _ADAPTER_NODE *cb = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(_DorvKZV15TestCircuitBreakerRegisters(cb->AdapterHandle), ZEL_SUCCESS);
    EXPECT_EQ(PortModel("02:00.1").registers().Peek(0xA000) & 3u, 0u);
    TearDown();
    StartHost(zkt::test::Jq40PortAs("0x12d3"));
    _ADAPTER_NODE *plain = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(_DorvIsCBDiagnosticEnabled(plain->AdapterHandle), 0);
    EXPECT_EQ(_DorvKZV15TestCircuitBreakerRegisters(plain->AdapterHandle), DORV_REGISTER_TEST_FAILED);
    PortModel("02:00.1").registers().Poke(0x5B84, 0x8);
    EXPECT_EQ(_DorvIsCBDiagnosticEnabled(plain->AdapterHandle), 1);
}

// The CB device's block is switched on and off by the two low bits of its
// control word, set and cleared in the word as read. A word that could not
// be read had the bits written over 0 (the word's other bits wiped) and the
// test went on; now nothing is written over it and the test fails. The
// switch-on read is the word's first, the switch-off read its third.
TEST_F(Kzq6xCircuitBreakerTest, RegisterTestWritesNothingOverABlockControlItCannotRead)
{
    constexpr u32 kControl = 0xA000, kOtherBits = 0x00010100u;
    for (const u32 spared : {0u, 2u}) {
        SCOPED_TRACE(spared);
        _ADAPTER_NODE *cb = OpenCbDevice();
        ASSERT_NE(cb, nullptr);
        zkt::sim::GigabitModel &model = CbModel();
        model.registers().Poke(kControl, kOtherBits);
        model.injected_faults().FailRegisters(0, kControl, kControl + 3, zkt::sim::Faults::Access::Read, 1, spared);
        EXPECT_EQ(_DorvKZV15TestCircuitBreakerRegisters(cb->AdapterHandle), DORV_REGISTER_TEST_FAILED);
        EXPECT_EQ(model.injected_faults().RegisterFaultsLeft(0, kControl), 0u) << "the fault was not reached";
        EXPECT_EQ(model.registers().Peek(kControl) & kOtherBits, kOtherBits);
        TearDown();
    }
}

// The integrated LANs reach the block through the window: each table keeps
// only its own bits, an entry beyond the block keeps nothing.
TEST_F(Kzq6xCircuitBreakerTest, IntegratedLanWindowKeepsTheBlocksBits)
{
    StartHost();
    _ADAPTER_NODE *lan = OpenNode(Location(0, 0x19, 0, 1), DORV_INIT_TXRX);
    ASSERT_NE(lan, nullptr);
    const struct {
        u32 offset, written, read;
    } cases[] = {
        {0x1000, 0xFFFFFFFF, 0x3},               // control
        {0x1200 + 8 * 31, 0x55555555, 0x1001},   // last entry of the first table
        {0x2300, 0xAAAAAAAA, 0x8000002A},        // transmit prefix length
        {0x1100 + 8, 0x12345678, 0},             // past the one-entry table at index 1
    };
    for (const auto &c : cases) {
        u32 value = 0xDEAD;
        ASSERT_EQ(_ZelWriteCircuitBreakerReg32(lan->AdapterHandle, c.offset, c.written), ZEL_SUCCESS);
        ASSERT_EQ(_ZelReadCircuitBreakerReg32(lan->AdapterHandle, c.offset, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, c.read) << std::hex << c.offset;
    }
    EXPECT_EQ(_DorvIsCBDiagnosticEnabled(lan->AdapterHandle), 1);
}

} // namespace

namespace {

// The integrated LAN's filter stage as the filter test programs it through
// the window: the transmit filter holds back frames to 192.168.0.101, the
// receive filter diverts frames from 192.168.0.100, both only while on; a
// stage that ignores the prefix matches every IPv4 frame.
TEST_F(Kzq6xCircuitBreakerTest, IntegratedLanFilterStage)
{
    StartHost();
    _ADAPTER_NODE *lan = OpenNode(Location(0, 0x19, 0, 1), DORV_INIT_TXRX);
    ASSERT_NE(lan, nullptr);
    static const u32 kYkhx[20] = {0x1000, 0x1100, 0x1200, 0x1300, 0x2000, 0x2100, 0x2200, 0x2300, 0x2400, 0x2500,
                                  0x2600, 0xFFFFF, 0x3000, 0x3100, 0x3200, 0x3300, 0x3400, 0x3500, 0x3600, 0xFFFFF};
    zkt::sim::GbeCircuitBreaker &block = PortModel("0001:00:19.0").circuit_breaker();
    const auto ipv4 = [](u8 source, u8 destination) {
        zkt::sim::Frame frame(60, 0);
        frame[12] = 0x08;
        const u8 from[4] = {192, 168, 0, source}, to[4] = {192, 168, 0, destination};
        std::copy(from, from + 4, frame.begin() + 26);
        std::copy(to, to + 4, frame.begin() + 30);
        return frame;
    };
    const struct {
        const char *name;
        int program;        // -1 cleared, else the transmitFilter argument
        bool ignore_prefix;
        u8 source, destination;
        bool blocked, diverted;
    } cases[] = {
        {"cleared: nothing matches", -1, false, 100, 101, false, false},
        {"to .101 held back", 1, false, 127, 101, true, false},
        {"from .100 diverted", 1, false, 100, 127, false, true},
        {"other addresses pass", 1, false, 127, 102, false, false},
        {"filters off", 0, false, 100, 101, false, false},
        {"prefix ignored", 1, true, 1, 2, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(PortModel("0001:00:19.0").Configure("cb-ignore-prefix", c.ignore_prefix ? "on" : "off", &error));
        if (c.program < 0)
            _DisableCBFilter(lan->AdapterHandle, kYkhx, 8);
        else
            _EnableCBFilter(lan->AdapterHandle, kYkhx, 8, (u8)c.program);
        EXPECT_EQ(block.BlocksTransmit(ipv4(c.source, c.destination)), c.blocked);
        EXPECT_EQ(block.DivertsReceive(ipv4(c.source, c.destination)), c.diverted);
    }
}

} // namespace
