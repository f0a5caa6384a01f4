// Further commands and routines of the 100-gigabit shared code on the
// simulated device: the descriptors the commands send and what they bring
// back, the clock and firmware-mode registers, the PTP capability dumps, the
// package compatibility check, the strict-mode rule of the PHY configuration
// copy, the named scheduler commands and the default PHY types by speed.
#include <cstring>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module7/ozuk_aq_extra.h"
#include "zel/adapters/module7/ozuk_ddp_update.h"
#include "zel/adapters/module7/ozuk_flow.h"
#include "zel/adapters/module7/ozuk_link.h"
#include "zel/adapters/module7/ozuk_sched.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::QueueDescriptor;

// Fixture with function 0 of the simulated device open. Tests script the firmware with Answer,
// call the routine through hw(), then read back what was sent with SentTo.
class OzukSharedExtra : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
        // Opening the function sends commands of its own. They are dropped here so that a count
        // such as SentTo(0, opcode).size() covers the test's commands alone.
        Model(0).firmware().ClearCommands();
    }
    hw_100g *hw() { return &block().Hw; }
    zkt::sim::OzukFirmware &firmware() { return Model(0).firmware(); }
    // Answers every command of the opcode with fn (which fills the answer).
    void Answer(u16 opcode, std::function<void(QueueDescriptor &, std::vector<u8> &)> fn)
    {
        // The handler is kept in the firmware model and runs after Answer has returned, so it
        // holds fn by value. A second Answer for the same opcode replaces the first.
        firmware().extra_commands[opcode] = [fn](zkt::sim::OzukFirmware::Channel, QueueDescriptor &desc,
                                                 std::vector<u8> &buffer) {
            // Both arguments are references into the model: what fn writes to the descriptor and
            // the buffer is the answer the caller sees, and the 0 returned after it is the success
            // code.
            fn(desc, buffer);
            return (u8)0;
        };
    }
};

TEST_F(OzukSharedExtra, CommandsSendTheirParametersAndReadTheirAnswers)
{
    // An empty handler is enough here: the command brings nothing back, and the test checks only
    // that it succeeds and is sent once.
    Answer(0x02A4, [](QueueDescriptor &, std::vector<u8> &) {});
    EXPECT_EQ(ozuk_clear_pf_cfg(hw()), OZUK_SUCCESS);
    ASSERT_EQ(SentTo(0, 0x02A4).size(), 1u);

    // Internal data: cluster, table and start index go out; the length, the
    // next table and the next index come back.
    Answer(0xFF08, [](QueueDescriptor &desc, std::vector<u8> &buffer) {
        // Filled to its present size, so the answer stays as long as the buffer the caller gave.
        buffer.assign(buffer.size(), 0x5C);
        zkt::sim::DescPut16(desc, 4, 12);
        zkt::sim::DescPut16(desc, 18, 0x0203);
        desc[20] = 0x44, desc[21] = 0x33, desc[22] = 0x22, desc[23] = 0x11;
    });
    u8 data[64] = {};
    u16 length = 0, next_table = 0;
    u32 next_index = 0;
    ASSERT_EQ(ozuk_aq_get_internal_data(hw(), 7, 0x0102, 0xA0B0C0D0u, data, sizeof(data), &length, &next_table,
                                        &next_index, nullptr),
              OZUK_SUCCESS);
    // The answer writes other values at offsets 18 to 23, 0x0203 over 0x0102 for one. The checks
    // below therefore rely on the record holding the descriptor as it was sent, not as it was
    // answered.
    const QueueDescriptor sent = SentTo(0, 0xFF08).at(0);
    EXPECT_EQ(sent[16], 7);
    EXPECT_EQ(DescGet16(sent, 18), 0x0102u);
    EXPECT_EQ(zkt::sim::DescGet32(sent, 20), 0xA0B0C0D0u);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(next_table, 0x0203u);
    EXPECT_EQ(next_index, 0x11223344u);
    EXPECT_EQ(data[0], 0x5C);
    // A size without a buffer is refused, and so is a buffer of size 0 in the next call.
    EXPECT_EQ(ozuk_aq_get_internal_data(hw(), 0, 0, 0, nullptr, 8, nullptr, nullptr, nullptr, nullptr),
              OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_get_internal_data(hw(), 0, 0, 0, data, 0, nullptr, nullptr, nullptr, nullptr), OZUK_ERR_PARAM);

    // Manageability error codes: the flag in bit 0, the two halves back.
    Answer(0xFF12, [](QueueDescriptor &desc, std::vector<u8> &) {
        // Each byte holds its own offset, 0x10 to 0x1F, so a swapped half or a wrong byte order
        // shows at once. Bytes 16 to 23 read as little-endian give 0x1716151413121110, and bytes
        // 24 to 31 give the second half.
        for (int i = 0; i < 16; i++)
            desc[16 + i] = (u8)(0x10 + i);
    });
    u64 first = 0, second = 0;
    ASSERT_EQ(ozuk_aq_get_mgblty_error_code_resp(hw(), true, &first, &second), OZUK_SUCCESS);
    EXPECT_EQ(SentTo(0, 0xFF12).at(0)[16], 1);
    EXPECT_EQ(first, 0x1716151413121110ull);
    EXPECT_EQ(second, 0x1F1E1D1C1B1A1918ull);
    EXPECT_EQ(ozuk_aq_get_mgblty_error_code_resp(hw(), false, nullptr, &second), OZUK_ERR_PARAM);
    // A refused command is the answer.
    Model(0).injected_faults().AnswerCommand("firmware", 0xFF12, 0x05);
    // The handler set above is still in place; the injected return code 5 takes precedence over
    // it.
    EXPECT_NE(ozuk_aq_get_mgblty_error_code_resp(hw(), false, &first, &second), OZUK_SUCCESS);
}

