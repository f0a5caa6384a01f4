// The manageability host interface against the simulated firmware peer:
// command blocks and their checksum (against a Python reference), DHCP
// information, the cookie behind transmit filtering, pass-through, firmware
// loading and the flex window.
#include <stdio.h>
#include <string.h>

#include "gbe_test_support.h"

namespace zkt::test {
namespace {

using Model = zkt::sim::GigabitModel;
using zkt::sim::Faults;

class ManageTest : public GbeTest {
protected:
    void SetUp() override
    {
        GbeTest::SetUp();
        SetUpSharedCode();
        ASSERT_TRUE(hw_.mac.mng_firmware_present);
    }
    u8 HostByte(u32 index) { return (u8)(regs().Peek(TAVO_HOST_IF + (index & ~3u)) >> (8 * (index & 3))); }
};

std::string Hex(const u8 *bytes, u32 length)
{
    std::string text;
    for (u32 i = 0; i < length; i++) {
        char part[4];
        snprintf(part, sizeof(part), "%02x", bytes[i]);
        text += part;
    }
    return text;
}

// The checksum rule: the byte that makes the 8-bit sum of all bytes zero;
// for each argument, that byte and whether the whole block sums to zero.
const char kChecksumReference[] = R"(
for block in sys.argv[2:]:
    data = bytes.fromhex(block)
    print((-sum(data)) & 0xFF, 1 if sum(data) & 0xFF == 0 else 0)
)";

TEST_F(ManageTest, ChecksumMatchesTheReference)
{
    const u8 blocks[][8] = {
        {0x01, 0x00, 0x00, 0x00}, {0x2F, 0x10, 0x20, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00}, {0x80, 0x80, 0x80, 0x80, 0x7F, 0x01, 0x02, 0x03},
    };
    const u32 lengths[] = {4, 4, 5, 8, 8};
    std::vector<std::string> arguments;
    for (u32 i = 0; i < std::size(blocks); i++)
        arguments.push_back(Hex(blocks[i], lengths[i]));
    const std::vector<std::string> lines = RunPython(kChecksumReference, arguments);
    ASSERT_EQ(lines.size(), std::size(blocks));
    for (u32 i = 0; i < std::size(blocks); i++) {
        const u32 expected = (u32)std::stoul(lines[i].substr(0, lines[i].find(' ')));
        EXPECT_EQ(tavo_calculate_checksum((u8 *)blocks[i], lengths[i]), expected) << i;
    }
    EXPECT_EQ(tavo_calculate_checksum(nullptr, 4), 0);
    EXPECT_EQ(tavo_calculate_checksum((u8 *)blocks[0], 0), 0);
}

TEST_F(ManageTest, CommandIsAnsweredByTheFirmware)
{
    u32 buffer[4] = {};
    u8 *bytes = (u8 *)buffer;
    bytes[0] = Model::kCommandReadVersion;
    bytes[3] = tavo_calculate_checksum(bytes, 4);
    const u64 start = Now();
    ASSERT_EQ(tavo_host_interface_command(&hw_, buffer, sizeof(buffer)), TAVO_OK);
    EXPECT_GE(Now() - start, 2000000u) << "the firmware takes its time";
    ASSERT_EQ(model().commands().size(), 1u);
    EXPECT_EQ(model().commands()[0].answer, Model::kCommandOk);
    EXPECT_EQ(bytes[2], Model::kCommandOk) << "the answer comes back in the buffer";
    EXPECT_EQ(buffer[1], Model::kFirmwareVersion);
    // The answer's own checksum, against the reference.
    const std::vector<std::string> lines = RunPython(kChecksumReference, {Hex(bytes, 4)});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "0 1");

    // A block with a wrong checksum is delivered; the firmware says so.
    bytes[0] = 0x2F;
    bytes[2] = 0;
    bytes[3] = 0x55;
    ASSERT_EQ(tavo_host_interface_command(&hw_, buffer, 4), TAVO_OK);
    EXPECT_EQ(bytes[2], Model::kCommandBadChecksum);
}

// A start the OS layer could not write reaches no firmware: the status-valid
// bit the previous command left must not pass it, nor the command read back
// stand in for the answer.
TEST_F(ManageTest, ACommandWhoseStartWasNotWrittenFails)
{
    u32 buffer[4] = {};
    u8 *bytes = (u8 *)buffer;
    bytes[0] = Model::kCommandReadVersion;
    bytes[3] = tavo_calculate_checksum(bytes, 4);
    ASSERT_EQ(tavo_host_interface_command(&hw_, buffer, sizeof(buffer)), TAVO_OK);
    memset(buffer, 0, sizeof(buffer));
    bytes[0] = Model::kCommandReadVersion;
    bytes[3] = tavo_calculate_checksum(bytes, 4);
    model().injected_faults().FailRegisters(0, TAVO_HICR, TAVO_HICR, Faults::Access::Write);
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer, sizeof(buffer)), TAVO_E_HOST_COMMAND);
    EXPECT_EQ(model().commands().size(), 1u) << "the firmware saw the first command only";
    ASSERT_EQ(tavo_host_interface_command(&hw_, buffer, sizeof(buffer)), TAVO_OK) << "the fault is spent";
    EXPECT_EQ(buffer[1], Model::kFirmwareVersion);
}

