// The 100-gigabit shared code's resources and NVM layer on the simulated
// function: lock arbitration with the firmware's time-outs, resource IDs,
// side-band reads and writes, shadow-RAM access checks, buffered reads by
// sector, offsets beyond 24 bits, the software checksum for every size
// code, and the firmware's checksum and erase commands.
#include "ozuk_test_support.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module7/ozuk_common.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::test::OzukHostTest;

class OzukNvmLayer : public zkt::test::OzukOpenedTest {
protected:
    u64 NowMs()
    {
        u64 now = 0;
        sim_->clock.Now(&now);
        return now / 1000000;
    }
    std::vector<zkt::sim::QueueDescriptor> Sent(u16 opcode) { return SentTo(0, opcode); }
};

TEST_F(OzukNvmLayer, GlobalLockBusyIsRetriedUntilGranted)
{
    firmware().HoldResource(OZUK_RES_GLOBAL_CFG_LOCK, 3000);
    const u64 start = NowMs();
    EXPECT_EQ(ozuk_acquire_res(hw(), OZUK_RES_GLOBAL_CFG_LOCK, OZUK_RES_WRITE, 1000), OZUK_SUCCESS);
    EXPECT_GE(NowMs() - start, 3000u);
    const size_t requests = Sent(OZUK_AQC_REQUEST_RES).size();
    EXPECT_GE(requests, 290u);
    EXPECT_LE(requests, 302u) << "one request every 10 ms";
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_GLOBAL_CFG_LOCK), OzukFirmware::kAdmin);
    ozuk_release_res(hw(), OZUK_RES_GLOBAL_CFG_LOCK);
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_GLOBAL_CFG_LOCK), -1);
    // "No work needed": -103, with the no-work line for write access and the
    // warning for read access.
    firmware().SetGlobalLockNoWork(true);
    for (u16 access : {OZUK_RES_WRITE, OZUK_RES_READ}) {
        std::string out = DebugOutput(0x40, [&] {
            EXPECT_EQ(ozuk_acquire_res(hw(), OZUK_RES_GLOBAL_CFG_LOCK, access, 1000), OZUK_ERR_AQ_NO_WORK);
        });
        const bool write = access == OZUK_RES_WRITE;
        EXPECT_EQ(out.find("resource indicates no work to do.") != std::string::npos, write) << out;
        EXPECT_EQ(out.find("Warning: OZUK_ERR_AQ_NO_WORK not expected") != std::string::npos, !write) << out;
    }
}

// The lock's status word is the firmware's answer: a request the firmware
// never completed, or that the queue could not send, has no answer, and its
// untouched descriptor (status word 0) must not read as "granted".
TEST_F(OzukNvmLayer, UnansweredResourceRequestsFailAtOnce)
{
    zkt::sim::QueueFault fault;
    fault.kind = zkt::sim::QueueFault::Kind::NoWriteBack;
    Model(0).faults().Arm(OZUK_AQC_REQUEST_RES, fault, zkt::sim::QueueFaults::kAlways);
    EXPECT_EQ(ozuk_acquire_res(hw(), OZUK_RES_GLOBAL_CFG_LOCK, OZUK_RES_WRITE, 1000), OZUK_ERR_AQ_TIMEOUT);
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_GLOBAL_CFG_LOCK), -1);
    // Nor is an unanswered NVM request an answered time-out to wait out: it
    // fails at once with its own status.
    const u64 start = NowMs();
    EXPECT_EQ(ozuk_acquire_nvm(hw(), OZUK_RES_READ), OZUK_ERR_AQ_TIMEOUT);
    EXPECT_LT(NowMs() - start, 10000u) << "one request's wait, no retries";
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1);
}

// The NVM start-up's registers as read: one that cannot be read sizes no
// shadow RAM and shows no blank flash, which would take the flash without
// the firmware's ownership. The start-up fails and the record stays.
TEST_F(OzukNvmLayer, NvmStartUpFailsOnARegisterItCannotRead)
{
    for (u32 reg : {0xB6100u, 0xB6108u}) {
        SCOPED_TRACE(reg);
        hw()->nvm.sr_words = 0x1234;
        hw()->nvm.blank_nvm_mode = 0;
        Model(0).injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(ozuk_init_nvm(hw()), OZUK_ERR_NVM);
        EXPECT_EQ(hw()->nvm.sr_words, 0x1234u);
        EXPECT_EQ(hw()->nvm.blank_nvm_mode, 0);
    }
}