TEST_F(OzukSharedExtra, ClockAndFirmwareModeRegisters)
{
    // The first three values differ only in bits 4 and 5. 0x3F sets both of these and the four
    // bits below them, so a decoder that compares the whole register with 0x30 fails on the last
    // entry.
    const struct {
        u32 select;
        u32 hz;
    } clocks[] = {{0x00, 367647059u}, {0x10, 416666667u}, {0x20, 446428571u}, {0x3F, 390625000u}};
    for (const auto &c : clocks) {
        Model(0).registers().Poke(0xB826C, c.select);
        // The frequency is returned and also stored in the hardware structure; both must agree for
        // each selection.
        EXPECT_EQ(ozuk_sched_get_psm_clk_freq(hw()), c.hz) << c.select;
        EXPECT_EQ(hw()->psm_clk_freq, c.hz);
    }
    // The lowest set bit among bits 0 to 2 decides the mode: 6 has bits 1 and 2 and gives mode 2,
    // 7 has all three and gives mode 1. Bit 3 plays no part, so 8 gives mode 0 just as 0 does.
    const struct {
        u32 value, mode;
    } modes[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {6, 2}, {7, 1}, {8, 0}};
    for (const auto &m : modes) {
        Model(0).registers().Poke(0xB6134, m.value);
        EXPECT_EQ(ozuk_get_fw_mode(hw()), m.mode) << m.value;
    }
    // The test overwrites the type in the open function's own structure, so the real one is kept
    // and put back at the end.
    const u32 type = hw()->mac_type;
    hw()->mac_type = 3;
    EXPECT_TRUE(ozuk_is_generic_mac(hw()));
    hw()->mac_type = 1;
    EXPECT_FALSE(ozuk_is_generic_mac(hw()));
    hw()->mac_type = type;
}

// Each text in the output, one after the other.
void ExpectLinesInOrder(const std::string &output, std::initializer_list<const char *> lines)
{
    // The search for each text starts behind the previous match. Other output may stand between
    // two texts, but a text that appears only before the previous one counts as missing.
    size_t at = 0;
    for (const char *line : lines) {
        const size_t found = output.find(line, at);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_NE(found, std::string::npos) << line << " in\n" << output;
        at = found + strlen(line);
    }
}

