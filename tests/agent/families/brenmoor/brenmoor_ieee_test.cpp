// Adapter_Brenmoor's IEEE test set-up on a simulated function with an
// external clause-45 PHY: the test fields by setting and vendor, MAC
// register 0x881C0 bit 0 around them, and link management off during a test.
#include <string>

#include "brenmoor_family_support.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

// The family adapter with the PHY vendor the test names.
class VendorAdapter : public Adapter_Brenmoor {
public:
    VendorAdapter(u32 slot, ZEL_DEVICE *record, u16 vendor) : Adapter_Brenmoor(slot, record, kInitDefault), vendor_(vendor) {}
    u32 PhyVendor(ADAPTER_HANDLE, u16 *vendor) override
    {
        *vendor = vendor_;
        return 0x1234;
    }
    // A read of the named PHY register fails, leaving an empty word.
    u32 ReadPhy(u32 device, u32 reg, u16 *value) override
    {
        if (device == failDevice && reg == failRegister) {
            *value = 0;
            return kRefused;
        }
        return Adapter_Brenmoor::ReadPhy(device, reg, value);
    }
    static constexpr u32 kRefused = 0xC86A2002u;
    u16 vendor_;
    u32 failDevice = 0, failRegister = 0;
};

class BrenmoorIeeeTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartHostOnly({"ext-phy clause45"})); }
    zkt::sim::BrenmoorMdio &phy() { return model().mdio(); }
    u32 Gate() { return model().registers().Peek(0x881C0); }
};

TEST_F(BrenmoorIeeeTest, SettingsOfTheTestVendor)
{
    VendorAdapter adapter(2, adapterList->GetDevice(2), 0x3A1);
    struct Case {
        u32 setting;
        u16 vendorBefore, vendorAfter;  // 29.0xC501
        u16 pmaBefore, pmaAfter;        // 1.0x84
    };
    const Case cases[] = {
        {10, 0xFFFF, 0x1FFF, 0x0000, 0x0000}, {13, 0xFFFF, 0x1FFD, 0x03FF, 0x03FF}, {12, 0x0001, 0x0002, 0, 0},
        {14, 0x1FFF, 0x1FFC, 0, 0},           {17, 0x1FFF, 0x5FFC, 0, 0},           {15, 0xFFFF, 0x1FFC, 0, 0},
        {19, 0x0000, 0x8000, 0, 0},           {20, 0, 0, 0x0100, 0x2100},           {30, 0, 0, 0xFFFF, 0xE3FF},
    };
    for (const Case &c : cases) {
        phy().Write(29, 0xC501, c.vendorBefore);
        phy().Write(1, 0x84, c.pmaBefore);
        model().registers().Poke(0x881C0, 0x10);
        EXPECT_EQ(adapter.SetupTest(&adapter.adapterNode, c.setting, &adapter.ieeeSettings), 0u) << c.setting;
        EXPECT_EQ(phy().Read(29, 0xC501), c.vendorAfter) << c.setting;
        EXPECT_EQ(phy().Read(1, 0x84), c.pmaAfter) << c.setting;
        EXPECT_EQ(Gate(), 0x11u) << "bit 0 set again after the write";
        EXPECT_EQ(adapter.ieeeSettings.TestMode, c.setting);
        EXPECT_EQ(adapter.adminQ->portLinkManaged, 0) << "link management off during the test";
    }
    // Clearing the fields: link management back on.
    phy().Write(29, 0xC501, 0xFFFF);
    phy().Write(1, 0x84, 0xFFFF);
    EXPECT_EQ(adapter.DisableTestBits(&adapter.adapterNode), 0u);
    EXPECT_EQ(phy().Read(29, 0xC501), 0x1FFC);
    EXPECT_EQ(phy().Read(1, 0x84), 0x03FF);
    EXPECT_EQ(Gate() & 1, 0u);
    EXPECT_EQ(adapter.adminQ->portLinkManaged, 1);
}