TEST_F(OzukNvmLayer, NvmOwnershipWaitsForAnotherOwner)
{
    firmware().HoldResource(OZUK_RES_NVM, 500);
    const u64 start = NowMs();
    EXPECT_EQ(ozuk_acquire_nvm(hw(), OZUK_RES_READ), OZUK_SUCCESS);
    EXPECT_GE(NowMs() - start, 500u);
    EXPECT_LT(NowMs() - start, 600u);
    const auto requests = Sent(OZUK_AQC_REQUEST_RES);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(zkt::sim::DescGet16(requests[0], 16), 1);
    EXPECT_EQ(zkt::sim::DescGet16(requests[0], 18), 1);
    EXPECT_EQ(zkt::sim::DescGet32(requests[0], 20), OZUK_NVM_TIMEOUT_MS);
    ozuk_release_nvm(hw());
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1);
    // In blank-NVM mode nothing is asked.
    firmware().ClearCommands();
    hw()->nvm.blank_nvm_mode = 1;
    EXPECT_EQ(ozuk_acquire_nvm(hw(), OZUK_RES_WRITE), OZUK_SUCCESS);
    ozuk_release_nvm(hw());
    EXPECT_TRUE(firmware().commands().empty());
    hw()->nvm.blank_nvm_mode = 0;
}

TEST_F(OzukNvmLayer, ResourceIdsAndSidebandRegisters)
{
    u16 ids[3] = {};
    ASSERT_EQ(ozuk_alloc_hw_res(hw(), 72, 3, true, ids), OZUK_SUCCESS);
    EXPECT_EQ(ids[2], ids[0] + 2);
    const auto alloc = firmware().commands().back();
    EXPECT_EQ(zkt::sim::DescGet16(alloc.request, 16), 1) << "one element";
    EXPECT_EQ(alloc.buffer_in[0] | alloc.buffer_in[1] << 8, 72 | 0x3000);
    EXPECT_EQ(ozuk_free_hw_res(hw(), 72, 3, ids), OZUK_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(firmware().commands().back().request, 16), 3);
    EXPECT_EQ(ozuk_aq_alloc_free_res(hw(), 4, ids, 6, OZUK_AQC_ALLOC_RES, nullptr), OZUK_ERR_PARAM);

    ozuk_sb_request write = {2, 1, 0x5678, 0x1234, 0xCAFEF00D};
    ASSERT_EQ(ozuk_sbq_rw_reg(hw(), &write), OZUK_SUCCESS);
    const auto sent = firmware().commands().back();
    EXPECT_EQ(sent.channel, OzukFirmware::kSideband);
    const u8 message[16] = {2, 0, 1, 0x40, 0x0F, 0, 0x78, 0x56, 0x34, 0x12, 0, 0, 0x0D, 0xF0, 0xFE, 0xCA};
    EXPECT_EQ(sent.buffer_in, std::vector<u8>(message, message + 16));
    EXPECT_EQ(zkt::sim::DescGet16(sent.request, 0), 0x0400 | 0x1000);
    EXPECT_EQ(zkt::sim::DescGet16(sent.request, 16), 16);
    ozuk_sb_request read = {2, 0, 0x5678, 0x1234, 0};
    ASSERT_EQ(ozuk_sbq_rw_reg_lp(hw(), &read, false), OZUK_SUCCESS);
    EXPECT_EQ(firmware().commands().back().buffer_in.size(), 12u);
    EXPECT_EQ(read.data, 0xCAFEF00Du) << "bytes 4-7 of the answer";
    ozuk_sb_request other = {3, 0, 0x5678, 0x1234, 0};
    ASSERT_EQ(ozuk_sbq_rw_reg(hw(), &other), OZUK_SUCCESS);
    EXPECT_EQ(other.data, 0u) << "each destination its own registers";
}

