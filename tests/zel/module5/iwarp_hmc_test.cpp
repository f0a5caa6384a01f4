// The iWARP memory cache against the engine peer: range checks, paged and
// direct SDs with their PDs, SD programming in commands of eleven entries,
// reference counts of shared SDs and PDs, PD invalidation registers, the
// roll-back of a creation that cannot get its memory, and the PF's VF
// records.
#include "iwarp_hmc_support.h"

namespace zkt::test {
namespace {

TEST_F(IwarpHmcTest, RangesAreCheckedBeforeAnythingIsTouched)
{
    Object(0, 0, 4096, 4);
    const struct {
        u32 type, start, count;
        ulviw_status status;
    } cases[] = {
        {0, 4, 1, ULVIW_ERR_INVALID_HMC_OBJ_INDEX}, // start equal to the count
        {0, 3, 2, ULVIW_ERR_INVALID_HMC_OBJ_COUNT}, // one over
        {0, 0, 5, ULVIW_ERR_INVALID_HMC_OBJ_COUNT},
        {0, 1, 0xFFFFFFFF, ULVIW_ERR_INVALID_HMC_OBJ_COUNT}, // the sum would wrap
        {1, 0, 1, ULVIW_ERR_INVALID_HMC_OBJ_INDEX},         // a type without objects
        {15, 0, 1, ULVIW_ERR_BAD_PTR},                      // no such type
    };
    const u64 commands = engine().commands;
    for (const auto &c : cases) {
        EXPECT_EQ(Create(c.type, c.start, c.count), c.status) << c.type << " " << c.start << " " << c.count;
        EXPECT_EQ(Delete(c.type, c.start, c.count), c.status) << c.type << " " << c.start << " " << c.count;
    }
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
    EXPECT_FALSE(Sd(0).valid);
    EXPECT_EQ(engine().commands, commands);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);

    // An SD range past the table.
    Object(2, (u64)kSds << 21, 8, 1);
    EXPECT_EQ(Create(2, 0, 1), ULVIW_ERR_INVALID_SD_INDEX);
    hmc_->signature = 0;
    EXPECT_EQ(Create(0, 0, 1), ULVIW_ERR_BAD_PTR);
}

TEST_F(IwarpHmcTest, PagedObjectsGetPdsAndTheirSdIsProgrammed)
{
    Object(0, 0, 4096, 3);
    ASSERT_EQ(Create(0, 0, 3), ULVIW_SUCCESS);
    EXPECT_TRUE(Sd(0).valid);
    EXPECT_EQ(Sd(0).entry_type, ULVIW_SD_TYPE_PAGED);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 1u);
    EXPECT_EQ(Sd(0).u.pd_table.ref_cnt, 3u);
    for (u32 pd = 0; pd < 3; pd++) {
        EXPECT_TRUE(Pd(pd).valid);
        EXPECT_EQ(Pd(pd).bp.sd_pd_index, pd);
        EXPECT_EQ(Slot(0, pd), Pd(pd).bp.addr.pa | 1) << "slot " << pd;
    }
    EXPECT_EQ(Slot(0, 3), 0u);
    EXPECT_EQ(EngineSd(0), Sd(0).u.pd_table.pd_page_addr.pa | 0x801);
    // The engine reaches an object's bytes through the page directory.
    u64 bus = 0;
    ASSERT_TRUE(engine().hmc.FpmToBus(0, 0x2010, &bus));
    EXPECT_EQ(bus, Pd(2).bp.addr.pa + 0x10);

    auto &inv = engine().hmc.invalidations;
    ASSERT_EQ(inv.size(), 3u);
    for (u32 i = 0; i < 3; i++)
        EXPECT_EQ(inv[i].value, 0x8000u | i << 16) << "PF register: SD 0, bit 15, PD from bit 16";
    EXPECT_TRUE(engine().hmc.invalidations[0].function == -1);

    ASSERT_EQ(Delete(0, 0, 3), ULVIW_SUCCESS);
    EXPECT_EQ(EngineSd(0), 0u) << "cleared in the engine";
    EXPECT_FALSE(Sd(0).valid);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
    EXPECT_EQ(inv.size(), 6u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_) << "pages and page directory freed";
}