TEST_F(BrenmoorIeeeTest, AnotherVendorAndUnsupportedSettings)
{
    VendorAdapter adapter(2, adapterList->GetDevice(2), 0x1E5A);
    phy().Write(29, 0xC501, 0xFFFF);
    phy().Write(1, 0x84, 0x0001);
    model().registers().Poke(0x881C0, 0x11);
    // Only the gate and link management: the vendor query's status.
    EXPECT_EQ(adapter.DisableTestBits(&adapter.adapterNode), 0x1234u);
    EXPECT_EQ(Gate(), 0x10u);
    EXPECT_EQ(phy().Read(29, 0xC501), 0xFFFF);
    for (u32 setting : {13u, 17u, 31u}) {
        EXPECT_EQ(adapter.SetupTest(&adapter.adapterNode, setting, &adapter.ieeeSettings), 0u) << setting;
        EXPECT_EQ(phy().Read(29, 0xC501), 0xFFFF) << setting;
        EXPECT_EQ(Gate(), 0x10u) << "left cleared on the early returns";
    }
    EXPECT_EQ(adapter.SetupTest(&adapter.adapterNode, 20, &adapter.ieeeSettings), 0u);
    EXPECT_EQ(phy().Read(1, 0x84), 0x2001) << "setting 20 on any vendor";
    ClearSent();
    EXPECT_EQ(adapter.SetupTest(&adapter.adapterNode, 5, &adapter.ieeeSettings), 0xC86B7021u);
    for (u16 opcode : SentOpcodes())
        EXPECT_NE(opcode, 0x0628) << "no PHY register written";
}

// The test fields and the gate share their registers with other fields (the
// gate's bits 1-4 say which ports the first I2C bus serves): a register that
// could not be read is not written back, since the word built on the empty
// read would clear those fields. A PHY field that could not be read is
// reported with the read's status.
TEST_F(BrenmoorIeeeTest, RegistersThatCannotBeReadAreNotWrittenBack)
{
    VendorAdapter adapter(2, adapterList->GetDevice(2), 0x3A1);
    adapter.adminQRegisterAccess = false; // the gate over BAR 0
    const auto failGateRead = [&] {
        model().injected_faults().FailRegisters(0, 0x881C0, 0x881C3, zkt::sim::Faults::Access::Read, 1);
    };

    model().registers().Poke(0x881C0, 0x1F);
    failGateRead();
    adapter.DisableTestBits(&adapter.adapterNode);
    EXPECT_EQ(Gate(), 0x1Fu) << "the gate that could not be read stays as it was";

    // The gate kept before the test could not be read: the test field is
    // written, the gate is not built from nothing.
    model().registers().Poke(0x881C0, 0x1F);
    phy().Write(1, 0x84, 0x0001);
    failGateRead();
    EXPECT_EQ(adapter.SetupTest(&adapter.adapterNode, 20, &adapter.ieeeSettings), 0u);
    EXPECT_EQ(phy().Read(1, 0x84), 0x2001);
    EXPECT_EQ(Gate() & 0x1Eu, 0x1Eu) << "the port mask of the first I2C bus is kept";

    struct Case {
        u32 device, reg;
        u32 setting; // 0: DisableTestBits
    };
    const Case cases[] = {{29, 0xC501, 0}, {1, 0x84, 0}, {29, 0xC501, 13}, {29, 0xC501, 17}, {1, 0x84, 25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << "." << std::hex << c.reg << " setting " << std::dec << c.setting);
        model().registers().Poke(0x881C0, 0x1E);
        phy().Write(29, 0xC501, 0xFFFF);
        phy().Write(1, 0x84, 0xFFFF);
        adapter.failDevice = c.device;
        adapter.failRegister = c.reg;
        const u32 status = c.setting ? adapter.SetupTest(&adapter.adapterNode, c.setting, &adapter.ieeeSettings)
                                     : adapter.DisableTestBits(&adapter.adapterNode);
        adapter.failDevice = adapter.failRegister = 0;
        EXPECT_EQ(phy().Read(c.device, c.reg), 0xFFFF) << "not written over";
        if (c.setting) {
            EXPECT_EQ(status, VendorAdapter::kRefused);
            EXPECT_EQ(Gate() & 1, 0u) << "no test field written, the gate stays cleared";
        }
    }
}

} // namespace