// Without a manageability subsystem (no management mode) or its firmware
// there is no host interface to talk to: the command is not sent, the
// buffer stays as it was, and the part is not failed for it (a port
// without management passes the firmware-interface test).
TEST_F(ManageTest, ACommandForAPartWithoutManagementIsNotSent)
{
    u32 buffer[2] = {0x00000001, 0x12345678};
    hw_.mac.mng_subsystem_valid = false;
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer, 8), TAVO_OK);
    hw_.mac.mng_subsystem_valid = true;
    hw_.mac.mng_firmware_present = false;
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer, 8), TAVO_OK);
    EXPECT_EQ(buffer[0], 0x00000001u);
    EXPECT_EQ(buffer[1], 0x12345678u);
    EXPECT_TRUE(model().commands().empty());
    EXPECT_EQ(regs().Peek(TAVO_HICR) & TAVO_HICR_C, 0u) << "nothing was rung";
}

TEST_F(ManageTest, CommandLengthsAndFirmwareFailures)
{
    std::vector<u32> buffer(TAVO_HI_MAX_BLOCK_BYTES / 4 + 1, 0);
    ((u8 *)buffer.data())[3] = 0;
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer.data(), 1792), TAVO_OK);
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer.data(), 1796), TAVO_E_HOST_COMMAND);
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer.data(), 0), TAVO_E_HOST_COMMAND);
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer.data(), 6), TAVO_E_HOST_COMMAND);
    EXPECT_EQ(tavo_host_interface_command(&hw_, nullptr, 8), TAVO_E_HOST_COMMAND);
    EXPECT_EQ(model().commands().size(), 1u);

    // Done without a valid status, or never done.
    model().SetFirmwareAnswer(Model::FirmwareAnswer::NoStatus);
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer.data(), 8), TAVO_E_HOST_COMMAND);
    model().SetFirmwareAnswer(Model::FirmwareAnswer::Silent);
    u64 start = Now();
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer.data(), 8), TAVO_E_HOST_COMMAND);
    EXPECT_GE(Now() - start, 500u * 1000000u);
    // The previous command still pends: the host interface cannot take another.
    start = Now();
    EXPECT_EQ(tavo_mng_enable_host_if(&hw_), TAVO_E_HOST_COMMAND);
    EXPECT_GE(Now() - start, 10u * 1000000u);

    // Without firmware the interface is off.
    model().SetFirmwarePresent(false);
    regs().Poke(TAVO_HICR, 0);
    EXPECT_EQ(tavo_host_interface_command(&hw_, buffer.data(), 8), TAVO_E_HOST_COMMAND);
    EXPECT_EQ(tavo_mng_enable_host_if(&hw_), TAVO_E_HOST_COMMAND);
}

TEST_F(ManageTest, DhcpInformationWithItsHeader)
{
    u8 payload[5] = {0xC0, 0xA8, 0x01, 0x2A, 0x99};
    ASSERT_EQ(tavo_mng_write_dhcp_info(&hw_, payload, sizeof(payload)), TAVO_OK);
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(HostByte(8 + i), payload[i]);
    for (u32 i = 13; i < 16; i++)
        EXPECT_EQ(HostByte(i), 0) << "the tail is padded with zero";
    EXPECT_EQ(HostByte(0), 0x40);
    EXPECT_EQ(HostByte(6), 5);
    u8 block[13];
    for (u32 i = 0; i < 13; i++)
        block[i] = HostByte(i);
    const std::vector<std::string> lines = RunPython(kChecksumReference, {Hex(block, 13)});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "1") << "header and data sum to zero";

    // The firmware takes it in its own time.
    ZelDelayMilliseconds(5);
    EXPECT_TRUE(model().dhcp_checksum_ok());
    EXPECT_EQ(model().dhcp_payload(), std::vector<u8>(payload, payload + 5));

    EXPECT_EQ(tavo_mng_host_if_write(&hw_, payload, 0, 8, block), TAVO_E_PARAM);
    EXPECT_EQ(tavo_mng_host_if_write(&hw_, payload, 5, 1780, block), TAVO_E_PARAM);
}

