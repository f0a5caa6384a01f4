// The IEEE test modes of a 40 GbE port on the simulated 40-gigabit function:
// forcing each link mode (the link-control register and the TESK lane
// words), the TESK pattern generator, copper PHY test modes with the PHY
// handed between the library and the firmware, and the stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorv_ieee.h"
#include "dorv_ieee_ulvo.h"
#include "ulvo_port_support.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"

namespace {

using zkt::sim::BrenmoorHssModel;
using zkt::sim::TeskSpace;

constexpr u32 kPortLinkControl = 0x8C260; // function 0
constexpr u16 kDebugRead = 0xFF03;
constexpr u32 kLodricCopperId = 0x03A2B500, kQuillonId = 0x01410DD0;

class IeeeUlvoTest : public zkt::test::UlvoPortFixture {
protected:
    _ADAPTER_NODE *Open(const std::string &settings = "")
    {
        _ADAPTER_NODE *node = OpenPort(kPlainDevice, settings);
        ClearLogs();
        return node;
    }
    // The port's PHY then reports the identifier given (the copper PHY's
    // vendor decides the register sequences).
    static void ReportPhyId(_ADAPTER_NODE *node, u32 id)
    {
        Reported() = id;
        STATUS_CODE (*answer)(ADAPTER_HANDLE, u32 *) = [](ADAPTER_HANDLE, u32 *out) -> STATUS_CODE {
            *out = Reported();
            return ZEL_SUCCESS;
        };
        zkt::test::FunctionsOf(node)->Slot[ZEL_SLOT_GetPhyId] = reinterpret_cast<ZEL_SLOT_FUNCTION>(answer);
    }
    static u32 &Reported()
    {
        static u32 id = 0;
        return id;
    }
    static BrenmoorHssModel &Tesk() { return Model().windows().serdes(); }
    static void ClearLogs()
    {
        zkt::test::ClearUlvoCommandLogs(Model());
        Tesk().ClearLog();
    }
    static std::vector<zkt::sim::QueueDescriptor> Commands(u16 opcode) { return zkt::test::UlvoCommands(Model(), opcode); }
    static size_t CommandCount()
    {
        size_t count = 0;
        for (int q = 0; q < zkt::sim::BrenmoorFirmware::kQueueCount; q++)
            count += Model().queue(q).log().size();
        return count;
    }
    static std::vector<u8> DebugModes() { return zkt::test::UlvoPhyDebugModes(Model()); }
    // The whole-register values written to one TESK register, in order.
    static std::vector<u32> TeskWrites(u32 offset)
    {
        std::vector<u32> values;
        for (const TeskSpace::Write &w : Tesk().writes())
            if (w.device == BrenmoorHssModel::kSerdes && w.offset == offset)
                values.push_back(w.after);
        return values;
    }
    static u32 LinkControl() { return Tesk().Peek(BrenmoorHssModel::kMac, kPortLinkControl); }
};

TEST_F(IeeeUlvoTest, ForcedLinkModesWriteTheirRegisterAndLaneWords)
{
    // From a link-control register of all ones: bit 13 clear, bit 22 the
    // only one of 23:16, bits 28:27 kept and 31:30 set, then the mode's bits.
    const struct {
        u32 mode;
        const char *name;
        u32 control;
        u32 lane;
        bool resets;
    } rows[] = {
        {LINK_MODE_KR_10G, "KR", 0xDC44DCF3, 0x0484, true},
        {LINK_MODE_SFI_10G, "SFI 10G", 0xD840DCFB, 0x2484, true},
        {LINK_MODE_XFI_10G, "XFI", 0xD840DCF7, 0x1484, false},
        {LINK_MODE_XAUI_10G_NO_AN, "XAUI", 0xD840DBCF, 0x0248, false},
        {LINK_MODE_KX4_10G_NO_AN, "KX4", 0xDA42DBDF, 0x4248, false},
        {LINK_MODE_CX4_10G_NO_AN, "CX4", 0xD840DBEF, 0x8248, false},
        {LINK_MODE_KX_1G, "KX", 0xD941CAFF, 0x40020, false},
        {LINK_MODE_SFI_1G, "SFI 1G", 0xD840DABF, 0x0020, false},
        {LINK_MODE_XLPPI, "XLPPI", 0xD840DDFD, 0x10D90, true},
        {LINK_MODE_XLAUI, "XLAUI", 0xD840DDFC, 0x0D90, true},
        {LINK_MODE_CR4_40G, "CR4", 0xD850DDFF, 0x20B50, false},
        {LINK_MODE_KR4_40G, "KR4", 0xD848DDFE, 0x20910, false},
    };
    _ADAPTER_NODE *node = Open();
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Tesk().Poke(BrenmoorHssModel::kMac, kPortLinkControl, 0xFFFFFFFF);
        Tesk().Poke(BrenmoorHssModel::kSerdes, 0xC004, 0xFF);
        Tesk().Poke(BrenmoorHssModel::kSerdes, 0xC00C, 0xFF);
        for (u32 lane = 0; lane < 8; lane++)
            Tesk().Poke(BrenmoorHssModel::kSerdes, lane * 0x1000 + 0xA04, 0x10);
        ClearLogs();
        EXPECT_EQ(_IeeeUlvoForceLinkMode(handle, _ZelMakeLinkMode(row.mode, row.name), 0), ZEL_SUCCESS);
        EXPECT_EQ(LinkControl(), row.control);
        for (u32 lane = 0; lane < 8; lane++) {
            EXPECT_EQ(TeskWrites(lane * 0x1000 + 0x814), std::vector<u32>{row.lane}) << lane;
            EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, lane * 0x1000 + 0xA04), 0x11u) << lane;
        }
        EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0xC004), row.resets ? 0xF0u : 0xFFu);
        EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0xC00C), row.resets ? 0xF0u : 0xFFu);
        EXPECT_EQ(DebugModes(), std::vector<u8>{0x30}) << "the PHY is taken from the firmware";
    }
}