TEST_F(OzukSharedExtra, PtpCapabilityDumpsInTheirOrder)
{
    ozuk_ts_caps &f = hw()->func_caps.ts;
    // Clears what opening the function read from the device, so the dump shows only the values set
    // here.
    f = {};
    f.ts_flag0 = 1, f.ts_flag1 = 0, f.ts_flag2 = 1, f.ts_word0 = 1, f.ts_word1 = 5, f.ts_word2 = 1, f.ts_word3 = 0;
    const std::string func = DebugOutput(OZUK_DEBUG_MASK, [&] { ozuk_dump_ptp_func_caps(hw()); });
    ExpectLinesInOrder(func, {"PTP func cap: ena = 1\n", "PTP func cap: master_tmr_owned = 0\n",
                              "PTP func cap: tmr_ena = 1\n", "PTP func cap: tmr_index_owned = 1\n",
                              "PTP func cap: clk_freq = 5\n", "PTP func cap: clk_src = 1\n",
                              "PTP func cap: tmr_index_assoc = 0\n"});
    ozuk_ts_caps &d = hw()->dev_caps.ts;
    d = {};
    // The number fields get four different values (15, 3, 2 and 4), so a mix-up between them shows
    // in the text. Flags 0 to 4 become 1, 0, 1, 0, 1, the same pattern as the five yes-or-no lines
    // in the order they are printed.
    d.ts_word0 = 0xF, d.ts_word1 = 0x3, d.ts_word2 = 2, d.ts_word3 = 4, d.ts_flag0 = 1, d.ts_flag2 = 1,
    d.ts_flag4 = 1;
    const std::string dev = DebugOutput(OZUK_DEBUG_MASK, [&] { ozuk_dump_ptp_dev_caps(hw()); });
    ExpectLinesInOrder(dev, {"PTP dev cap: tmr0_owner = 2\n", "PTP dev cap: tmr0_owned = 1\n",
                             "PTP dev cap: tmr1_owner = 4\n", "PTP dev cap: tmr1_owned = 0\n",
                             "PTP dev cap: ena = 1\n", "PTP dev cap: tmr0_ena = 0\n", "PTP dev cap: tmr1_ena = 1\n",
                             "PTP dev cap: ena_ports(bitmap) = 15\n", "PTP dev cap: tmr_own_map = 3\n"});
}

// A package of one segment of the type and version.
std::vector<u8> OneSegmentPackage(u32 type, u8 major, u8 minor)
{
    // A 12-byte package header, which ends with the offset of the one segment, followed by a
    // 44-byte segment header.
    std::vector<u8> image(12 + 44, 0);
    image[0] = 1; // format version 1.0.0.0
    image[4] = 1; // one segment
    // The segment's offset from the start of the image. The compatibility test relies on it when
    // it expects the segment pointer at image.data() + 12.
    image[8] = 12;
    // Little-endian, low two bytes only; the upper bytes stay 0, which suits the small types used
    // here.
    image[12] = (u8)type, image[13] = (u8)(type >> 8);
    image[16] = major, image[17] = minor;
    return image;
}