TEST_F(IwarpHmcTest, PbleObjectsGetSdsButNoPds)
{
    Object(ULVIW_HMC_IW_PBLE, 0x200000, 8, 0x40001); // one entry into SD 2
    ASSERT_EQ(Create(ULVIW_HMC_IW_PBLE, 0, 0x40001), ULVIW_SUCCESS);
    for (u32 sd : {1u, 2u}) {
        EXPECT_TRUE(Sd(sd).valid);
        EXPECT_EQ(Sd(sd).u.pd_table.ref_cnt, 0u);
        EXPECT_EQ(EngineSd(sd), Sd(sd).u.pd_table.pd_page_addr.pa | 0x801) << sd;
    }
    EXPECT_FALSE(Sd(0).valid);
    EXPECT_TRUE(engine().hmc.invalidations.empty());
    ASSERT_EQ(Delete(ULVIW_HMC_IW_PBLE, 0, 0x40001), ULVIW_SUCCESS);
    EXPECT_TRUE(engine().hmc.sds.empty());
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(IwarpHmcTest, TwelveSdsGoAsCommandsOfElevenAndOne)
{
    Object(ULVIW_HMC_IW_PBLE, 0, 8, 12 * 0x40000);
    ASSERT_EQ(Create(ULVIW_HMC_IW_PBLE, 0, 12 * 0x40000), ULVIW_SUCCESS);
    std::vector<u64> headers = SdCommandHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0] & 0xF, 8u) << "3 entries in the WQE, 8 in the buffer";
    EXPECT_EQ(headers[1] & 0xF, 0u);
    EXPECT_EQ(engine().hmc.sds.size(), 12u);
    // The group call over a range: a clear skips SDs still valid, a set
    // sends the valid ones again.
    ASSERT_EQ(ulviw_hmc_sd_grp(dev_.get(), hmc_.get(), 0, 12, false), ULVIW_SUCCESS);
    EXPECT_EQ(SdCommandHeaders().size(), 2u);
    ASSERT_EQ(ulviw_hmc_sd_grp(dev_.get(), hmc_.get(), 4, 12, true), ULVIW_SUCCESS);
    ASSERT_EQ(SdCommandHeaders().size(), 3u) << "SDs 4 to 11 in one command, 12 to 15 skipped";
    EXPECT_EQ(SdCommandHeaders()[2] & 0xF, 5u);
    EXPECT_EQ(ulviw_hmc_sd_grp(dev_.get(), hmc_.get(), 8, 12, true), ULVIW_ERR_INVALID_SD_INDEX);
    engine().log.clear();

    ASSERT_EQ(Delete(ULVIW_HMC_IW_PBLE, 0, 12 * 0x40000), ULVIW_SUCCESS);
    EXPECT_EQ(SdCommandHeaders().size(), 2u);
    EXPECT_TRUE(engine().hmc.sds.empty());
    EXPECT_EQ(engine().segment_descriptors[0x80008000u], 0x800u) << "a paged SD is cleared with 0x800";
}

TEST_F(IwarpHmcTest, AFailedSdCommandStopsTheGroupWithItsStatus)
{
    Object(ULVIW_HMC_IW_PBLE, 0, 8, 12 * 0x40000);
    engine().command_failures.push_back({0x1234, 0x5});
    EXPECT_NE(Create(ULVIW_HMC_IW_PBLE, 0, 12 * 0x40000), ULVIW_SUCCESS);
    EXPECT_EQ(SdCommandHeaders().size(), 1u) << "the second command is not sent";
}

