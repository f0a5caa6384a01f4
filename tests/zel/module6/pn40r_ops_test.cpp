// The operations of an open switch host interface adapter: the link as the
// PCIe link shows it, switch loopback and link reset, the link mode, the
// PEP number from the VPD, offloads with RSS, descriptor offload fields, the
// packet context, the VLAN filter, statistics and the fixed answers.
#include "pn40r_test_support.h"

#include <string.h>

#include "../debug_capture_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module6/pn40r_module.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"
#include "zel_rss_data.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kLoopbackWord = 1, kRssControlWord = 0x2100, kRssKeyWord = 0x800, kVlanBits = 0x14000;
constexpr u32 kRssMode = 0x01000000u, kTsoMode = 0x2000u;

class Pn40rOpsTest : public Pn40rHostTest {
protected:
    void SetUp() override {}
    void Start(const std::string &pf_settings = "") { StartHostFromText(Pn40rDefaultTopology(pf_settings)); }
    ADAPTER_HANDLE Pf() { return Open(kPf); }
    ADAPTER_STRUCTURE &Adapter() { return *_ZelHandleToStructurePtr(Pf()); }
};

// The reported speed is the PCIe link's, by speed and width.
TEST_F(Pn40rOpsTest, LinkCapabilityFromThePcieLink)
{
    struct Case {
        const char *speed, *width;
        u32 capability;
    } cases[] = {
        {"8000", "8", 0x2000}, {"2500", "8", 0x80},  {"2500", "1", 0x20},   {"2500", "2", 0x400},
        {"5000", "1", 0x400},  {"5000", "4", 0x80},  {"5000", "8", 0x1000}, {"8000", "2", 0x80},
        {"8000", "4", 0x1000}, {"8000", "1", 0x800}, {"2500", "4", 0x800},  {"5000", "2", 0x800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " x" << c.width);
        Start(std::string("  setting bus-speed ") + c.speed + "\n  setting bus-width " + c.width + "\n");
        u32 capability = 0;
        EXPECT_EQ(ZelGetLinkCapabilities(Pf(), &capability), ZEL_SUCCESS);
        EXPECT_EQ(capability, c.capability);
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(Pf(), &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, 1);
        EXPECT_EQ(state.SpeedDuplex, c.capability);
        TearDown();
    }
}