TEST_F(OzukSharedExtra, PackageCompatibilityWithTheActivePackage)
{
    // The adapter's active package is 1.3.4.0 (the simulated NVM's default).
    const struct {
        const char *name;
        u32 type;
        u8 major, minor;
        s32 status;
        const char *line;
    } cases[] = {
        {"same major, older minor", 0x10, 1, 2, OZUK_SUCCESS, nullptr},
        {"same version", 0x10, 1, 3, OZUK_SUCCESS, nullptr},
        {"newer minor", 0x10, 1, 4, -20, "OS package is not compatible with NVM.\n"},
        {"other major", 0x10, 2, 0, -20, "OS package is not compatible with NVM.\n"},
        {"no device segment", 0x01, 1, 3, -12, "no ozuk segment in package.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> image = OneSegmentPackage(c.type, c.major, c.minor);
        u8 *seg = nullptr;
        s32 status = 0;
        // The returned segment pointer points into the image, so the image has to outlive the
        // checks below.
        const std::string log =
            DebugOutput(OZUK_DEBUG_MASK, [&] { status = ozuk_chk_pkg_compat(hw(), image.data(), &seg); });
        EXPECT_EQ(status, c.status);
        // Expected in every case, the one without a device segment included: the format version is
        // logged before the segment search can fail.
        EXPECT_NE(log.find("Package format version: 1.0.0.0\n"), std::string::npos);
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
        // The segment is handed back whenever it is found, even if its version is then refused:
        // package 1.4 gives -20 and still sets the pointer.
        if (c.type == 0x10) {
            EXPECT_EQ(seg, image.data() + 12);
        }
    }
    // No active package in the list: nothing to be incompatible with.
    firmware().pkg_store().packages[0].active = false;
    // Version 9.9 would be refused on both major and minor against 1.3, so success here shows that
    // no comparison took place.
    std::vector<u8> image = OneSegmentPackage(0x10, 9, 9);
    u8 *seg = nullptr;
    EXPECT_EQ(ozuk_chk_pkg_compat(hw(), image.data(), &seg), OZUK_SUCCESS);
}

TEST_F(OzukSharedExtra, StrictModeOfTheLinkOverrideKeepsModuleCompliance)
{
    port_info_100g *pi = hw()->port_info;
    // A preserved-field area at word 0x300 with the override TLV; the
    // function's port record starts 10 words per port after its length.
    auto &nvm = firmware().nvm;
    // Word 0x300 holds the area's length and 0x301 the TLV's type, 0x302 its length, and the port
    // records start at 0x303. For logical port 1 the options word is 0x303 + 10 = 0x30D.
    const u32 area = 0x300, tlv = area + 1;
    nvm.SetWord(0x40, area);
    // The area's length counts the TLV's two header words and its 80 data words, which is room for
    // eight port records of 10 words.
    nvm.SetWord(area, 2 + 80);
    nvm.SetWord(tlv, OZUK_SR_LINK_DEFAULT_OVERRIDE_TLV);
    nvm.SetWord(tlv + 1, 80);
    const u32 options_word = tlv + 2 + 10u * pi->lport;
    // Strict mode is bit 0 of the options word: 0x0E sets the three bits above it and must not
    // count. The override is read only from firmware 1.5.2 on, so the same option under 1.5.1
    // leaves the compliance value of the capabilities.
    const struct {
        const char *name;
        u8 minor, patch;
        u16 options;
        u8 compliance; // of the capabilities
        u8 expected;
    } cases[] = {
        {"strict mode, firmware 1.5.2", 5, 2, 0x01, 0, 1},
        {"no strict mode", 5, 2, 0x0E, 0, 0},
        {"strict mode, firmware 1.5.1", 5, 1, 0x01, 0, 0},
        {"compliance from the capabilities kept", 5, 1, 0x00, 1, 1},
    };
    const u8 major = hw()->api_major, minor = hw()->api_minor, patch = hw()->api_patch_no;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nvm.SetWord(options_word, c.options);
        hw()->api_major = 1, hw()->api_minor = c.minor, hw()->api_patch_no = c.patch;
        ozuk_aqc_get_phy_caps_data caps = {};
        caps.phy_type_low = 0x55;
        caps.extended_compliance = c.compliance;
        ozuk_aqc_set_phy_cfg_data cfg;
        // A pattern instead of zeros, so an expected 0 in the compliance field proves that the
        // copy wrote it.
        memset(&cfg, 0xEE, sizeof(cfg));
        ozuk_copy_phy_caps_to_cfg(pi, &caps, &cfg);
        EXPECT_EQ(cfg.phy_type_low, 0x55u);
        EXPECT_EQ(cfg.module_compliance_enforcement, c.expected);
    }
    hw()->api_major = major, hw()->api_minor = minor, hw()->api_patch_no = patch;
    // Null arguments leave the configuration alone.
    ozuk_aqc_get_phy_caps_data caps = {};
    ozuk_aqc_set_phy_cfg_data cfg = {};
    cfg.phy_type_low = 0x77;
    ozuk_copy_phy_caps_to_cfg(nullptr, &caps, &cfg);
    ozuk_copy_phy_caps_to_cfg(pi, nullptr, &cfg);
    EXPECT_EQ(cfg.phy_type_low, 0x77u);
}

