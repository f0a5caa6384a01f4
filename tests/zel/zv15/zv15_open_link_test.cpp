// The ZV15-generation ports opened by the gigabit module itself, then linked
// through the access layer's calls: the open binds the PHY's own routines,
// which the family's copper set-up uses, and the I2C byte routines the
// thermal sensors are read with; the fibre port records no PHY.
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/shared/tavo_phy_copper.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zv15_test_support.h"

namespace zkt::test {
namespace {

class OpenedPortTest : public SimulatedOsTest {};

// The JQ40 copper port opened without transmit and receive: the open binds the
// PHY's own routines, and a forced speed goes through the family's copper
// set-up and the PHY's forcing; negotiation afterwards through the same road.
TEST_F(OpenedPortTest, TheCopperPortLinksThroughItsPhysOwnRoutines)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ADAPTER_HANDLE handle = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(Location(2, 0, 1), nullptr, &handle, 0), ZEL_SUCCESS);
    auto &model = *static_cast<zkt::sim::GbeZv15Model *>(sim().Function("02:00.1")->model());
    const tavo_hw *hw = zel::module0::HwOf(_ZelHandleToStructurePtr(handle));
    EXPECT_EQ(hw->phy.type, tavo_phy_vt70q);
    EXPECT_EQ(hw->phy.ops.force_speed_duplex, tavo_phy_force_speed_duplex_m88);
    EXPECT_EQ(hw->phy.ops.get_cable_length, tavo_get_cable_length_m88_gen2);
    EXPECT_EQ(hw->phy.ops.set_d3_lplu_state, tavo_set_d3_lplu_state_zv20);

    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle, &settings), ZEL_SUCCESS);
    settings.AutoNegEnabled = 0;
    settings.ForcedSpeedDuplex = 0x4; // 100 half
    settings.LoopbackMode = 0;
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelResetLink(handle, &settings, &state);
    EXPECT_EQ(model.phy().Peek(0) & 0x3140, 0x2000) << "100, half, no autonegotiation";
    sim().clock.Advance(1000000000ull);
    ASSERT_EQ(ZelGetLinkState(handle, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x4u);

    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = 0x2F;
    settings.ForcedSpeedDuplex = 0xFFFF;
    ZelResetLink(handle, &settings, &state);
    sim().clock.Advance(3000000000ull);
    ASSERT_EQ(ZelGetLinkState(handle, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x20u) << "1000 full";
    EXPECT_EQ(model.registers().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu, 0u);
    EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
}

// The JQ80 fibre port opened with its NVM but without transmit and receive:
// the external sensors are read over the bit-banged bus all the same.
TEST_F(OpenedPortTest, TheFibrePortReadsItsExternalSensorsOverTheBus)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ADAPTER_HANDLE handle = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(Location(2, 0, 0), nullptr, &handle, 0x20000000u), ZEL_SUCCESS);
    auto &model = *static_cast<zkt::sim::GbeZv15Model *>(sim().Function("02:00.0")->model());
    model.thermal().SetTemperature(1, 57);
    model.thermal().SetTemperature(2, 66);
    tavo_thermal_sensor data[TAVO_THERMAL_SENSORS] = {};
    ASSERT_EQ(ZelReadThermalData(handle, data), ZEL_SUCCESS);
    EXPECT_EQ(data[1].temperature, 57);
    EXPECT_EQ(data[2].temperature, 66);
    EXPECT_EQ(model.registers().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu, 0u);
    EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
}

// The JQ80 fibre port has no copper PHY: whichever the open, the family's PHY
// set-up records none, also where the open without transmit and receive
// found a PHY answering its identifier on the management lines (the type is
// not taken from that identifier).
TEST_F(OpenedPortTest, TheFibrePortRecordsNoPhyOnEitherOpen)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    for (const INIT_FLAGS flags : {0xA0000000u, 0x20000000u}) {
        SCOPED_TRACE(flags);
        ADAPTER_HANDLE handle = nullptr;
        ASSERT_EQ(ZelInitializeAdapter(Location(2, 0, 0), nullptr, &handle, flags), ZEL_SUCCESS);
        const tavo_hw *hw = zel::module0::HwOf(_ZelHandleToStructurePtr(handle));
        u16 value = 0;
        (void)ZelReadPhyRegister16(handle, 1, &value);
        EXPECT_EQ(hw->phy.type, tavo_phy_none);
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    }
}

} // namespace
} // namespace zkt::test
