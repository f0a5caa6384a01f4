// The PHY public calls on the simulated gigabit port: identity and address,
// plain and paged registers reaching the simulated PHY, a write that makes
// the PHY negotiate again, the module EEPROM over I2C, and the traced failure
// of a PHY address nobody answers at.
#include "../module0/kzq6x_test_support.h"
#include "sim/gigabit/gbe_phy.h"
#include "zel_debug.h"
#include "zel_phy_calls.h"

#include <cstdio>
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

using zkt::sim::GbePhy;

class GbePhyCalls : public GbeAdapterTest {
protected:
    void SetUp() override
    {
        GbeAdapterTest::SetUp();
        UsePagedM88Phy(); // the paged-register calls below need it
        ASSERT_EQ(Open(), ZEL_SUCCESS);
    }
    zkt::sim::GbePhy &phy() { return model().phy(); }
};

TEST_F(GbePhyCalls, IdentityAndAddress)
{
    u32 id = 0;
    ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, TAVO_PHY_ID_M88_PAGED_A);
    u16 vendor = 0;
    ASSERT_EQ(ZelGetPhyVendor(handle_, &vendor), ZEL_SUCCESS);
    EXPECT_EQ(vendor, (u16)(id >> 16));
    EXPECT_EQ(ZelGetPhyAddress(handle_), 1u);
    u16 id1 = 0, id2 = 0;
    ASSERT_EQ(ZelReadPhyRegister16(handle_, GbePhy::kId1, &id1), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadPhyRegister16(handle_, GbePhy::kId2, &id2), ZEL_SUCCESS);
    EXPECT_EQ(((u32)id1 << 16 | id2) & 0xFFFFFFF0u, phy().id() & 0xFFFFFFF0u);
    EXPECT_EQ(ZelCheckIfPhyResetIsBlocked(handle_), 0);
    EXPECT_EQ(ZelGetSfpType(handle_), 2u) << "no module plugged";
    // An address out of range is refused and the PHY in use stays.
    EXPECT_EQ(ZelSetPhyAddress(handle_, 32), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 1u);
}

TEST_F(GbePhyCalls, AdvertisementWriteRenegotiatesAtTheResolvedSpeed)
{
    ASSERT_TRUE(phy().link_up());
    // 100 full only: no gigabit, base page 100FD with the selector.
    ASSERT_EQ(ZelWritePhyRegister16(handle_, GbePhy::kGigabitControl, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyRegister16(handle_, GbePhy::kAdvertisement, 0x0101), ZEL_SUCCESS);
    u16 control = 0;
    ASSERT_EQ(ZelReadPhyRegister16(handle_, GbePhy::kControl, &control), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyRegister16(handle_, GbePhy::kControl,
                                    (u16)(control | GbePhy::kControlAutoneg | GbePhy::kControlRestart)),
              ZEL_SUCCESS);
    EXPECT_FALSE(phy().link_up());
    Wait(GbePhy::kAutonegNs + 1);
    u16 status = 0;
    ASSERT_EQ(ZelReadPhyRegister16(handle_, GbePhy::kStatus, &status), ZEL_SUCCESS); // latched low
    ASSERT_EQ(ZelReadPhyRegister16(handle_, GbePhy::kStatus, &status), ZEL_SUCCESS);
    EXPECT_TRUE(status & GbePhy::kStatusLink);
    EXPECT_TRUE(status & GbePhy::kStatusAutonegComplete);
    EXPECT_EQ(phy().speed(), 100u);
    EXPECT_TRUE(phy().full_duplex());
}

TEST_F(GbePhyCalls, PagedRegistersRestoreThePage)
{
    ASSERT_EQ(ZelWritePhyRegister16(handle_, GbePhy::kPageSelect, 2), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 6, 16, 0x7E57), ZEL_SUCCESS);
    EXPECT_EQ(phy().PeekPage(6, 16), 0x7E57);
    u16 value = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 6, 16, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x7E57);
    EXPECT_EQ(phy().Peek(GbePhy::kPageSelect), 2) << "the page in use before";
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 0, 32, &value), ZEL_INVALID_PARAMETER) << "no register 32";
}

TEST_F(GbePhyCalls, NobodyAtTheAddressFailsTracedAndLeavesTheValue)
{
    ASSERT_EQ(ZelSetPhyAddress(handle_, 7), ZEL_SUCCESS);
    const std::string path = zkt::test::UniqueTempPath("phy_calls_debug.log");
    ZelEnableDebugPrint(ZEL_DEBUG_PHY_READS);
    ASSERT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
    u16 value = 0x5A5A;
    EXPECT_NE(ZelReadPhyRegister16(handle_, GbePhy::kStatus, &value), ZEL_SUCCESS);
    ZelDebugPrintCloseFile();
    ZelEnableDebugPrint(0);
    EXPECT_EQ(value, 0x5A5A);
    const std::string log = ReadFile(path);
    std::remove(path.c_str());
    EXPECT_NE(log.find("FAILED to read PHY Register offset 0x00000001\n"), std::string::npos) << log;
    EXPECT_NE(ZelWritePhyRegister16(handle_, GbePhy::kAdvertisement, 0), ZEL_SUCCESS);
    EXPECT_EQ(phy().Peek(GbePhy::kAdvertisement), 0x0DE1) << "the PHY at address 1 is untouched";
}

TEST_F(GbePhyCalls, ModuleEepromReadWithoutAModuleTimesOut)
{
    u8 value = 0x5A;
    EXPECT_EQ(ZelReadI2CEeprom8(handle_, 20, &value), 0xC86A100Au) << "nobody answers on the I2C command register";
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(ZelReadI2CEeprom8(handle_, 1, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadI2CByte(handle_, 0xA0, 1, &value), ZEL_NOT_IMPLEMENTED) << "no slot on this family";
}

} // namespace
} // namespace zkt::test