TEST_F(ManageTest, UnalignedWritesKeepTheBytesAroundThem)
{
    regs().Poke(TAVO_HOST_IF + 8, 0xDDCCBBAA);
    regs().Poke(TAVO_HOST_IF + 12, 0x44332211);
    u8 data[2] = {0x01, 0x02};
    u8 sum = 0x10;
    ASSERT_EQ(tavo_mng_host_if_write(&hw_, data, 2, 9, &sum), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_HOST_IF + 8), 0xDD0201AAu) << "only the given bytes change";
    EXPECT_EQ(regs().Peek(TAVO_HOST_IF + 12), 0x44332211u);
    EXPECT_EQ(sum, 0x13);
    u8 six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(tavo_mng_host_if_write(&hw_, six, 6, 10, &sum), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_HOST_IF + 8), 0x020101AAu);
    EXPECT_EQ(regs().Peek(TAVO_HOST_IF + 12), 0x06050403u);
}

TEST_F(ManageTest, TransmitFilteringFollowsTheCookie)
{
    model().SetFirmwareMode(TAVO_FWSM_MODE_IAMT);
    EXPECT_TRUE(tavo_enable_tx_pkt_filtering(&hw_)) << "the firmware parses transmit packets";
    EXPECT_EQ(hw_.manageability_cookie.signature, TAVO_MNG_DHCP_COOKIE_SIGNATURE);
    model().SetCookieStatus(0);
    EXPECT_FALSE(tavo_enable_tx_pkt_filtering(&hw_));
    EXPECT_FALSE(hw_.mac.tx_pkt_filtering);
    model().SetCookieSignature(0x12345678); // valid checksum, wrong signature
    EXPECT_TRUE(tavo_enable_tx_pkt_filtering(&hw_));
    model().SetCookieSignature(TAVO_MNG_DHCP_COOKIE_SIGNATURE);
    regs().Poke(TAVO_HOST_IF + 0x6FC, regs().Peek(TAVO_HOST_IF + 0x6FC) ^ 0x01000000); // checksum byte off
    EXPECT_TRUE(tavo_enable_tx_pkt_filtering(&hw_)) << "a broken cookie: assume filtering";
    model().SetFirmwareMode(TAVO_FWSM_MODE_PASS_THRU);
    EXPECT_FALSE(tavo_enable_tx_pkt_filtering(&hw_)) << "not in full manageability mode";
}

TEST_F(ManageTest, PassThroughDecision)
{
    regs().Poke(TAVO_MANC, TAVO_MANC_RCV_TCO_EN);
    EXPECT_TRUE(tavo_enable_mng_pass_thru(&hw_)) << "firmware mode 2, clock running";
    regs().Poke(TAVO_FWSTS, TAVO_FWSTS_MNG_CLOCK_GATED);
    EXPECT_FALSE(tavo_enable_mng_pass_thru(&hw_));
    regs().Poke(TAVO_FWSTS, 0);
    regs().Poke(TAVO_MANC, 0);
    EXPECT_FALSE(tavo_enable_mng_pass_thru(&hw_)) << "receive TCO off";

    // Parts without the firmware mode register decide by the SMBus bits.
    hw_.mac.fw_status_present = false;
    regs().Poke(TAVO_MANC, TAVO_MANC_RCV_TCO_EN | TAVO_MANC_SMBUS_EN);
    EXPECT_TRUE(tavo_enable_mng_pass_thru(&hw_));
    regs().Poke(TAVO_MANC, TAVO_MANC_RCV_TCO_EN | TAVO_MANC_SMBUS_EN | TAVO_MANC_ASF_EN);
    EXPECT_FALSE(tavo_enable_mng_pass_thru(&hw_));
    // The ZV14 reads its NVM.
    hw_.mac.type = tavo_zv14;
    model().eeprom().SetWord(0x0F, 0x4000);
    EXPECT_TRUE(tavo_enable_mng_pass_thru(&hw_));
    model().eeprom().SetWord(0x0F, 0x6000);
    EXPECT_FALSE(tavo_enable_mng_pass_thru(&hw_));
    hw_.mac.mng_firmware_present = false;
    EXPECT_FALSE(tavo_enable_mng_pass_thru(&hw_));
}

TEST_F(ManageTest, FirmwareLoadInPages)
{
    std::vector<u32> image(257);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = 0xF0000000u + i;
    EXPECT_EQ(tavo_load_firmware(&hw_, image.data(), 1028), TAVO_E_CONFIG) << "not on this MAC type";
    hw_.mac.type = tavo_jq40;
    EXPECT_EQ(tavo_load_firmware(&hw_, image.data(), 1028), TAVO_E_CONFIG) << "memory base not enabled";
    model().SetFirmwareLoadable(true);
    EXPECT_EQ(tavo_load_firmware(&hw_, image.data(), 1026), TAVO_E_INVALID_ARGUMENT);
    EXPECT_EQ(tavo_load_firmware(&hw_, image.data(), 65540), TAVO_E_INVALID_ARGUMENT);
    ASSERT_EQ(tavo_load_firmware(&hw_, image.data(), 1028), TAVO_OK);
    EXPECT_EQ(model().page_selects(), (std::vector<u32>{0x10000, 0x10400}));
    EXPECT_EQ(model().loaded_firmware(), image);
    EXPECT_TRUE(model().firmware_started());
}