// A width outside the table (16 lanes) has no speed; the link is still up.
TEST_F(Pn40rOpsTest, UnmappedWidthHasNoSpeed)
{
    Start();
    Hw(kPf).pcie_link.width = 16;
    u32 capability = 7;
    EXPECT_EQ(ZelGetLinkCapabilities(Pf(), &capability), ZEL_PCI_CAPABILITY_NOT_FOUND);
    EXPECT_EQ(capability, 0u);
    LINK_STATE state = {};
    EXPECT_EQ(ZelGetLinkState(Pf(), &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.LinkEstablishedCopy, 1);
    EXPECT_EQ(state.SpeedDuplex, 0u);
    Hw(kPf).pcie_link.speed = 0;
    EXPECT_EQ(ZelGetLinkState(Pf(), &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
}

TEST_F(Pn40rOpsTest, DefaultLinkSettingsFollowAutonegotiation)
{
    Start("  setting bus-speed 5000\n  setting bus-width 4\n");
    struct Case {
        u8 autoneg;
        u32 advertised, forced;
    } cases[] = {{0, 0xFFFF, 0x80}, {1, 0x80, 0xFFFF}};
    for (const Case &c : cases) {
        LINK_SETTINGS settings = {};
        settings.AutoNegEnabled = c.autoneg;
        settings.LoopbackMode = 6;
        _ZelPn40rSetupDefaultLinkSettings(&Adapter(), &settings);
        EXPECT_EQ(settings.Size, 36u);
        EXPECT_EQ(settings.AutoNegEnabled, c.autoneg);
        EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, c.advertised);
        EXPECT_EQ(settings.ForcedSpeedDuplex, c.forced);
        EXPECT_EQ(settings.LoopbackMode, 0u);
    }
}

// Requested settings are stored even when their speed is refused; switch
// loopback skips the speed checks and is register 1's bit 2.
TEST_F(Pn40rOpsTest, LinkResetStoresTheRequestAndSetsLoopback)
{
    Start("  setting bus-speed 5000\n  setting bus-width 1\n");
    LINK_SETTINGS request = {};
    request.Size = 36;
    request.AutoNegEnabled = 1;
    request.AutoNegAdvertisedSpeedDuplex = 0x80;
    LINK_STATE state = {};
    EXPECT_EQ(ZelResetLink(Pf(), &request, &state), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Adapter().LinkSettings.AutoNegAdvertisedSpeedDuplex, 0x80u);
    EXPECT_EQ(state.Size, 36u);
    request.AutoNegEnabled = 0;
    request.ForcedSpeedDuplex = 0x800;
    EXPECT_EQ(ZelResetLink(Pf(), &request, nullptr), ZEL_INVALID_PARAMETER);
    request.ForcedSpeedDuplex = 0x400;
    EXPECT_EQ(ZelResetLink(Pf(), &request, nullptr), ZEL_SUCCESS);

    Model(kPf).SetReg(kLoopbackWord, 0x11);
    request.ForcedSpeedDuplex = 0x2000;
    request.LoopbackMode = PN40R_LOOPBACK_SWITCH;
    EXPECT_EQ(ZelResetLink(Pf(), &request, &state), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kLoopbackWord), 0x15u);
    EXPECT_EQ(state.LoopbackMode, PN40R_LOOPBACK_SWITCH);
    request.LoopbackMode = 0;
    request.ForcedSpeedDuplex = 0x400;
    EXPECT_EQ(ZelResetLink(Pf(), nullptr, nullptr), ZEL_SUCCESS) << "the stored settings, loopback still on";
    EXPECT_EQ(ZelResetLink(Pf(), &request, &state), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kLoopbackWord), 0x11u);
    EXPECT_EQ(state.LoopbackMode, 0u);
    // A mode the family does not know changes nothing.
    request.LoopbackMode = 3;
    EXPECT_EQ(_ZelPn40rSetLoopbackMode(Pf(), &request), 0u);
    EXPECT_EQ(Model(kPf).reg(kLoopbackWord), 0x11u);
}

// Switch loopback is set by reading register 1 and writing it back with
// bit 2 set. A read the OS layer could not make once counted as 0, and the
// write-back cleared the register's other bits. Such a read now leaves the
// register as it was (the link reset, which does not look at the set-up's
// answer, still answers 0).
TEST_F(Pn40rOpsTest, ALoopbackWordThatCannotBeReadIsNotWrittenBack)
{
    Start();
    Model(kPf).SetReg(kLoopbackWord, 0x11);
    LINK_SETTINGS request = Adapter().LinkSettings;
    request.LoopbackMode = PN40R_LOOPBACK_SWITCH;
    // The second read: the first is the current mode's.
    Model(kPf).injected_faults().FailRegisters(0, 4ull * kLoopbackWord, 4ull * kLoopbackWord + 3,
                                               zkt::sim::Faults::Access::Read, 1, 1);
    EXPECT_EQ(_ZelPn40rSetLoopbackMode(Pf(), &request), 0u);
    EXPECT_EQ(Model(kPf).reg(kLoopbackWord), 0x11u);
    EXPECT_EQ(_ZelPn40rSetLoopbackMode(Pf(), &request), 1u);
    EXPECT_EQ(Model(kPf).reg(kLoopbackWord), 0x15u);
}