TEST_F(OzukNvmLayer, ShadowRamAccessChecksAndSectors)
{
    const u32 size = hw()->nvm.sr_words; // 8192 words
    struct Case {
        u32 offset;
        u16 words;
        s32 status;
    } cases[] = {
        {2047, 2048, OZUK_ERR_PARAM}, // across a sector boundary
        {0, 2049, OZUK_ERR_PARAM},
        {size - 2048, 2048, OZUK_SUCCESS},
        {size - 2047, 2048, OZUK_ERR_PARAM}, // one word beyond the end
        {2047, 1, OZUK_SUCCESS},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ozuk_check_sr_access_params(hw(), c.offset, c.words), c.status) << c.offset << "+" << c.words;
    std::vector<u16> words(2048);
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_read_sr_aq(hw(), 2047, 2048, words.data(), true), OZUK_ERR_PARAM);
    EXPECT_TRUE(firmware().commands().empty()) << "refused before a command";
    // The buffered read of the same range: 1 + 2047 words, the last flag on the second only.
    u16 count = 2048;
    ASSERT_EQ(ozuk_read_sr_buf_aq(hw(), 2047, &count, words.data()), OZUK_SUCCESS);
    EXPECT_EQ(count, 2048);
    const auto reads = Sent(OZUK_AQC_NVM_READ);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(zkt::sim::DescGet16(reads[0], 22), 2);
    EXPECT_EQ(reads[0][19], 0);
    EXPECT_EQ(zkt::sim::DescGet16(reads[1], 16), 2 * 2048);
    EXPECT_EQ(zkt::sim::DescGet16(reads[1], 22), 2 * 2047);
    EXPECT_EQ(reads[1][19], 1);
    EXPECT_EQ(words[0], firmware().nvm.Word(2047));
    EXPECT_EQ(words[2047], firmware().nvm.Word(4094));
    // Offsets beyond 24 bits never reach a descriptor.
    firmware().ClearCommands();
    u8 byte = 0;
    EXPECT_EQ(ozuk_aq_read_nvm(hw(), 0, 0x1000000, 1, &byte, true, false, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_update_nvm(hw(), 0, 0x1000000, 1, &byte, true, false, 0, nullptr), OZUK_ERR_PARAM);
    EXPECT_TRUE(firmware().commands().empty());
    // A flash read (module 0 without the shadow RAM) carries flag 0x80 and reads the image.
    EXPECT_EQ(ozuk_aq_read_nvm(hw(), 0, 0xFFFFFF, 1, &byte, true, false, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(Sent(OZUK_AQC_NVM_READ).back()[19], 0x81);
    EXPECT_EQ(byte, firmware().nvm.image()[0xFFFFFF]);
}

// Every size code gives a checksum: a shadow RAM of 512 or 1024 words is read
// as far as it goes instead of by whole sectors the access check would refuse,
// and size code 7 is held as 65536 words instead of wrapping to 0 in 16 bits
// (which would report 0xBABA without reading anything).
TEST_F(OzukNvmLayer, SoftwareChecksumForEverySizeCode)
{
    for (u32 code : {0u, 1u, 4u, 7u}) {
        SCOPED_TRACE(code);
        hw()->nvm.sr_words = 512u << code;
        firmware().nvm.SetShadowRamWords(512u << code);
        u16 checksum = 0;
        ASSERT_EQ(ozuk_calc_sr_checksum(hw(), &checksum), OZUK_SUCCESS);
        EXPECT_EQ(checksum, firmware().nvm.Checksum());
        for (const auto &read : Sent(OZUK_AQC_NVM_READ))
            EXPECT_LE(zkt::sim::DescGet16(read, 22), 4096) << "at most a sector a command";
        firmware().ClearCommands();
    }
    // An area pointer of 0xFFFF leaves nothing of the shadow RAM out.
    firmware().nvm.SetWord(0x2F, 0xFFFF);
    u16 with_pointer = 0;
    ASSERT_EQ(ozuk_calc_sr_checksum(hw(), &with_pointer), OZUK_SUCCESS);
    EXPECT_EQ(with_pointer, firmware().nvm.Checksum());
    // A 64K-word shadow RAM: a wrong checksum word is a wrong checksum.
    u16 calculated = 0;
    firmware().nvm.SetWord(0x3F, (u16)(firmware().nvm.Checksum() + 1));
    EXPECT_EQ(ozuk_validate_sr_checksum(hw(), &calculated), OZUK_ERR_NVM_CHECKSUM);
    EXPECT_EQ(ozuk_update_sr_checksum(hw()), OZUK_SUCCESS);
    EXPECT_EQ(firmware().nvm.Word(0x3F), firmware().nvm.Checksum());
    EXPECT_EQ(ozuk_validate_sr_checksum(hw(), &calculated), OZUK_SUCCESS);
    EXPECT_EQ(calculated, firmware().nvm.Word(0x3F));
}

TEST_F(OzukNvmLayer, FirmwareChecksumEraseAndFurtherCommands)
{
    EXPECT_EQ(ozuk_nvm_checksum(hw(), false, nullptr), OZUK_SUCCESS);
    firmware().nvm.SetWord(0x100, 0x1234);
    EXPECT_EQ(ozuk_nvm_checksum(hw(), false, nullptr), OZUK_ERR_NVM_CHECKSUM);
    EXPECT_EQ(ozuk_nvm_checksum(hw(), true, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_acquire_nvm(hw(), OZUK_RES_READ), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_nvm_validate_checksum(hw()), OZUK_SUCCESS);
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1) << "it gives back the caller's ownership";
    // Erase: the size word after the module's pointer word is read first.
    u32 offset = 0, size = 0;
    ASSERT_TRUE(firmware().nvm.Module(0x46, &offset, &size));
    ASSERT_EQ(ozuk_aq_erase_nvm(hw(), 0x46, nullptr), OZUK_SUCCESS);
    const auto reads = Sent(OZUK_AQC_NVM_READ);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(zkt::sim::DescGet16(reads.back(), 16), 2 * 0x46 + 2);
    const auto erase = Sent(OZUK_AQC_NVM_ERASE);
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_EQ(zkt::sim::DescGet16(erase[0], 20), 0x46);
    EXPECT_EQ(zkt::sim::DescGet16(erase[0], 22), firmware().nvm.Word(0x47));
    EXPECT_EQ(firmware().nvm.image()[offset + size - 1], 0xFF);
    // A read-only word refuses its update.
    firmware().nvm.read_only_words.insert(0x200);
    const u16 value = 0x55AA;
    EXPECT_EQ(ozuk_write_sr_aq(hw(), 0x200, 1, &value, true), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(hw()->cq[OZUK_CQ_ADMIN].sq_last_retval, 1u);
    EXPECT_EQ(__ozuk_write_sr_word(hw(), 0x201, &value), OZUK_SUCCESS);
    u16 back = 0;
    EXPECT_EQ(ozuk_read_sr_word(hw(), 0x201, &back), OZUK_SUCCESS);
    EXPECT_EQ(back, value);
    // The update's completion event waits on the admin receive ring.
    ozuk_received_event event = {};
    ASSERT_EQ(ozuk_clean_rq_elem(hw(), &hw()->cq[OZUK_CQ_ADMIN], &event, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0702) << "the erase's event first";
    EXPECT_EQ(ozuk_nvm_write_activate(hw(), 0x0C), OZUK_SUCCESS);
    EXPECT_EQ(firmware().activation_flags, 0x0C);
    u8 log[32] = {};
    EXPECT_EQ(ozuk_aq_get_fw_log(hw(), sizeof(log), log, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(log), 13), "firmware log:");
    u8 response = 0, code = 0;
    EXPECT_EQ(ozuk_nvm_pass_component_tbl(hw(), nullptr, 4, 1, &response, &code, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_nvm_set_pkg_data(hw(), false, nullptr, 4, nullptr), OZUK_ERR_PARAM);
    u16 elements = 0;
    u8 cfg[8] = {};
    EXPECT_EQ(ozuk_aq_read_nvm_cfg(hw(), 0, 0x10, cfg, sizeof(cfg), &elements, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(elements, 1);
    EXPECT_EQ(ozuk_nvm_save_factory_settings(hw()), OZUK_SUCCESS);
}

// The package data of an update goes at the caller's length with the
// caller's last-data flag in parameter byte 3; an empty one may come without
// a buffer, a non-empty one may not.
TEST_F(OzukNvmLayer, PackageDataGoesAsTheCallerGivesIt)
{
    struct Case {
        bool last;
        bool buffer;
        u16 length;
        s32 expected;
        u8 byte19;
    };
    const Case cases[] = {
        {false, true, 6, OZUK_SUCCESS, 0},
        {true, true, 6, OZUK_SUCCESS, 1},
        {true, false, 0, OZUK_SUCCESS, 1},
        {false, false, 6, OZUK_ERR_PARAM, 0},
    };
    u8 data[6] = {1, 2, 3, 4, 5, 6};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.last << " " << c.buffer << " " << c.length);
        firmware().ClearCommands();
        firmware().package_data.clear();
        EXPECT_EQ(ozuk_nvm_set_pkg_data(hw(), c.last, c.buffer ? data : nullptr, c.length, nullptr), c.expected);
        const auto sent = Sent(OZUK_AQC_NVM_PKG_DATA);
        if (c.expected != OZUK_SUCCESS) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][19], c.byte19);
        EXPECT_EQ(zkt::sim::DescGet16(sent[0], 4), c.length);
        EXPECT_TRUE(zkt::sim::DescGet16(sent[0], 0) & OZUK_AQ_FLAG_RD);
        EXPECT_EQ(firmware().package_data.size(), c.length);
    }
}

} // namespace