// A firmware load that stalls before the image is copied answers a host-command
// failure (the module turns it into its firmware-command error) and copies
// nothing: the reset request lost on its way (the firmware never enters reset,
// 1000 polls), or the firmware never ready to take an image (500 polls).
TEST_F(ManageTest, FirmwareLoadThatStallsCopiesNothing)
{
    struct Case {
        const char *what;
        u64 reg;
        Faults::Access access;
        u32 count, skip;
        u64 wait_ms;
    };
    const Case cases[] = {
        {"reset request lost", TAVO_HICR, Faults::Access::Write, 1, 1, 1000},
        {"firmware never ready", TAVO_FWSM, Faults::Access::Read, Faults::kEvery, 0, 500},
    };
    std::vector<u32> image(4, 0xA5A5A5A5u);
    hw_.mac.type = tavo_jq40;
    model().SetFirmwareLoadable(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model().injected_faults().FailRegisters(0, c.reg, c.reg, c.access, c.count, c.skip);
        const u64 start = Now();
        EXPECT_EQ(tavo_load_firmware(&hw_, image.data(), 16), TAVO_E_HOST_COMMAND);
        EXPECT_GE(Now() - start, c.wait_ms * 1000000u);
        EXPECT_TRUE(model().page_selects().empty()) << "no image page selected";
        EXPECT_FALSE(model().firmware_started());
        model().injected_faults().Clear();
    }
}

// The image's start is the command bit set over the interface control as
// read: one that cannot be read then is not written as the bit over 0 (the
// interface and its memory base turned off under the new image), and the
// load answers a host-command failure.
TEST_F(ManageTest, FirmwareLoadStartsNoImageOverAnUnreadableInterfaceControl)
{
    std::vector<u32> image(4, 0xA5A5A5A5u);
    hw_.mac.type = tavo_jq40;
    model().SetFirmwareLoadable(true);
    // The first read (the enable checks) is made; the later ones fail.
    model().injected_faults().FailRegisters(0, TAVO_HICR, TAVO_HICR, Faults::Access::Read, Faults::kEvery, 1);
    EXPECT_EQ(tavo_load_firmware(&hw_, image.data(), 16), TAVO_E_HOST_COMMAND);
    model().injected_faults().Clear();
    const u32 hicr = regs().Peek(TAVO_HICR);
    EXPECT_EQ(hicr & (TAVO_HICR_EN | TAVO_HICR_MEMORY_BASE_EN), TAVO_HICR_EN | TAVO_HICR_MEMORY_BASE_EN);
    EXPECT_FALSE(model().firmware_started());
}

TEST_F(ManageTest, FlexWindow)
{
    regs().Poke(TAVO_MANC, TAVO_MANC_SMBUS_EN);
    u8 data[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(tavo_flex_write(&hw_, 0x20, data, 4), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_HOST_IF + 0x20), 0x44332211u);
    u8 back[4] = {};
    ASSERT_EQ(tavo_flex_read(&hw_, 0x21, back, 3), TAVO_OK);
    EXPECT_EQ(back[0], 0x22);
    EXPECT_EQ(back[2], 0x44);

    std::vector<u8> whole(2048);
    EXPECT_EQ(tavo_flex_read(&hw_, 0, whole.data(), 2048), TAVO_OK);
    EXPECT_EQ(tavo_flex_read(&hw_, 1, whole.data(), 2048), TAVO_E_PARAM);
    EXPECT_EQ(tavo_flex_write(&hw_, 0, whole.data(), 0), TAVO_E_PARAM);
    EXPECT_EQ(tavo_flex_read(&hw_, 0xFFFFFFFF, whole.data(), 2), TAVO_E_PARAM);

    model().SetFlexBusy(true);
    EXPECT_EQ(tavo_flex_write(&hw_, 0, data, 1), TAVO_E_HOST_COMMAND);
    model().SetFlexBusy(false);
    regs().Poke(TAVO_MANC, 0);
    EXPECT_EQ(tavo_flex_read(&hw_, 0, back, 1), TAVO_E_HOST_COMMAND) << "SMBus off";
    hw_.mac.mng_firmware_present = false;
    EXPECT_EQ(tavo_flex_write(&hw_, 0, data, 1), TAVO_E_MAC_INIT);
    EXPECT_EQ(tavo_flex_read(&hw_, 0, back, 1), TAVO_E_HOST_COMMAND);
}

} // namespace
} // namespace zkt::test