TEST_F(IeeeUlvoTest, UnknownAndUnsupportedModes)
{
    _ADAPTER_NODE *node = Open();
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    Tesk().Poke(BrenmoorHssModel::kMac, kPortLinkControl, 0x12345678);
    ClearLogs();
    EXPECT_EQ(_IeeeUlvoForceLinkMode(handle, ZEL_LINK_MODE(UNKNOWN), 0), ZEL_SUCCESS);
    EXPECT_EQ(CommandCount(), 0u) << "no admin command for Unknown";
    EXPECT_EQ(_IeeeUlvoForceLinkMode(handle, ZEL_LINK_MODE(BX_1G), 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(LinkControl(), 0x12345678u);
    EXPECT_TRUE(Tesk().writes().empty());
    // Nothing was forced, so the firmware gets its PHY back.
    EXPECT_EQ(DebugModes(), (std::vector<u8>{0x30, 0x00}));
}

TEST_F(IeeeUlvoTest, LinkModeThatCannotBeForcedFailsTheSetUp)
{
    // A pattern is only worth sending in the link mode asked for: when that
    // mode cannot be forced the set-up answers the failure and loads no
    // pattern, instead of running it in the mode the port happens to be in
    // and answering success.
    _ADAPTER_NODE *node = Open();
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    Tesk().Poke(BrenmoorHssModel::kMac, kPortLinkControl, 0x12345678);
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.LinkMode = ZEL_LINK_MODE(BX_1G); // no register word for it
    EXPECT_EQ(IeeeSetupTest(node, 56, &settings), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(LinkControl(), 0x12345678u);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x980C), 0u) << "no pattern loaded";
    // A link-control register that cannot be read is not written back from
    // a made-up zero: the force answers the failed read and gives the PHY
    // back to the firmware.
    ClearLogs();
    Model().firmware().SetReturnCode(kDebugRead, 5);
    EXPECT_NE(_IeeeUlvoForceLinkMode(handle, _ZelMakeLinkMode(LINK_MODE_XLAUI, "XLAUI"), 0), ZEL_SUCCESS);
    EXPECT_EQ(LinkControl(), 0x12345678u);
    EXPECT_TRUE(Tesk().writes().empty());
    EXPECT_EQ(DebugModes(), (std::vector<u8>{0x30, 0x00}));
}

TEST_F(IeeeUlvoTest, TeskFieldAccess)
{
    _ADAPTER_NODE *node = Open();
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    Tesk().Poke(BrenmoorHssModel::kSerdes, 0x9838, 0xFFFF00FF);
    // A whole register is written without reading it first.
    EXPECT_EQ(_IeeeUlvoWriteTesk(handle, 0x9810, 31, 0, 0xCAFEF00D), ZEL_SUCCESS);
    EXPECT_TRUE(Commands(kDebugRead).empty());
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x9810), 0xCAFEF00Du);
    // A field keeps the rest of the register.
    EXPECT_EQ(_IeeeUlvoWriteTesk(handle, 0x9838, 15, 8, 0x5A), ZEL_SUCCESS);
    EXPECT_FALSE(Commands(kDebugRead).empty());
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x9838), 0xFFFF5AFFu);
    u32 value = 0;
    EXPECT_EQ(_IeeeUlvoReadTesk(handle, 0x9838, 11, 4, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xAFu);
    // A field whose register cannot be read is not written over a made-up
    // rest of zeros: the write answers the failed read.
    Model().firmware().SetReturnCode(kDebugRead, 5);
    EXPECT_NE(_IeeeUlvoWriteTesk(handle, 0x9838, 15, 8, 0x11), ZEL_SUCCESS);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x9838), 0xFFFF5AFFu);
}

