// The iWARP cluster opening on the simulated board: both ports, the module's
// entries, the register window's edge, the index/data pairs by port, the
// function table and the MAC reset and scripts.
#include <initializer_list>

#include "vanq_test_support.h"
#include "module_table.h"
#include "sim/core/heap_shortage.h"
#include "sim/vanq/vanq_board.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"

namespace {

using zkt::test::VanqHostTest;
using VanqOpen = VanqHostTest;

TEST_F(VanqOpen, BothPortsOpenWithTheirPortAndFamily)
{
    for (u32 port : {0u, 1u}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(Open(port), ZEL_SUCCESS);
        EXPECT_EQ(adapter(port).MacType, 0x40001u);
        EXPECT_EQ(data(port).Port, port);
        EXPECT_EQ(data(port).Owner, &adapter(port));
        EXPECT_EQ(data(port).RegisterBase, adapter(port).RegisterBase);
        EXPECT_EQ(data(port).TxQueueCount, 1u);
        EXPECT_EQ(data(port).RxQueueCount, 1u);
        EXPECT_EQ(data(port).VendorId, zel::vanq::kVendorId);
        EXPECT_EQ(data(port).DeviceId, zel::vanq::kCopperDeviceId);
        EXPECT_EQ(ZelGetAdapterFamily(handle(port)), 4u);
        EXPECT_EQ(adapter(port).MaxPacketSize, 2048u);
        EXPECT_EQ(adapter(port).MsixTable, nullptr);
        EXPECT_EQ(adapter(port).LinkSettings.Size, 36u);
        EXPECT_EQ(adapter(port).LinkSettings.ForcedSpeedDuplex, 0xFFFFu);
        EXPECT_EQ(adapter(port).LinkSettings.AutoNegEnabled, 1);
    }
    // Release gives the window back.
    const size_t mapped = Mappings();
    Release(1);
    EXPECT_EQ(Mappings(), mapped - 1);
}

// A board whose EEPROM or flash was never programmed still opens, with
// transmit and receive use switched off.
TEST_F(VanqOpen, BlankBoardOpensWithoutTransmitAndReceive)
{
    struct Case {
        bool blank_eeprom, blank_flash;
        bool txrx;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.blank_eeprom << c.blank_flash);
        zkt::sim::VanqBoard &board = Model(0).board();
        board.eeprom.SetWord(0, c.blank_eeprom ? 0xFFFF : 0x0003);
        for (u32 i = 0; i < 8; i++)
            board.flash.bytes()[i] = c.blank_flash ? 0xFF : (u8)(0x55 + i);
        ASSERT_EQ(Open(0, ZEL_INIT_TXRX), ZEL_SUCCESS);
        EXPECT_EQ((adapter().InitFlags & ZEL_INIT_TXRX) != 0, c.txrx);
        Release(0);
    }
}

TEST_F(VanqOpen, FailedOpeningsLeaveNothingBehind)
{
    {
        zkt::sim::HeapShortage shortage(sizeof(VANQ_ADAPTER));
        EXPECT_EQ(Open(0), 0xC86A2013u);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(handle(0), nullptr);
    EXPECT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqInitializeAdapter(At(0), nullptr, &handles_[0], 0), ZEL_INVALID_PARAMETER);

    // The opening again on the open adapter's structure, once its module
    // state is given back: a device outside the family, then a device record
    // without the register window. Each failure gives the private record back
    // (the sanitizer's leak check would see it otherwise).
    ZEL_DEVICE device = {};
    ASSERT_EQ(ZelGetDeviceInformation(At(0), &device), ZEL_SUCCESS);
    ASSERT_EQ(_ZelVanqReleaseAdapter(handle(0)), ZEL_SUCCESS);
    adapter().DeviceId = 0x1234;
    EXPECT_EQ(_ZelVanqInitializeAdapter(At(0), &device, &handles_[0], 0), 0xC86A2002u);
    EXPECT_EQ(adapter().FamilyPrivate, nullptr);
    adapter().DeviceId = zel::vanq::kCopperDeviceId;
    ZEL_DEVICE windowless = device;
    for (auto &resource : windowless.Resources)
        resource = {};
    EXPECT_EQ(_ZelVanqInitializeAdapter(At(0), &windowless, &handles_[0], 0), 0xC86A2002u);
    EXPECT_EQ(adapter().FamilyPrivate, nullptr);
    EXPECT_EQ(_ZelVanqInitializeAdapter(At(0), &device, &handles_[0], 0), ZEL_SUCCESS);
}