TEST_F(IwarpHmcTest, PdCallsOnADirectSd)
{
    ASSERT_NO_FATAL_FAILURE(DirectSd(0));
    EXPECT_EQ(Sd(0).u.bp.ref_cnt, 1u);
    EXPECT_EQ(EngineSd(0), Sd(0).u.bp.addr.pa | 0x803);
    EXPECT_EQ(ulviw_add_pd_table_entry(&iwhw_, hmc_.get(), 1, nullptr), ULVIW_SUCCESS) << "nothing to do";
    EXPECT_EQ(ulviw_remove_pd_bp(&iwhw_, hmc_.get(), 1, true), ULVIW_ERR_INVALID_SD_TYPE);
    EXPECT_EQ(Sd(0).u.bp.ref_cnt, 1u);
    EXPECT_TRUE(engine().hmc.invalidations.empty());
    EXPECT_EQ(ulviw_add_pd_table_entry(&iwhw_, hmc_.get(), kSds * 512, nullptr), ULVIW_ERR_INVALID_PAGE_DESC_INDEX);

    // Prepared for removal, then cleared in the engine and freed.
    ASSERT_EQ(ulviw_prep_remove_sd_bp(hmc_.get(), 0), ULVIW_SUCCESS);
    EXPECT_FALSE(Sd(0).valid);
    ulviw_hmc_del_obj_info del = {};
    del.hmc_info = hmc_.get();
    del.del_sd_cnt = 1;
    hmc_->sd_indexes[0] = 0;
    ASSERT_EQ(ulviw_finish_del_sd_reg(dev_.get(), &del), ULVIW_SUCCESS);
    EXPECT_EQ(engine().segment_descriptors[0x80008000u], 0x802u) << "a direct SD is cleared with 0x802";
    EXPECT_EQ(EngineSd(0), 0u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

// Direct SDs take one 2-MB page each (the access layer used to stop at 128
// KB, so no direct creation could succeed); where the kernel cannot give
// that much in one piece, a direct creation fails and keeps nothing.
TEST_F(IwarpHmcTest, DirectCreationsTakeA2MbPageOrKeepNothing)
{
    const struct {
        const char *what;
        u64 largest_block;
        ulviw_status status;
    } cases[] = {
        {"2-MB pages granted", 64ull << 20, ULVIW_SUCCESS},
        {"at most 1 MB in one piece", 1ull << 20, ULVIW_ERR_NO_MEMORY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LargestDmaBlock(c.largest_block);
        Object(0, 0x200000, 4096, 2);    // SD 1
        Object(1, 0x1FF000, 4096, 2);    // PD 511 of SD 0, then SD 1
        Object(2, 0x400000, 0x100000, 4); // SDs 2 and 3
        EXPECT_EQ(Create(0, 0, 2, ULVIW_SD_TYPE_DIRECT), c.status);
        EXPECT_EQ(Create(1, 0, 2, ULVIW_SD_TYPE_DIRECT), c.status);
        EXPECT_EQ(Create(2, 0, 4, ULVIW_SD_TYPE_DIRECT), c.status);
        if (c.status) {
            EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
            EXPECT_EQ(Sd(0).entry_type, 0u);
            EXPECT_TRUE(SdCommandHeaders().empty());
            EXPECT_EQ(DmaBlocks(), blocks_at_start_);
            continue;
        }
        for (u32 index : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(index);
            ASSERT_EQ(Sd(index).entry_type, (u32)ULVIW_SD_TYPE_DIRECT);
            EXPECT_EQ(Sd(index).u.bp.addr.size, (u32)ULVIW_HMC_DIRECT_BP_SIZE);
            EXPECT_EQ(EngineSd(index) & ~0xFFFull, Sd(index).u.bp.addr.pa) << "the engine maps the whole page";
        }
        EXPECT_EQ(Sd(1).u.bp.ref_cnt, 2u) << "types 0 and 1 share SD 1";
        EXPECT_EQ(DmaBlocks(), blocks_at_start_ + 4);
        // The last byte of SD 3 is the page's last byte, seen by the engine.
        const u8 mark = 0xA5;
        ZelUtoKMemcpy((u8 *)Sd(3).u.bp.addr.va + ULVIW_HMC_DIRECT_BP_SIZE - 1, &mark, 1);
        u8 seen = 0;
        ASSERT_TRUE(sim_->memory.Read(Sd(3).u.bp.addr.pa + ULVIW_HMC_DIRECT_BP_SIZE - 1, &seen, 1));
        EXPECT_EQ(seen, mark);
        for (u32 type : {0u, 1u})
            ASSERT_EQ(Delete(type, 0, 2), ULVIW_SUCCESS);
        ASSERT_EQ(Delete(2, 0, 4), ULVIW_SUCCESS);
        EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
        EXPECT_EQ(EngineSd(1), 0u);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
        engine().log.clear();
    }
}

TEST_F(IwarpHmcTest, ADeleteLeavesAnSdSharedWithALiveObject)
{
    for (u32 entry_type : {ULVIW_SD_TYPE_PAGED, ULVIW_SD_TYPE_DIRECT}) {
        SCOPED_TRACE(entry_type);
        Object(0, 0, 4096, 2);
        Object(1, 0x2000, 4096, 2);
        if (entry_type == ULVIW_SD_TYPE_DIRECT) {
            ASSERT_NO_FATAL_FAILURE(DirectSd(0));
        }
        ASSERT_EQ(Create(0, 0, 2, entry_type), ULVIW_SUCCESS);
        ASSERT_EQ(Create(1, 0, 2, entry_type), ULVIW_SUCCESS);
        // The hand-made SD's own use goes: the two objects hold it.
        if (entry_type == ULVIW_SD_TYPE_DIRECT) {
            EXPECT_EQ(ulviw_prep_remove_sd_bp(hmc_.get(), 0), ULVIW_ERR_NOT_READY);
        }
        const u64 mapped = EngineSd(0);
        ASSERT_NE(mapped, 0u);
        EXPECT_EQ(SdCommandHeaders().size(), 1u) << "the second object found its SD programmed";

        ASSERT_EQ(Delete(0, 0, 2), ULVIW_SUCCESS);
        EXPECT_TRUE(Sd(0).valid);
        EXPECT_EQ(EngineSd(0), mapped);
        EXPECT_EQ(hmc_->sd_table.ref_cnt, 1u);
        if (entry_type == ULVIW_SD_TYPE_PAGED) {
            EXPECT_EQ(Sd(0).u.pd_table.ref_cnt, 2u);
            EXPECT_EQ(Slot(0, 0), 0u);
            EXPECT_NE(Slot(0, 2), 0u);
        } else {
            EXPECT_EQ(Sd(0).u.bp.ref_cnt, 1u);
        }
        ASSERT_EQ(Delete(1, 0, 2), ULVIW_SUCCESS);
        EXPECT_EQ(EngineSd(0), 0u);
        EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
        engine().log.clear();
    }
}

TEST_F(IwarpHmcTest, ObjectsSharingAPdKeepItUntilTheLastGoes)
{
    Object(0, 0, 64, 64); // all in PD 0
    ASSERT_EQ(Create(0, 0, 32), ULVIW_SUCCESS);
    ASSERT_EQ(Create(0, 32, 32), ULVIW_SUCCESS);
    EXPECT_EQ(Pd(0).bp.ref_cnt, 2u);
    ASSERT_EQ(Delete(0, 0, 32), ULVIW_SUCCESS);
    EXPECT_TRUE(Pd(0).valid);
    EXPECT_EQ(Pd(0).bp.ref_cnt, 1u);
    EXPECT_NE(EngineSd(0), 0u);
    ASSERT_EQ(Delete(0, 32, 32), ULVIW_SUCCESS);
    EXPECT_EQ(EngineSd(0), 0u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

// A creation that cannot get the memory for a PD or an SD ends with that
// status and holds nothing it took: the PDs it added or counted and the SDs
// it made are given back, nothing is programmed.
TEST_F(IwarpHmcTest, ACreationThatCannotGetItsMemoryUndoesWhatItAdded)
{
    Object(0, 0x1FE000, 4096, 2); // PDs 510-511 of SD 0
    Object(1, 0x1FF000, 4096, 3); // PD 511 shared, PDs 512-513 in SD 1
    Object(2, 0x25A000, 4096, 1); // PD 602 of SD 1
    ASSERT_EQ(Create(0, 0, 2), ULVIW_SUCCESS);
    const size_t blocks = DmaBlocks();
    const size_t commands = SdCommandHeaders().size();
    const size_t invalidations = engine().hmc.invalidations.size();
    auto unchanged = [&](const char *what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Pd(511).bp.ref_cnt, 1u);
        EXPECT_EQ(Sd(0).u.pd_table.ref_cnt, 2u);
        EXPECT_EQ(DmaBlocks(), blocks);
        EXPECT_EQ(SdCommandHeaders().size(), commands);
        EXPECT_EQ(EngineSd(1), 0u);
    };

    // SD 1's page directory cannot be had: PD 511's extra user goes again.
    FailNextDma();
    EXPECT_EQ(Create(1, 0, 3), ULVIW_ERR_NO_MEMORY);
    unchanged("SD failure");
    EXPECT_FALSE(Sd(1).valid);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 1u);

    // SD 1's directory is had but its second PD is not: the first is removed
    // and the directory freed.
    sim_->memory.SetBudget(sim_->memory.used() + 2 * 4096);
    EXPECT_EQ(Create(1, 0, 3), ULVIW_ERR_NO_MEMORY);
    sim_->memory.SetBudget(512ull << 20); // the default
    unchanged("PD failure in a new SD");
    EXPECT_EQ(Sd(1).entry_type, 0u);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 1u);
    ASSERT_EQ(engine().hmc.invalidations.size(), invalidations + 2) << "PD 512 added and removed";
    EXPECT_EQ(engine().hmc.invalidations.back().value, 0x8001u);

    // SD 1 held by a live object: it stays when PD 512 cannot be had.
    ASSERT_EQ(Create(2, 0, 1), ULVIW_SUCCESS);
    const size_t with_object = DmaBlocks();
    FailNextDma();
    EXPECT_EQ(Create(1, 0, 3), ULVIW_ERR_NO_MEMORY);
    EXPECT_EQ(Pd(511).bp.ref_cnt, 1u);
    EXPECT_TRUE(Sd(1).valid);
    EXPECT_EQ(Sd(1).u.pd_table.ref_cnt, 1u);
    EXPECT_EQ(DmaBlocks(), with_object);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 2u);

    // With memory the same creation goes through.
    ASSERT_EQ(Create(1, 0, 3), ULVIW_SUCCESS);
    EXPECT_EQ(Pd(511).bp.ref_cnt, 2u);
    EXPECT_EQ(Sd(1).u.pd_table.ref_cnt, 3u);
    for (u32 type : {1u, 2u, 0u})
        ASSERT_EQ(Delete(type, 0, objs_[type].cnt), ULVIW_SUCCESS) << type;
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(IwarpHmcTest, VfPdsAreInvalidatedThroughTheFunctionsRegister)
{
    ulviw_vfdev *vf = AddVf(3, 20);
    ASSERT_EQ(ulviw_add_sd_table_entry(&iwhw_, &vf->hmc_info, 0, ULVIW_SD_TYPE_PAGED, 0x200000), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_add_pd_table_entry(&iwhw_, &vf->hmc_info, 5, nullptr), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_remove_pd_bp(&iwhw_, &vf->hmc_info, 5, false), ULVIW_SUCCESS);
    auto &inv = engine().hmc.invalidations;
    ASSERT_EQ(inv.size(), 2u);
    for (const auto &entry : inv) {
        EXPECT_EQ(entry.function, 20) << "register 0xC82C0 + 4 x 20";
        EXPECT_EQ(entry.value, 5u << 16) << "SD 0, PD 5, no PF bit";
    }
    EXPECT_EQ(vf->hmc_info.sd_table.sd_entry[0].u.pd_table.pd_entry, nullptr) << "the last PD took its array along";
    // A PD added again after the array went gets a new one.
    ASSERT_EQ(ulviw_add_pd_table_entry(&iwhw_, &vf->hmc_info, 6, nullptr), ULVIW_SUCCESS);
    EXPECT_TRUE(vf->hmc_info.sd_table.sd_entry[0].u.pd_table.pd_entry[6].valid);
    ASSERT_EQ(ulviw_remove_pd_bp(&iwhw_, &vf->hmc_info, 6, false), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_prep_remove_pd_page(&vf->hmc_info, 0), ULVIW_SUCCESS);
}

// Code running for a VF owns its hardware record: the VF's own PDs are not
// invalidated through its function's register from there, while the PF's
// copy (a record of another function) still writes it.
TEST_F(IwarpHmcTest, AVfsOwnPdsAddedThroughItsOwnRecordAreNotInvalidated)
{
    const struct {
        u8 record_fn;
        size_t writes;
    } cases[] = {{20, 0}, {21, 1}, {0, 1}};
    u32 slot = 0;
    for (const auto &c : cases) {
        ulviw_vfdev *vf = AddVf(slot++, 20);
        iwhw_.hmc_fn_id = c.record_fn;
        ASSERT_EQ(ulviw_add_sd_table_entry(&iwhw_, &vf->hmc_info, 0, ULVIW_SD_TYPE_PAGED, 0x200000), ULVIW_SUCCESS);
        const size_t before = engine().hmc.invalidations.size();
        ASSERT_EQ(ulviw_add_pd_table_entry(&iwhw_, &vf->hmc_info, 5, nullptr), ULVIW_SUCCESS);
        EXPECT_TRUE(vf->hmc_info.sd_table.sd_entry[0].u.pd_table.pd_entry[5].valid) << +c.record_fn;
        EXPECT_EQ(engine().hmc.invalidations.size() - before, c.writes) << "record of function " << +c.record_fn;
    }
    iwhw_.hmc_fn_id = 0;
}

// The device set-up gives the hardware record its function's id.
TEST_F(IwarpHmcTest, TheDeviceSetUpGivesTheRecordItsFunction)
{
    ulviw_hw hw = iwhw_;
    hw.hmc_fn_id = 0;
    ulviw_sc_dev dev = {};
    ulviw_device_init_info info = {};
    info.hw = &hw;
    info.bar0 = iwhw_.hw_addr;
    info.is_pf = true;
    info.hmc_fn_id = 3;
    ASSERT_EQ(ulviw_device_init(&dev, &info), ULVIW_SUCCESS);
    EXPECT_EQ(hw.hmc_fn_id, 3);
}

TEST_F(IwarpHmcTest, PrepRemovalRefusesSdsStillInUse)
{
    ASSERT_NO_FATAL_FAILURE(DirectSd(0));
    ASSERT_EQ(ulviw_add_sd_table_entry(&iwhw_, hmc_.get(), 0, ULVIW_SD_TYPE_DIRECT, ULVIW_HMC_DIRECT_BP_SIZE),
              ULVIW_SUCCESS);
    EXPECT_EQ(Sd(0).u.bp.ref_cnt, 2u) << "a second user of the same page";
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 1u);
    EXPECT_EQ(ulviw_prep_remove_sd_bp(hmc_.get(), 0), ULVIW_ERR_NOT_READY);
    EXPECT_TRUE(Sd(0).valid);
    EXPECT_EQ(Sd(0).u.bp.ref_cnt, 1u);
    EXPECT_EQ(ulviw_prep_remove_sd_bp(hmc_.get(), 0), ULVIW_SUCCESS);
    EXPECT_FALSE(Sd(0).valid);
    EXPECT_EQ(hmc_->sd_table.ref_cnt, 0u);
    ulviw_free_dma_mem(&iwhw_, &Sd(0).u.bp.addr);
    Sd(0) = {};

    Object(1, 0, 4096, 1);
    ASSERT_EQ(Create(1, 0, 1), ULVIW_SUCCESS);
    EXPECT_EQ(ulviw_prep_remove_pd_page(hmc_.get(), 0), ULVIW_ERR_NOT_READY) << "a PD is still valid";
    ASSERT_EQ(Delete(1, 0, 1), ULVIW_SUCCESS);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

TEST_F(IwarpHmcTest, VfRecordsAreFoundByTheirFunction)
{
    ulviw_vfdev *vf = AddVf(7, 33);
    EXPECT_EQ(ulviw_vfdev_from_fpm(dev_.get(), 33), vf);
    EXPECT_EQ(ulviw_vf_hmcinfo_from_fpm(dev_.get(), 33), &vf->hmc_info);
    EXPECT_EQ(ulviw_vfdev_from_fpm(dev_.get(), 34), nullptr);
    EXPECT_EQ(ulviw_vf_hmcinfo_from_fpm(dev_.get(), 34), nullptr);

    // The VF's counts: the maxima, or the counts given.
    ulviw_status (*query)(ulviw_sc_dev *, u8) = [](ulviw_sc_dev *dev, u8 fn) -> ulviw_status {
        ulviw_hmc_info *info = ulviw_vf_hmcinfo_from_fpm(dev, fn);
        for (u32 i = 0; info && i < ULVIW_HMC_IW_MAX; i++)
            info->hmc_obj[i].max_cnt = 100 + i;
        return info ? ULVIW_SUCCESS : ULVIW_ERR_BAD_PTR;
    };
    ulviw_hmc_ops ops = *dev_->hmc_ops;
    ops.init_iw_hmc = query;
    dev_->hmc_ops = &ops;
    for (u8 fn : {15, 48})
        EXPECT_EQ(ulviw_pf_init_vfhmc(dev_.get(), fn, nullptr), ULVIW_ERR_INVALID_HMCFN_ID) << (int)fn;
    EXPECT_EQ(ulviw_pf_init_vfhmc(dev_.get(), 40, nullptr), ULVIW_ERR_BAD_PTR) << "no record for function 40";
    ASSERT_EQ(ulviw_pf_init_vfhmc(dev_.get(), 33, nullptr), ULVIW_SUCCESS);
    EXPECT_EQ(vf->hmc_obj[0].cnt, 100u);
    EXPECT_EQ(vf->hmc_obj[14].cnt, 114u);
    u32 counts[ULVIW_HMC_IW_MAX] = {};
    counts[14] = 7;
    ASSERT_EQ(ulviw_pf_init_vfhmc(dev_.get(), 33, counts), ULVIW_SUCCESS);
    EXPECT_EQ(vf->hmc_obj[0].cnt, 0u);
    EXPECT_EQ(vf->hmc_obj[14].cnt, 7u);
}

TEST_F(IwarpHmcTest, VfObjectsOnThePfGetSdsOnly)
{
    ulviw_vfdev *vf = AddVf(0, 16);
    vf->hmc_obj[0] = {0, 2, 2, 4096};
    ASSERT_EQ(Create(0, 0, 2, ULVIW_SD_TYPE_PAGED, &vf->hmc_info), ULVIW_SUCCESS);
    EXPECT_NE(EngineSd(0, 16), 0u) << "programmed for function 16";
    EXPECT_EQ(vf->hmc_info.sd_table.sd_entry[0].u.pd_table.ref_cnt, 0u) << "the VF's pages are its own";
    EXPECT_TRUE(engine().hmc.invalidations.empty());
    EXPECT_EQ(EngineSd(0, 0), 0u);
    ulviw_hmc_del_obj_info del = {};
    del.hmc_info = &vf->hmc_info;
    del.rsrc_type = 0;
    del.count = 2;
    ASSERT_EQ(ulviw_sc_del_hmc_obj(dev_.get(), &del), ULVIW_SUCCESS);
    EXPECT_EQ(EngineSd(0, 16), 0u);
    EXPECT_EQ(DmaBlocks(), blocks_at_start_);
}

// What the engine takes from the control commands around the memory cache:
// the functions whose static pages were reported, and the PBLE object's base
// as a function-memory commit answers it (word 14, units of 512 bytes), by
// which it finds the PBLEs of a buffer-list region.
TEST_F(IwarpHmcTest, TheEngineKeepsStaticPagesAndThePbleBase)
{
    ASSERT_EQ(ulviw_sc_STATIC_hmc_pages_allocated(cqp_.get(), 0, 3, true, true), ULVIW_SUCCESS);
    EXPECT_EQ(engine().hmc.static_pages.count(3), 1u);

    ulviw_dma_mem buffer = Dma(128);
    set_64bit_val(static_cast<u64 *>(buffer.va), 14 * 8, 0x1000ull << 32 | 2048);
    u64 words[8] = {};
    words[2] = 0;
    words[4] = buffer.pa;
    ASSERT_EQ(ulviw_cqp_build(cqp_.get(), 0, words, 0, ULVIW_CQP_OP_COMMIT_FPM_VALUES, "COMMIT", false),
              ULVIW_SUCCESS);
    u32 tail = 0;
    ASSERT_EQ(ulviw_cqp_read_tail(cqp_.get(), &tail), ULVIW_SUCCESS);
    ASSERT_EQ(ulviw_cqp_post_and_wait(cqp_.get(), true, tail, 1000, ULVIW_CQP_OP_COMMIT_FPM_VALUES), ULVIW_SUCCESS);
    // The engine lays the objects out and answers the PBLE base in word 14.
    u64 answer = 0;
    get_64bit_val(static_cast<u64 *>(buffer.va), 14 * 8, &answer);
    const u64 base = (answer >> 32) * 512;
    EXPECT_EQ(engine().hmc.pble_base[0], base);
    ASSERT_LT(base, 0x200000u);

    // The PBLE that lies at byte 0x200018: SD 1, PD 512.
    const u32 index = (u32)((0x200018 - base) / 8);
    Object(ULVIW_HMC_IW_PBLE, base, 8, index + 1);
    ASSERT_EQ(Create(ULVIW_HMC_IW_PBLE, 0, index + 1), ULVIW_SUCCESS);
    u64 value = 0;
    EXPECT_FALSE(engine().hmc.ReadPble(0, index, &value)) << "no page behind PD 512 yet";
    ASSERT_EQ(ulviw_add_pd_table_entry(&iwhw_, hmc_.get(), 512, nullptr), ULVIW_SUCCESS);
    set_64bit_val(static_cast<u64 *>(Pd(512).bp.addr.va), 3 * 8, 0xABCDE000);
    ASSERT_TRUE(engine().hmc.ReadPble(0, index, &value));
    EXPECT_EQ(value, 0xABCDE000u);
    ASSERT_EQ(Delete(ULVIW_HMC_IW_PBLE, 0, index + 1), ULVIW_SUCCESS);
    EXPECT_FALSE(engine().hmc.ReadPble(0, index, &value));
}

} // namespace
} // namespace zkt::test