TEST_F(IeeeUlvoTest, TeskReadWithoutAddressReadBackTriesTenTimes)
{
    _ADAPTER_NODE *node = Open("tesk-read-back 0\n");
    Tesk().Poke(BrenmoorHssModel::kSerdes, 0x9808, 0xABCD);
    u32 value = 0;
    EXPECT_EQ(_IeeeUlvoReadTesk(node->AdapterHandle, 0x9808, 15, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xABCDu) << "the last reading is used";
    EXPECT_EQ(Commands(kDebugRead).size(), 20u);
}

TEST_F(IeeeUlvoTest, FixedPatternsLoadTheGenerator)
{
    const struct {
        u32 setting;
        s32 count;
        u32 words;      // the count in bits 15:12 of 0x989C (0: not written)
        u32 firstWord;
        u32 sixthWord;
    } rows[] = {
        {55, 0, 5, 0x07C1F07C, 0},          {56, 0, 2, 0xAAAAAAAA, 0},
        {66, 0, 5, 0x3F333815, 0},          {73, 0, 8, 0xFFFFFFFF, 0},
        {68, 9, 6, 0x11111111, 0x66666666}, {68, 3, 3, 0x11111111, 0},
        {68, 0, 0, 0, 0},                   {69, 0, 0, 0, 0},
        {71, 0, 0, 0, 0},
    };
    _ADAPTER_NODE *node = Open();
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 link_mode = ZelGetLinkMode(handle);
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.setting) + " count " + std::to_string(row.count));
        IEEE_ADAPTER_SETTINGS settings = {};
        settings.LinkMode = link_mode;
        settings.FifoPatternCount = row.count;
        for (u32 i = 0; i < 6; i++)
            settings.FifoPattern[i] = 0x11111111u * (i + 1);
        Tesk().Poke(BrenmoorHssModel::kSerdes, 0x9808, 0);
        ClearLogs();
        EXPECT_EQ(IeeeSetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        // The stop's clearing, then the set-up's count when it loads words.
        const std::vector<u32> counts = TeskWrites(0x989C);
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.size(), row.words ? 2u : 1u);
        EXPECT_EQ(counts.back() >> 12 & 0xF, row.words);
        EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x980C), row.firstWord);
        EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x9820), row.sixthWord);
        EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x9808) & 0xFF, row.words ? 0xFFu : 0u) << "lanes";
        EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x98A0) & 1, row.words ? 1u : 0u);
    }
}