TEST_F(OzukSharedExtra, NamedSchedulerCommandsAndTheRootNode)
{
    // The eight commands share one signature, so one loop can drive them all. The first number is
    // the count of groups, which the loop finds again at offset 16 of the descriptor.
    struct Named {
        s32 (*send)(hw_100g *, u16, void *, u16, u16 *, ozuk_send_details *);
        u16 opcode;
    };
    const Named commands[] = {
        {ozuk_aq_add_sched_elems, 0x0401},     {ozuk_aq_cfg_sched_elems, 0x0403},
        {ozuk_aq_move_sched_elems, 0x0408},    {ozuk_aq_suspend_sched_elems, 0x0409},
        {ozuk_aq_resume_sched_elems, 0x040A},  {ozuk_aq_delete_sched_elems, 0x040F},
        {ozuk_aq_add_rl_profile, 0x0410},      {ozuk_aq_remove_rl_profile, 0x0415},
    };
    for (const Named &c : commands) {
        SCOPED_TRACE(c.opcode);
        // The simulated scheduler judges the (empty) groups; what matters
        // here is the command each name sends.
        u8 buffer[32] = {};
        u16 done = 0;
        c.send(hw(), 3, buffer, sizeof(buffer), &done, nullptr);
        ASSERT_EQ(SentTo(0, c.opcode).size(), 1u);
        const QueueDescriptor sent = SentTo(0, c.opcode).back();
        EXPECT_EQ(DescGet16(sent, 0) & 0x0400, 0x0400u) << "the buffer is read by the firmware";
        EXPECT_EQ(DescGet16(sent, 16), 3u);
        // A refused command leaves the count.
        Model(0).injected_faults().AnswerCommand("firmware", c.opcode, 0x05);
        // 9 differs from the one group asked for, so a write to the count on the failure path
        // would show.
        done = 9;
        EXPECT_NE(c.send(hw(), 1, buffer, sizeof(buffer), &done, nullptr), OZUK_SUCCESS);
        EXPECT_EQ(done, 9u);
    }
    Answer(0x0412, [](QueueDescriptor &, std::vector<u8> &buffer) { buffer[0] = 0x42; });
    u8 resources[64] = {};
    EXPECT_EQ(ozuk_aq_query_sched_res(hw(), sizeof(resources), resources, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(resources[0], 0x42);

    // A port of its own keeps the function's real scheduler tree out of the test. It needs the
    // hardware pointer, through which the fanout set below is reached.
    port_info_100g port = {};
    port.hw = hw();
    // The fanout table belongs to the open function, so the old value is restored once the node
    // has been freed.
    const u16 fanout = hw()->fanout[0];
    hw()->fanout[0] = 4; // as the scheduler's resources give it with transmit and receive
    ozuk_sched_element info = {};
    info.node_teid = 0x1234;
    info.elem_type = 1;
    ASSERT_EQ(ozuk_sched_add_root_node(&port, &info), OZUK_SUCCESS);
    ASSERT_NE(port.root, nullptr);
    EXPECT_EQ(port.root->info.node_teid, 0x1234u);
    EXPECT_EQ(port.root->layer, 0);
    EXPECT_NE(port.root->children, nullptr) << "room for the first layer's children";
    ozuk_free_sched_node(&port, port.root);
    hw()->fanout[0] = fanout;
    EXPECT_EQ(ozuk_sched_add_root_node(nullptr, &info), OZUK_ERR_PARAM);
    // No memory for the node: -11, and the port keeps no root.
    port.root = nullptr;
    // Refuses allocations of exactly the node's size, until the object goes out of scope at the
    // end of the test.
    zkt::sim::HeapShortage shortage(sizeof(ozuk_sched_node));
    EXPECT_EQ(ozuk_sched_add_root_node(&port, &info), OZUK_ERR_NO_MEMORY);
    EXPECT_EQ(port.root, nullptr);
}

TEST(OzukDefaultPhyTypes, BySpeedBits)
{
    // The set for 0x4000 runs across the word boundary: bits 51 to 63 of the low word and bits 0
    // to 4 of the high one. Several speeds give the union of their sets, as the entry 0x1000 |
    // 0x4000 shows.
    const struct {
        u32 speeds;
        u64 low, high;
    } cases[] = {
        {0x4000, 0xFFF8000000000000ull, 0x1F},
        {0x4 | 0x20, 0x7F, 0},
        {0x8, 0x3, 0},
        {0x400 | 0x800, 0xF80, 0},
        {0x80, 0x7F000, 0},
        {0x1000, 0x3FF80000, 0},
        {0x200, 0xFC0000000ull, 0},
        {0x2000, 0x7FFF000000000ull, 0},
        {0x1000 | 0x4000, 0xFFF8000000000000ull | 0x3FF80000, 0x1F},
        {0x1 | 0x2 | 0x10, 0, 0}, // 10 Mb/s and 1 Gb/s half duplex have no PHY type
    };
    for (const auto &c : cases) {
        // Both words start with all bits set, so a speed without types passes only if the routine
        // clears them rather than leaving them alone.
        u64 types[2] = {~0ull, ~0ull};
        _ZelOzukConfigureDefaultPhyTypesForSpeed(types, c.speeds);
        EXPECT_EQ(types[0], c.low) << std::hex << c.speeds;
        EXPECT_EQ(types[1], c.high) << std::hex << c.speeds;
    }
}

TEST(OzukDefaultPhyTypes, ACapabilitySetSupportsAConfigurationSharingAType)
{
    // One common bit in either word is enough, and the rest of the configuration may be
    // unsupported. high_shared has 0x10, which the low word 0x0F lacks, but shares 0x100 in the
    // high word; none misses in both.
    const u64 caps[2] = {0x0F, 0x100};
    const u64 low_shared[2] = {0x08, 0}, high_shared[2] = {0x10, 0x100}, none[2] = {0x10, 0x200};
    EXPECT_TRUE(_ZelPhyTypeCapabilitiesSupportsConfig(caps, low_shared));
    EXPECT_TRUE(_ZelPhyTypeCapabilitiesSupportsConfig(caps, high_shared));
    EXPECT_FALSE(_ZelPhyTypeCapabilitiesSupportsConfig(caps, none));
}

TEST_F(OzukSharedExtra, PacketFlagsExtractionFillsTheWordsInTheBlocksOrder)
{
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "in order");
        ozuk_block_tables &block_tables = hw()->blk[2];
        const u16 words = block_tables.es_fvw;
        const u8 saved = block_tables.reverse;
        // Both orders are forced on the same block, whichever it uses itself; its own setting
        // returns at the end of each pass.
        block_tables.reverse = reverse;
        ozuk_flow_build_params build = {};
        build.blk = 2;
        ASSERT_GT(words, 0u);
        ASSERT_EQ(ozuk_flow_xtract_pkt_flags(hw(), &build, 0x1234), OZUK_SUCCESS);
        EXPECT_EQ(build.es_cnt, 1);
        // An entry has 0xFF in its low byte and the flags above it, so 0x1234 becomes 0x1234FF.
        // The first entry goes to index 0, or to the last word when the block is reversed.
        EXPECT_EQ(build.es[reverse ? words - 1 : 0], 0xFFu | 0x1234u << 8);
        // With as many entries as the block has words there is no room left, and the next one must
        // be refused.
        build.es_cnt = (u8)words;
        EXPECT_EQ(ozuk_flow_xtract_pkt_flags(hw(), &build, 1), OZUK_ERR_MAX_LIMIT);
        block_tables.reverse = saved;
    }
}

} // namespace