TEST_F(VanqOpen, EntriesAnswerForTheFamily)
{
    // The MAC type is a constant, even where no device is.
    DEVICE_LOCATION nowhere = At(0, 17);
    u64 mac_type = 0;
    EXPECT_EQ(_ZelGetMacTypeFromPciModule4(&nowhere, &mac_type), ZEL_SUCCESS);
    EXPECT_EQ(mac_type, 0x40001u);
    const DEVICE_LOCATION port1 = At(1);
    EXPECT_EQ(_ZelIsSupportedDeviceModule4(&port1), 1);
    EXPECT_EQ(_ZelIsSupportedDeviceModule4(&nowhere), 0);

    struct Case {
        u16 vendor, device;
        u8 member;
    } cases[] = {
        {zel::vanq::kVendorId, zel::vanq::kCopperDeviceId, 1},
        {zel::vanq::kVendorId, zel::vanq::kOpticalDeviceId, 1},
        {zel::vanq::kVendorId, 0x7C42, 0},               // a third device ID
        {ZEL_MAKER_VENDOR_ID_DEFAULT, zel::vanq::kCopperDeviceId, 0}, // the maker's vendor ID is not the family's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        VENDOR_INFORMATION ids = {c.vendor, c.device, 0x1234, 0x5678, 0x99};
        EXPECT_EQ(_ZelIsSupportedDeviceModule4FromVendorInfo(&ids), c.member);
        PCI_DEVICE header = {};
        header.VendorId = c.vendor;
        header.DeviceId = c.device;
        EXPECT_EQ(_ZelIsQelVanqDevice(&header), c.member);
    }
    EXPECT_EQ(_ZelIsQelVanqDevice(nullptr), 0);

    char name[64];
    u32 length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule4(&port1, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "VANQ 10-Gigabit CX4 Dual Port Cluster Adapter");
}

TEST_F(VanqOpen, RegisterWindowEdge)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    u32 value = 0;
    Model(0).SetWindowRegister(0xFFC, 0x12345678);
    EXPECT_EQ(ZelReadMacRegister32(handle(), 0xFFC, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x12345678u);
    // The last offset passes the window check; its four bytes reach past the
    // BAR, a read the driver refuses and the module reports, not a value.
    EXPECT_EQ(ZelReadMacRegister32(handle(), 0xFFF, &value), ZEL_OS_IO_FAILURE);
    value = 7;
    EXPECT_EQ(ZelReadMacRegister32(handle(), 0x1000, &value), 0xC86A2006u);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(ZelWriteMacRegister32(handle(), 0x1000, 1), 0xC86A2006u);
    EXPECT_EQ(_ZelVanqReadMacRegister32(handle(), 0, nullptr), ZEL_INVALID_PARAMETER);
    u64 physical = 0;
    EXPECT_EQ(ZelGetRegisterSetAddress(handle(), &physical), adapter().RegisterBase);
    EXPECT_EQ(physical, adapter().RegisterBasePhysical);
    EXPECT_NE(physical, 0u);
}

// Each port has its own index/data pair; the MDIO command register, which
// both ports share, is always reached through pair 0.
TEST_F(VanqOpen, IndexedAccessGoesThroughThePortsPair)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    struct Case {
        u32 port, reg, pair;
    } cases[] = {
        {0, 0x2000, 0x50}, {1, 0x2200, 0x58}, {1, 0x2000, 0x58}, {1, 0x40, 0x58},
        {0, 0x2084, 0x50}, {1, 0x2084, 0x50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.port << " " << std::hex << c.reg);
        zkt::sim::VanqModel &model = Model(c.port);
        model.SetWindowRegister(0x50, 0);
        model.SetWindowRegister(0x58, 0);
        EXPECT_EQ(ZelWriteIndexedMacRegister32(handle(c.port), c.reg, 0xA5A5), ZEL_SUCCESS);
        EXPECT_EQ(model.WindowRegister(c.pair), c.reg);
        EXPECT_EQ(model.WindowRegister(c.pair == 0x50 ? 0x58 : 0x50), 0u) << "the other pair is not touched";
        EXPECT_EQ(model.Indexed(c.reg), 0xA5A5u);
        model.SetIndexed(c.reg, 0x5A5A);
        model.SetWindowRegister(c.pair, 0);
        u32 value = 0;
        EXPECT_EQ(ZelReadIndexedMacRegister32(handle(c.port), c.reg, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, 0x5A5Au);
        EXPECT_EQ(model.WindowRegister(c.pair), c.reg);
    }
}