TEST_F(IeeeUlvoTest, PrbsAndFramePatterns)
{
    _ADAPTER_NODE *node = Open();
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.LinkMode = ZelGetLinkMode(handle);
    const struct {
        u32 setting, kind;
    } prbs[] = {{58, 7}, {59, 0}, {60, 1}, {61, 2}, {62, 3}, {63, 4}};
    for (const auto &row : prbs) {
        EXPECT_EQ(IeeeSetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        const u32 control = Tesk().Peek(BrenmoorHssModel::kSerdes, 0x9838);
        EXPECT_EQ(control & 0xFF, 2u << 5 | row.kind << 2 | 1) << row.setting;
    }
    // CJPAT and CRPAT: the port's pattern register (function 0: 0xC100).
    Tesk().Poke(BrenmoorHssModel::kSerdes, 0xC100, 0x01000000);
    EXPECT_EQ(IeeeSetupTest(node, 53, &settings), ZEL_SUCCESS);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0xC100), 0xE0000000u);
    EXPECT_EQ(IeeeSetupTest(node, 54, &settings), ZEL_SUCCESS);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0xC100), 0xC0000000u);
    EXPECT_EQ(IeeeSetupTest(node, 5, &settings), DORV_TEST_MODE_NOT_SUPPORTED);
}

TEST_F(IeeeUlvoTest, StopClearsTheGeneratorAndGivesThePhyBack)
{
    _ADAPTER_NODE *node = Open();
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.LinkMode = ZelGetLinkMode(node->AdapterHandle);
    ASSERT_EQ(IeeeSetupTest(node, 57, &settings), ZEL_SUCCESS);
    Tesk().Poke(BrenmoorHssModel::kSerdes, 0xC100, 0xFFFFFFFF);
    Tesk().Poke(BrenmoorHssModel::kSerdes, 0x3814, 0xFFFFFFFF);
    ClearLogs();
    EXPECT_EQ(IeeeStopTest(node), ZEL_SUCCESS);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x989C) & 0xF000, 0u);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x9808) & 0xFFFFFF, 0u);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x98A0) & 1, 0u);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0xC100), 0x1FFFFFFFu);
    EXPECT_EQ(Tesk().Peek(BrenmoorHssModel::kSerdes, 0x3814), 0xFFF80000u);
    EXPECT_EQ(DebugModes(), std::vector<u8>{0x00});
}

TEST_F(IeeeUlvoTest, CopperPhyTestModes)
{
    _ADAPTER_NODE *node = Open("ext-phy clause45\n");
    ReportPhyId(node, kLodricCopperId);
    auto &mdio = Model().mdio();
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.LinkMode = ZelGetLinkMode(node->AdapterHandle);
    mdio.Write(1, 0x0084, 0x0001);
    ClearLogs();
    EXPECT_EQ(IeeeSetupTest(node, 23, &settings), ZEL_SUCCESS);
    EXPECT_EQ(mdio.Read(1, 0x0084), 0x8401);
    // The stop takes the PHY and gives it back; the set-up gives it to the
    // firmware while it writes and takes it again at the end.
    EXPECT_EQ(DebugModes(), (std::vector<u8>{0x30, 0x00, 0x00, 0x30}));
    // 100 Mb/s and 1000BASE-T settings through MMD 29 register 0xC501.
    EXPECT_EQ(IeeeSetupTest(node, 12, &settings), ZEL_SUCCESS);
    EXPECT_EQ(mdio.Read(29, 0xC501) & 3, 2);
    EXPECT_EQ(IeeeSetupTest(node, 18, &settings), ZEL_SUCCESS);
    EXPECT_EQ(mdio.Read(29, 0xC501), 0x6000) << "the stop cleared bits 1:0 first";
    EXPECT_EQ(IeeeSetupTest(node, 9, &settings), DORV_TEST_MODE_NOT_SUPPORTED);
    ClearLogs();
    EXPECT_EQ(IeeeStopTest(node), ZEL_SUCCESS);
    EXPECT_EQ(mdio.Read(29, 0xC501), 0);
    EXPECT_EQ(mdio.Read(1, 0x0084), 0x0001);
    EXPECT_EQ(DebugModes().back(), 0x00) << "the stop gives the PHY back";
}

