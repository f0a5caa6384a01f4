// Components on the common adapter of a simulated gigabit port: the OR4223
// link control's restart reaching the simulated OR4223 over the handle's
// combined-I2C slot, and the MAC kinds the builder makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../adapter/gigabit_port_support.h"
#include "link_ctrl.h"
#include "mac.h"
#include "mac_status.h"
#include "sim/blocks/ext_phy_eeprom.h"

namespace {

using zkt::test::GigabitPortTest;

// The simulated OR4223 at one I2C address; every combined write recorded.
struct Or4223Bus {
    zkt::sim::PhyEepromModel model;
    u8 address = 0xB0;
    STATUS_CODE writeStatus = ZEL_SUCCESS;
    std::vector<std::vector<u32>> writes;  // device, register, value
};
Or4223Bus *g_bus = nullptr;

STATUS_CODE Or4223Read(ADAPTER_HANDLE, u16 reg, u16 *value, u8 device)
{
    *value = device == g_bus->address ? g_bus->model.Read(reg) : 0xFFFF;
    return ZEL_SUCCESS;
}

STATUS_CODE Or4223Write(ADAPTER_HANDLE, u16 reg, u16 value, u8 device)
{
    g_bus->writes.push_back({device, reg, value});
    if (device == g_bus->address && g_bus->writeStatus == ZEL_SUCCESS)
        g_bus->model.Write(reg, value);
    return g_bus->writeStatus;
}

class PhyOnGigabitPort : public GigabitPortTest {
protected:
    void TearDown() override
    {
        g_bus = nullptr;
        GigabitPortTest::TearDown();
    }
    void AttachOr4223(u8 address)
    {
        bus_.address = address;
        g_bus = &bus_;
        SetSlot(adapter_, ZEL_SLOT_ReadI2CCombined, Or4223Read);
        SetSlot(adapter_, ZEL_SLOT_WriteI2CCombined, Or4223Write);
    }
    Or4223Bus bus_;
};

TEST_F(PhyOnGigabitPort, Or4223RestartIsOneCombinedWriteAtTheDetectedAddress)
{
    AddPort();
    struct Case {
        u8 address;
        STATUS_CODE status;
        u32 reloads;
    };
    const Case cases[] = {
        {0xBE, ZEL_SUCCESS, 1},
        {0xB0, ZEL_SUCCESS, 1},
        // The write's failure is the restart's answer.
        {0xB0, ZEL_HARDWARE_FAILURE, 0},
    };
    for (const Case &c : cases) {
        bus_ = Or4223Bus();
        AttachOr4223(c.address);
        bus_.writeStatus = c.status;
        ASSERT_TRUE(adapter_->DetectOrrimoPhy()) << std::hex << int(c.address);
        LinkCtrlOR4223 control(adapter_);
        EXPECT_EQ(control.Port(), adapter_->phyPort);
        EXPECT_EQ(control.restartAn(), c.status);
        ASSERT_EQ(bus_.writes.size(), 1u);
        EXPECT_EQ(bus_.writes[0], (std::vector<u32>{c.address, 0x000D, 0xDEAD})) << std::hex << int(c.address);
        EXPECT_EQ(bus_.model.reloads(), c.reloads);
    }
    // A module without a combined I2C write answers "not implemented".
    TableOf(adapter_).Slot[ZEL_SLOT_WriteI2CCombined] = nullptr;
    LinkCtrlOR4223 control(adapter_);
    EXPECT_EQ(control.restartAn(), ZEL_NOT_IMPLEMENTED);
}

TEST_F(PhyOnGigabitPort, TheBuilderPicksTheMacKindByType)
{
    AddPort();
    // The adapter made its MAC after initialisation: a MacZkt with an empty tag.
    ASSERT_EQ(adapter_->macList.size(), 1u);
    EXPECT_NE(dynamic_cast<MacZkt *>(adapter_->selectMac(0u)), nullptr);
    EXPECT_EQ(adapter_->selectMac(0u)->getTag(), "");
    EXPECT_NE(dynamic_cast<MacStatusZkt *>(adapter_->selectMac(0u)->getMacStatusObj()), nullptr);
    EXPECT_NE(adapter_->selectJsonObj(std::string("MAC-STATUS-COMMON")), nullptr);

    MacBuilder builder;
    struct Case {
        u32 type;
        bool zkt, fp, status;
    };
    const Case cases[] = {{0, true, false, true}, {1, false, true, false}, {2, false, false, false},
                          {0xFFFFFFFFu, false, false, false}};
    for (const Case &c : cases) {
        Mac *mac = builder.createMac(adapter_, MAC_TYPE(c.type), "NAMED");
        adapter_->addMac(mac);
        EXPECT_EQ(dynamic_cast<MacZkt *>(mac) != nullptr, c.zkt) << c.type;
        EXPECT_EQ(dynamic_cast<MacFp *>(mac) != nullptr, c.fp) << c.type;
        EXPECT_EQ(mac->getMacStatusObj() != nullptr, c.status) << c.type;
        EXPECT_EQ(mac->getTag(), "") << c.type;
    }
}

} // namespace