TEST_F(VanqOpen, FunctionTableCarriesTheModulesOperations)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const ADAPTER_FUNCTION_TABLE &table = adapter().Functions;
    EXPECT_EQ(table.Slot[0], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelVanqInitializeAdapter));
    EXPECT_EQ(table.Slot[223], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelVanqInitAdapterFunctions));
    EXPECT_EQ(table.Slot[287], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelVanqReadIndexedMacRegister32));
    EXPECT_EQ(table.Slot[166], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelVerifyFlash));
    // A slot the family leaves empty.
    u32 value = 0;
    EXPECT_EQ(table.Slot[22], nullptr);
    EXPECT_EQ(ZelReadMacRegister16(handle(), 0, reinterpret_cast<u16 *>(&value)), ZEL_NOT_IMPLEMENTED);
    // The operations no slot carries.
    EXPECT_EQ(_ZelVanqCalculateMaxPacketSize(handle()), 2048u);
    EXPECT_EQ(_ZelVanqConfirmTransmit(handle()), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqTransmitDataAndDescriptorOnQueue(handle()), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelVanqTransmitDescriptorOnQueue(handle()), ZEL_NOT_IMPLEMENTED);
}

TEST_F(VanqOpen, MacResetByPhyTypeAndPort)
{
    struct Case {
        u32 port, phy_type, before, after;
    } cases[] = {
        {0, 1, 0x00000000, 0xB0EE2840u | 0x1D}, // type 1: a fixed value whatever was there
        {0, 4, 0x00330100, 0x0000011D},          // bit 8 set: bits 16, 17, 20, 21 cleared
        {1, 4, 0x00330000, 0x0022002D},          // bit 8 clear: bits 16 and 20 cleared
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_EQ(Open(c.port), ZEL_SUCCESS);
        data(c.port).PhyType = c.phy_type;
        zkt::sim::VanqModel &model = Model(c.port);
        model.SetWindowRegister(0x30, c.before);
        const u32 xaui_reset = 0x2808 + c.port * 0x200;
        model.SetIndexed(xaui_reset, 0x10);
        EXPECT_EQ(_ZelVanqResetHw(handle(c.port)), ZEL_SUCCESS);
        EXPECT_EQ(model.WindowRegister(0x30), c.after);
        EXPECT_EQ(model.Indexed(xaui_reset), 0x10u) << "the XAUI reset bit is pulsed";
    }
}

// The XAUI reset pulse and the post-queue script's filter bits go over what
// their indexed registers hold: one whose data register cannot be read is
// left as it is, since a value built over a failed read would clear its
// other bits, and the reset answers the failure.
TEST_F(VanqOpen, IndexedBitsAreNotWrittenOverAFailedRead)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::VanqModel &model = Model(0);
    model.SetIndexed(0x2808, 0x10);
    model.injected_faults().FailRegisters(0, 0x54, 0x57, Access::Read, 1);
    EXPECT_NE(_ZelVanqResetHw(handle()), ZEL_SUCCESS);
    EXPECT_EQ(model.Indexed(0x2808), 0x10u);
    model.SetIndexed(0x6010, 0x10);
    model.injected_faults().FailRegisters(0, 0x54, 0x57, Access::Read, 1);
    _ZelVanqMacInitScript(handle());
    // The script's later OR of bit 0 finds the register readable again.
    EXPECT_EQ(model.Indexed(0x6010), 0x11u);
}

} // namespace