TEST_F(IeeeUlvoTest, QuillonGigabitTestMode)
{
    _ADAPTER_NODE *node = Open("ext-phy clause45\n");
    ReportPhyId(node, kQuillonId);
    auto &mdio = Model().mdio();
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.LinkMode = ZelGetLinkMode(node->AdapterHandle);
    // The module reaches the PHY's MII registers as device 1.
    mdio.Write(1, 9, 0x0300);
    EXPECT_EQ(IeeeSetupTest(node, 17, &settings), ZEL_SUCCESS);
    EXPECT_EQ(mdio.Read(1, 9), 0x4300);
    EXPECT_EQ(mdio.Read(1, 16) & 0x0400, 0x0400);
    EXPECT_EQ(mdio.Read(1, 0), 0x9140);
    EXPECT_EQ(IeeeStopTest(node), ZEL_SUCCESS);
    EXPECT_EQ(mdio.Read(1, 9), 0x0300);
    EXPECT_EQ(mdio.Read(1, 16) & 0x0400, 0);
}

// The copper and Quillon PHYs' test bits are set and cleared in their
// registers as read. A register read that failed (its admin command
// answered an error) had the bits written over 0 (or over the other
// register's value), the register's other bits wiped, and the set-up
// answered the write. Now nothing is written over it and the set-up answers
// the read's failure; a read of the stop that runs first leaves the register
// to the set-up. The copper stop reads once, the Quillon stop twice; the
// set-up's reads follow (the copper set-up's is the third PHY read).
TEST_F(IeeeUlvoTest, TestBitsWriteNothingOverARegisterThatCannotBeRead)
{
    constexpr u16 kGetPhyRegister = 0x0629;
    const struct {
        const char *name;
        u32 phy_id, setting, spared;
        u32 device, reg;
        u16 expected;
        bool fails;
    } rows[] = {
        {"copper stop's 100 Mb/s and 1000BASE-T bits", kLodricCopperId, 12, 0, 29, 0xC501, 0x0112, false},
        {"copper test-mode word", kLodricCopperId, 23, 2, 1, 0x0084, 0x0001, true},
        {"copper 100 Mb/s bits", kLodricCopperId, 12, 2, 29, 0xC501, 0x0110, true},
        {"copper 1000BASE-T bits", kLodricCopperId, 18, 2, 29, 0xC501, 0x0110, true},
        {"Quillon stop's register 9", kQuillonId, 17, 0, 1, 9, 0x4300, false},
        {"Quillon stop's register 16", kQuillonId, 17, 1, 1, 16, 0x0468, false},
        {"Quillon register 9", kQuillonId, 17, 2, 1, 9, 0x0300, true},
        {"Quillon register 16", kQuillonId, 17, 3, 1, 16, 0x0068, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = Open("ext-phy clause45\n");
        ReportPhyId(node, row.phy_id);
        auto &mdio = Model().mdio();
        IEEE_ADAPTER_SETTINGS settings = {};
        settings.LinkMode = ZelGetLinkMode(node->AdapterHandle);
        mdio.Write(1, 0x0084, 0x0001);
        mdio.Write(29, 0xC501, 0x0110);
        mdio.Write(1, 9, 0x0300); // the module reaches the Quillon's MII registers as device 1
        mdio.Write(1, 16, 0x0068);
        Model().injected_faults().AnswerCommand("admin", kGetPhyRegister, 5, 1, row.spared);
        const STATUS_CODE status = IeeeSetupTest(node, row.setting, &settings);
        EXPECT_EQ(status != ZEL_SUCCESS, row.fails) << std::hex << status;
        EXPECT_EQ(mdio.Read(row.device, row.reg), row.expected);
        TearDown();
    }
}

} // namespace