// A reset of the stored settings that cannot get its working copy answers
// the allocation failure, yet still fills the state and touches nothing.
TEST_F(Pn40rOpsTest, LinkResetWithoutMemoryForTheStoredSettings)
{
    Start();
    Model(kPf).SetReg(kLoopbackWord, 0x15);
    LINK_STATE state = {};
    {
        zkt::sim::HeapShortage shortage(sizeof(LINK_SETTINGS));
        EXPECT_EQ(ZelResetLink(Pf(), nullptr, &state), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(state.Size, 36u);
    EXPECT_EQ(state.LoopbackMode, PN40R_LOOPBACK_SWITCH);
    EXPECT_EQ(Model(kPf).reg(kLoopbackWord), 0x15u) << "the stored mode (none) was not applied";
}

TEST_F(Pn40rOpsTest, CopperIsTheOnlyLinkMode)
{
    Start();
    const LINK_MODE copper = ZEL_LINK_MODE(COPPER);
    EXPECT_EQ(ZelGetLinkMode(Pf()), copper);
    EXPECT_EQ(_ZelPn40rSetLinkMode(Pf(), copper), ZEL_SUCCESS);
    EXPECT_EQ(_ZelPn40rSetLinkMode(Pf(), ZEL_LINK_MODE(COPPER_5G)), ZEL_INVALID_PARAMETER);
    u32 modes[4] = {};
    u32 count = 1;
    EXPECT_EQ(ZelGetSupportedLinkModes(Pf(), modes, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(modes[0], copper);
}

// The PEP number is read from the VPD at open; every form without a good
// "VP" keyword leaves the adapter open without one. A keyword that runs past
// its section ends the walk as a corrupted structure instead of wrapping the
// length left, and a walk that reaches the end of the 32 KiB VPD space ends
// there instead of wrapping to address 0. A VPD whose completion flag never
// comes answers that time-out (0xC86A4008), not the unusable-VPD status the
// walk gives its other failed reads, so the caller can tell a device that
// does not answer from one without a PEP number.
TEST_F(Pn40rOpsTest, PepNumberFromTheVpd)
{
    struct Case {
        const char *settings;
        STATUS_CODE read;
        u32 pep;
        const char *message;
    } cases[] = {
        {"  setting vpd-pep 7\n", ZEL_SUCCESS, 7, nullptr},
        {"  setting vpd-pep 12\n", ZEL_SUCCESS, 12, nullptr},
        {"  setting vpd-pep 12\n  setting vpd-keywords PN=A,EC=B1,SN=0123456789\n", ZEL_SUCCESS, 12, nullptr},
        {"  setting vpd-pep 7\n  setting vpd-form vp-length-3\n", ZEL_NOT_SUPPORTED_IN_MODE, 0,
         "PCI VPD capability structure element is corrupted\n"},
        {"  setting vpd-pep none\n", ZEL_NOT_SUPPORTED_IN_MODE, 0,
         "Structure element containing PEP number not found\n"},
        {"  setting vpd-form bad-tag\n", ZEL_NOT_SUPPORTED_IN_MODE, 0, "PCI VPD capability corrupted\n"},
        {"  setting vpd-form overrun\n", ZEL_NOT_SUPPORTED_IN_MODE, 0,
         "PCI VPD capability structure element is corrupted\n"},
        {"  setting vpd off\n", ZEL_NOT_SUPPORTED_IN_MODE, 0, "VPD not present\n"},
        {"  setting vpd-form endless\n", ZEL_NOT_SUPPORTED_IN_MODE, 0, "Failed to read PCI VPD capability data\n"},
        {"  setting vpd-completes no\n", ZEL_PCI_CAPABILITY_NOT_FOUND, 0, "Failed to read PCI VPD capability data\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        u32 pep = 0xABC;
        EXPECT_EQ(ZelGetPepNumber(Pf(), &pep), c.read == ZEL_SUCCESS ? ZEL_SUCCESS : ZEL_NOT_SUPPORTED_IN_MODE);
        EXPECT_EQ(Family(kPf).pep_number, c.read == ZEL_SUCCESS ? c.pep : PN40R_NO_PEP);
        pep = 0xABC;
        const std::string log = CaptureDebug(ZEL_DEBUG_INIT, [&] { EXPECT_EQ(ZelReadPepNumber(Pf(), &pep), c.read); });
        if (c.read == ZEL_SUCCESS) {
            EXPECT_EQ(pep, c.pep);
        }
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        TearDown();
    }
}

// Without memory for the configuration image the PEP number read answers the
// allocation failure and the out value is left alone.
TEST_F(Pn40rOpsTest, PepNumberReadWithoutMemory)
{
    Start("  setting vpd-pep 7\n");
    u32 pep = 0xABC;
    {
        zkt::sim::HeapShortage shortage(1024 * 4);
        EXPECT_EQ(ZelReadPepNumber(Pf(), &pep), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(pep, 0xABCu);
    EXPECT_EQ(ZelReadPepNumber(Pf(), &pep), ZEL_SUCCESS);
    EXPECT_EQ(pep, 7u);
}

// The PF's MAC address in the NVM is found by its PEP number: the entry at
// the MAC module's base + 8 x PEP + 8, its high half first.
TEST_F(Pn40rOpsTest, NvmMacAddressByPepNumber)
{
    struct Case {
        const char *settings;
        u32 entry;
    } cases[] = {{"  setting vpd-pep 2\n", 24}, {"  setting vpd-pep 0\n", 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        auto &store = Model(kPf).flash().store();
        const u32 base = 0x10000;
        store.Poke(13, 0x01);
        store.Poke(14, 0x00);
        store.Poke(15, 0x00);
        for (u32 i = 0; i < 48; i++)
            store.Poke(base + i, (u8)(0xA0 + i));
        open_flags_ = ZEL_INIT_FULL;
        u8 mac[6] = {};
        ASSERT_EQ(ZelReadMacAddressFromEeprom(Pf(), 0, mac), ZEL_SUCCESS);
        const u32 e = c.entry;
        const u8 expected[6] = {(u8)(0xA0 + e + 4), (u8)(0xA0 + e + 5), (u8)(0xA0 + e + 6),
                                (u8)(0xA0 + e + 1), (u8)(0xA0 + e + 2), (u8)(0xA0 + e + 3)};
        EXPECT_EQ(memcmp(mac, expected, 6), 0);
        TearDown();
    }
}

// Each step of the NVM address read answers its own failure: no PEP number,
// an empty MAC module pointer, and another owner taking the flash after the
// pointer's last byte or after the entry's high word was read.
TEST_F(Pn40rOpsTest, NvmMacAddressFailures)
{
    constexpr u32 kBase = 0x10000, kEntry = kBase + 8; // PEP 0
    struct Case {
        const char *settings;
        u32 base;
        s64 taken_after; // the flash address after whose read the lock is taken; -1: never
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {"  setting vpd-pep none\n", kBase, -1, ZEL_FLASH_READ_FAILED, "PEP number unknown"},
        {"  setting vpd-pep 0\n", 0, -1, PN40R_FLASH_REGION_EMPTY, "Pointer for module 23 is empty"},
        {"  setting vpd-pep 0\n", kBase, 15, ZEL_FLASH_READ_FAILED, "Error while read high part of PEP MAC address"},
        {"  setting vpd-pep 0\n", kBase, kEntry, ZEL_FLASH_READ_FAILED,
         "Error while read low part of PEP MAC address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Start(c.settings);
        open_flags_ = ZEL_INIT_FULL;
        Pf();
        auto &flash = Model(kPf).flash();
        flash.store().Poke(13, (u8)(c.base >> 16));
        flash.store().Poke(14, (u8)(c.base >> 8));
        flash.store().Poke(15, (u8)c.base);
        if (c.taken_after >= 0)
            flash.HoldLockAfterReadAt((u32)c.taken_after, 10'000'000'000ull);
        u8 mac[6] = {};
        const std::string log =
            CaptureDebug(ZEL_DEBUG_FLASH, [&] { EXPECT_EQ(ZelReadMacAddressFromEeprom(Pf(), 0, mac), c.status); });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        TearDown();
    }
}

// A read covers the dwords that hold the bytes asked for and delivers just
// those bytes.
TEST_F(Pn40rOpsTest, VpdReadsWholeDwords)
{
    Start();
    zkt::sim::Pn40rVpd &vpd = Model(kPf).vpd();
    Pf();
    ASSERT_NE(vpd.capability(), 0u);
    const size_t before = vpd.fetched().size();
    u8 bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(_ZelPn40rReadVpdCapabilityData(Location(kPf), vpd.capability(), 6, 3, bytes), ZEL_SUCCESS);
    ASSERT_EQ(vpd.fetched().size(), before + 2);
    EXPECT_EQ(vpd.fetched()[before], 4u);
    EXPECT_EQ(vpd.fetched()[before + 1], 8u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(bytes[i], vpd.image()[6 + i]) << i;
    EXPECT_EQ(bytes[3], 0xEE);
    EXPECT_EQ(_ZelPn40rReadVpdCapabilityData(Location(kPf), vpd.capability(), 8, 0, bytes), ZEL_NOT_SUPPORTED_IN_MODE);
    TearDown();

    // A completion flag that never sets ends the read after ten polls.
    Start("  setting vpd-completes no\n");
    Pf();
    const u64 started = sim_->clock.Peek();
    EXPECT_EQ(_ZelPn40rReadVpdCapabilityData(Location(kPf), Model(kPf).vpd().capability(), 0, 1, bytes),
              ZEL_PCI_CAPABILITY_NOT_FOUND);
    EXPECT_GE(sim_->clock.Peek() - started, 10'000'000u);
}

// RSS on programs the key, the control word and a table naming queue i at
// entry i; off clears the control word.
TEST_F(Pn40rOpsTest, RssProgrammingThroughTheOffloadMode)
{
    Start();
    EXPECT_EQ(Adapter().OffloadCapabilities, 0u) << "set only by a transmit/receive opening";
    EXPECT_EQ(ZelInitializeOffloadCapabilities(Pf()), ZEL_SUCCESS);
    EXPECT_EQ(Adapter().OffloadCapabilities, PN40R_OFFLOAD_CAPABILITIES);
    ASSERT_EQ(ZelSetOffloadMode(Pf(), kRssMode), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kRssControlWord), 0x33u);
    EXPECT_EQ(Model(kPf).reg(0x38), 0x07000000u);
    EXPECT_EQ(Model(kPf).reg(0x3F), 0x07000000u);
    for (u32 i = 0; i < 10; i++) {
        u32 word = 0;
        memcpy(&word, &ZelRssRandomKey[4 * i], 4);
        EXPECT_EQ(Model(kPf).reg(kRssKeyWord + i), word) << i;
    }
    EXPECT_EQ(Model(kPf).reg(kRssKeyWord + 10), 0u);
    for (u32 entry : {0u, 77u, 127u})
        EXPECT_EQ(_ZelGetQueueFromRDTable(Pf(), entry), entry);
    EXPECT_EQ(_ZelGetQueueFromRDTable(Pf(), 128 + 5), 5u);
    u32 queues = 0, entries = 0;
    EXPECT_EQ(_ZelGetRssHwSpecs(Pf(), &queues, &entries), ZEL_SUCCESS);
    EXPECT_EQ(queues, 128u);
    EXPECT_EQ(entries, 128u);
    ASSERT_EQ(ZelSetOffloadMode(Pf(), 0), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kRssControlWord), 0u);
}

// Clearing offload bits needs no programming and succeeds, so the core keeps
// the rest of the mode; an error would make it zero the whole mode.
TEST_F(Pn40rOpsTest, ClearingOffloadBitsKeepsTheRest)
{
    Start();
    ZelInitializeOffloadCapabilities(Pf());
    ASSERT_EQ(ZelSetOffloadMode(Pf(), kTsoMode | 0x1 | 0x4), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetOffloadMode(Pf(), kTsoMode | 0x4), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetOffloadMode(Pf()), kTsoMode | 0x4);
    EXPECT_EQ(ZelSetOffloadMode(Pf(), kTsoMode | 0x4 | 0x80), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetOffloadMode(Pf()), kTsoMode | 0x4 | 0x80);
}

struct Context {
    u8 flags;
    u16 headers[3];
    u32 segment;
};

void PutContext(ADAPTER_STRUCTURE &adapter, const Context &c)
{
    u8 *p = adapter.PacketContext;
    memset(p, 0, 36);
    p[0] = c.flags;
    memcpy(p + 2, &c.headers[0], 2);
    memcpy(p + 4, &c.headers[1], 2);
    memcpy(p + 8, &c.headers[2], 2);
    memcpy(p + 20, &c.segment, 4);
}

TEST_F(Pn40rOpsTest, OffloadFieldsOfATransmitDescriptor)
{
    Start();
    struct Case {
        u32 mode;
        Context context;
        STATUS_CODE status;
        u8 flags, header;
        u16 segment;
    } cases[] = {
        {kTsoMode, {0x10, {14, 20, 20}, 1448}, ZEL_SUCCESS, 0x0C | 0x01, 54, 1448},
        {kTsoMode, {0x10, {14, 20, 20}, 64}, ZEL_INVALID_PARAMETER, 0x01, 0, 0},
        {kTsoMode, {0x10, {100, 40, 40}, 1448}, ZEL_INVALID_PARAMETER, 0x01, 0, 0},
        {kTsoMode | 0x4, {0x20, {14, 20, 20}, 1448}, ZEL_INVALID_PARAMETER, 0x01, 0, 0},
        {0x4, {0x10, {}, 0}, ZEL_SUCCESS, 0x05, 0, 0},
        {0x8, {0x20, {}, 0}, ZEL_SUCCESS, 0x05, 0, 0},
        {0x1, {0x02, {}, 0}, ZEL_SUCCESS, 0x05, 0, 0},
        {0x1, {0x10, {}, 0}, ZEL_INVALID_PARAMETER, 0x01, 0, 0},
        {kRssMode, {0x10, {}, 0}, ZEL_SUCCESS, 0x01, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " " << (int)c.context.flags << " " << c.context.segment);
        Adapter().OffloadMode = c.mode;
        PutContext(Adapter(), c.context);
        u8 descriptor[16] = {};
        descriptor[15] = 0x01;
        EXPECT_EQ(_ZelPn40rSetupHwOffloadInDesc(Pf(), 0, descriptor), c.status);
        EXPECT_EQ(descriptor[15], c.flags);
        EXPECT_EQ(descriptor[14], c.header);
        EXPECT_EQ((u16)(descriptor[12] | descriptor[13] << 8), c.segment);
    }
    EXPECT_EQ(_ZelPn40rSetupHwOffloadInDesc(Pf(), 0, nullptr), ZEL_INVALID_PARAMETER);
}

// The stored context's changed byte is set when a new context differs in
// more than the protocol word, the u16 at 24 and the changed byte itself.
TEST_F(Pn40rOpsTest, PacketContextChangedFlag)
{
    Start();
    u8 context[36] = {};
    context[4] = 20;
    ASSERT_EQ(ZelUpdatePacketContextInfo(Pf(), context), ZEL_SUCCESS);
    EXPECT_EQ(Adapter().PacketContext[29], 1) << "differs from the zeroed context";
    struct Case {
        u32 at;
        u8 value;
        u8 changed;
    } cases[] = {{0, 0x11, 0}, {1, 0x22, 0}, {24, 3, 0}, {25, 4, 0}, {29, 0, 0}, {4, 21, 1}, {34, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        memcpy(context, Adapter().PacketContext, sizeof(context));
        context[29] = 0;
        ASSERT_EQ(ZelUpdatePacketContextInfo(Pf(), context), ZEL_SUCCESS);
        context[c.at] = c.value;
        ASSERT_EQ(ZelUpdatePacketContextInfo(Pf(), context), ZEL_SUCCESS);
        EXPECT_EQ(Adapter().PacketContext[29], c.changed);
    }
}

TEST_F(Pn40rOpsTest, VlanFilterLeavesTwoRangesOff)
{
    Start();
    EXPECT_EQ(ZelSetupVlanFiltering(Pf(), 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Model(kPf).reg(kVlanBits), 0u) << "turning filtering off is refused and changes nothing";
    ASSERT_EQ(ZelSetupVlanFiltering(Pf(), 1), ZEL_SUCCESS);
    struct Case {
        u32 vlan;
        u8 on;
    } cases[] = {{0, 1}, {31, 1}, {32, 0}, {63, 0}, {64, 1}, {100, 1}, {4063, 1}, {4064, 0}, {4095, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ZelIsVlanIdEnabled(Pf(), c.vlan), c.on) << c.vlan;
}

TEST_F(Pn40rOpsTest, StatisticsBlock)
{
    Start();
    std::vector<u8> buffer(PN40R_STATISTICS_BYTES + 1, 0xEE);
    EXPECT_EQ(ZelGetAdapterStatistics(Pf(), buffer.data(), PN40R_STATISTICS_BYTES - 1), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(buffer[0], 0xEE);
    Family(kPf).stats.global[0].count = 41;
    ASSERT_EQ(ZelGetAdapterStatistics(Pf(), buffer.data(), PN40R_STATISTICS_BYTES), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(buffer.data(), &Family(kPf).stats, PN40R_STATISTICS_BYTES), 0);
    EXPECT_EQ(buffer[PN40R_STATISTICS_BYTES], 0xEE);
    ASSERT_EQ(ZelClearAdapterStatistics(Pf()), ZEL_SUCCESS);
    EXPECT_EQ(Family(kPf).stats.global[0].count, 0u);
    // The clear keeps the counters bound: what queue 0 sends after it
    // counts at the next read (a zeroed binding took it for a new base).
    Model(kPf).SetReg(0x8009, Model(kPf).reg(0x8009) + 10);
    ASSERT_EQ(ZelGetAdapterStatistics(Pf(), buffer.data(), PN40R_STATISTICS_BYTES), ZEL_SUCCESS);
    EXPECT_EQ(Family(kPf).stats.queues[0].tx_packets.count, 10u);
}

TEST_F(Pn40rOpsTest, FixedAnswers)
{
    Start();
    const ADAPTER_HANDLE h = Pf();
    u32 id = 0;
    const std::string log = CaptureDebug(ZEL_DEBUG_SDK_TRACE, [&] {
        EXPECT_EQ(ZelResetPhy(h), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(ZelGetPhyId(h, &id), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(ZelSetInterrupts(h, 1), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(ZelSetPromiscuousMode(h, 1), ZEL_SUCCESS);
    });
    for (const char *name : {"_ZelPn40rResetPhy", "_ZelPn40rGetPhyId", "_ZelPn40rSetInterrupts",
                             "_ZelPn40rSetPromiscuousMode"})
        EXPECT_NE(log.find(std::string("Entering =EMPTY= ") + name), std::string::npos) << name;
    EXPECT_EQ(ZelHasLinkChanged(h), 0);
    EXPECT_EQ(ZelGetMediaType(h), 0u);
    EXPECT_EQ(ZelGetMsixMemorySize(h), PN40R_MSIX_WINDOW_BYTES);
    EXPECT_EQ(ZelGetAdapterMsiXInterruptMask(h), 0xFFFFFFFFu);
    EXPECT_EQ(ZelGetAdapterFamily(h), PN40R_ADAPTER_FAMILY);
    EXPECT_EQ(_ZelPn40rIsRscCapable(h), 0);
}

} // namespace
} // namespace zkt::test