namespace {

using zkt::test::VanqHostTest;
using VanqScripts = VanqHostTest;

TEST_F(VanqScripts, PreQueueScriptByPortAndPhyType)
{
    struct Case {
        u32 port, phy_type;
        u32 filter;
        bool phy_one_registers;
    } cases[] = {{0, 4, 0x2838, false}, {1, 4, 0x2A38, false}, {0, 1, 0x2838, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.port << " " << c.phy_type);
        zkt::sim::VanqModel &model = Model(c.port);
        for (u32 reg : {0x2834u, 0x2A34u, 0x2838u, 0x2A38u})
            model.SetIndexed(reg, 0);
        ASSERT_EQ(Open(c.port), ZEL_SUCCESS);
        data(c.port).PhyType = c.phy_type;
        _ZelVanqMacInitScriptPreQueueCreation(handle(c.port));
        const u32 bank = c.port * 0x200;
        EXPECT_EQ(model.Indexed(0x5004), 0x00010001u);
        EXPECT_EQ(model.Indexed(c.filter), 0x11110000u);
        EXPECT_EQ(model.Indexed(c.filter ^ 0x200), 0u) << "the other port's";
        EXPECT_EQ(model.Indexed(0x2834), c.phy_one_registers ? 0xFFu : 0u);
        EXPECT_EQ(model.Indexed(0x2A34), c.phy_one_registers ? 0xFFu : 0u);
        const u32 banked[][2] = {{0x2000, 1}, {0x2004, 0x15}, {0x2008, 0xFFFF}, {0x200C, 1}, {0x2010, 0x3C1}};
        for (const auto &pair : banked)
            EXPECT_EQ(model.Indexed(pair[0] + bank), pair[1]) << std::hex << pair[0];
        for (u32 reg : {0x5008u, 0x5010u, 0x5018u, 0x5020u})
            EXPECT_EQ(model.Indexed(reg), 0x1F1F1F1Fu);
        EXPECT_EQ(model.Indexed(0x08E8), 0x81800000u);
        EXPECT_EQ(model.Indexed(0x60C0), 0x28Eu);
        EXPECT_EQ(model.Indexed(0x60C8), 0x20u);
        Release(c.port);
    }
}

// Each port sets its own bit in the shared filter registers and writes its
// own address, port 1's ending one higher.
TEST_F(VanqScripts, PostQueueScriptSetsThePortsBitAndAddress)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    zkt::sim::VanqModel &model = Model(0);
    model.SetIndexed(0x6070, 5);
    _ZelVanqMacInitScript(handle(0));
    EXPECT_EQ(model.Indexed(0x6200), 0x5A102030u);
    EXPECT_EQ(model.Indexed(0x6204), 0x0010001Eu);
    EXPECT_EQ(model.Indexed(0x6070), 0u);
    _ZelVanqMacInitScript(handle(1));
    EXPECT_EQ(model.Indexed(0x6200), 0x5A102031u);
    for (u32 reg : {0x6010u, 0x6020u, 0x6028u, 0x6018u, 0x6030u})
        EXPECT_EQ(model.Indexed(reg), 3u) << std::hex << reg;
    EXPECT_EQ(model.Indexed(0x6000), 0x44u);
}

} // namespace


namespace {

using zkt::test::VanqHostTest;
using VanqBadInput = VanqHostTest;

// Operations handed no place for their answer refuse with 1 and touch nothing.
TEST_F(VanqBadInput, MissingOutPointers)
{
    ASSERT_EQ(Open(0, 0x40000000u), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle();
    const STATUS_CODE statuses[] = {
        _ZelVanqReadMacRegister32(h, 0, nullptr),
        _ZelVanqReadEeprom16(h, 0, nullptr),
        _ZelVanqGetEepromSize(h, nullptr),
        _ZelVanqReadAdapterMacAddress(h, nullptr),
        _ZelVanqWriteMacAddressToEeprom(h, 0, nullptr),
        _ZelVanqReadPhyRegister16(h, 0, nullptr),
        _ZelVanqReadPhyRegister16Ex(h, 1, 0, nullptr),
        _ZelVanqGetPhyId(h, nullptr),
        _ZelVanqGetFlashChipId(h, nullptr),
        _ZelVanqGetFlashSize(h, nullptr),
        _ZelVanqGetFlashChipIdString(h, nullptr, nullptr, nullptr),
        _ZelVanqReadFlash32(h, 0, nullptr),
        _ZelVanqReadFlash16(h, 0, nullptr),
        _ZelVanqReadFlash8(h, 0, nullptr),
        _ZelVanqReadFlashImage(h, nullptr, nullptr, nullptr),
        _ZelVanqGetLinkCapabilities(h, nullptr),
        _ZelVanqGetLinkSettings(h, nullptr),
        _ZelVanqGetLinkState(h, nullptr),
        _ZelVanqGetLoopbackMode(h, nullptr),
        _ZelVanqGetAdapterStatistics(h, nullptr, 152),
    };
    for (size_t i = 0; i < sizeof(statuses) / sizeof(statuses[0]); i++)
        EXPECT_EQ(statuses[i], ZEL_INVALID_PARAMETER) << "operation " << i;
    // An EEPROM word past the part, through every word operation.
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(h, 0xFFFF, &word), 0xC86A200Au);
    EXPECT_EQ(ZelWriteEeprom16(h, 1024, 0), 0xC86A200Au);
}

} // namespace
