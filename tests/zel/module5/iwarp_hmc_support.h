// Fixture of the iWARP memory-cache and PBLE pool tests: the device and its
// control queue pair up (SD updates awaited by register polling), a PF
// memory cache of 16 SDs with object types placed by each test, a PBLE pool
// record with chunk arrays for the PBLE count, and views of what the engine
// peer holds (SDs per function, PD invalidations, update-SDs commands).
#ifndef ZKT_TESTS_ZEL_MODULE5_IWARP_HMC_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE5_IWARP_HMC_SUPPORT_H

#include <errno.h>

#include <sstream>

#include "driver_request.h"
#include "iwarp_test_support.h"
#include "zel/adapters/module5/ulviw_hmc.h"

namespace zkt::test {

class IwarpHmcTest : public IwarpTest {
protected:
    static constexpr u32 kSds = 16;

    void SetUp() override
    {
        IwarpTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartCqp());
        hmc_ = std::make_unique<ulviw_hmc_info>();
        hmc_->signature = ULVIW_SIG_HMC;
        hmc_->hmc_obj = objs_;
        sds_.assign(kSds, ulviw_hmc_sd_entry{});
        hmc_->sd_table.sd_cnt = kSds;
        hmc_->sd_table.sd_entry = sds_.data();
        dev_->hmc_info = hmc_.get();
        blocks_at_start_ = sim_->memory.BlockCount();
    }
    void TearDown() override
    {
        ReleaseAll(hmc_.get());
        for (auto &vf : vfs_)
            ReleaseAll(&vf->hmc_info);
        IwarpTest::TearDown();
    }
    // What a failed test may leave behind.
    void ReleaseAll(ulviw_hmc_info *hmc_info)
    {
        for (u32 i = 0; i < hmc_info->sd_table.sd_cnt; i++) {
            ulviw_hmc_sd_entry &sd = hmc_info->sd_table.sd_entry[i];
            if (!sd.entry_type)
                continue;
            for (u32 j = 0; sd.entry_type == ULVIW_SD_TYPE_PAGED && sd.u.pd_table.pd_entry && j < 512; j++)
                if (sd.u.pd_table.pd_entry[j].valid && !sd.u.pd_table.pd_entry[j].rsrc_pg)
                    ulviw_free_dma_mem(&iwhw_, &sd.u.pd_table.pd_entry[j].bp.addr);
            ulviw_hmc_release_sd(&iwhw_, hmc_info, &sd);
        }
    }

    void Object(u32 type, u64 base, u64 size, u32 count)
    {
        objs_[type].base = base;
        objs_[type].size = size;
        objs_[type].cnt = objs_[type].max_cnt = count;
    }
    ulviw_status Create(u32 type, u32 start, u32 count, u32 entry_type = ULVIW_SD_TYPE_PAGED,
                        ulviw_hmc_info *hmc_info = nullptr)
    {
        ulviw_hmc_create_obj_info info = {};
        info.hmc_info = hmc_info ? hmc_info : hmc_.get();
        info.rsrc_type = type;
        info.start_idx = start;
        info.count = count;
        info.entry_type = entry_type;
        info.is_pf = true;
        return ulviw_sc_create_hmc_obj(dev_.get(), &info);
    }
    ulviw_status Delete(u32 type, u32 start, u32 count)
    {
        ulviw_hmc_del_obj_info info = {};
        info.hmc_info = hmc_.get();
        info.rsrc_type = type;
        info.start_idx = start;
        info.count = count;
        info.is_pf = true;
        return ulviw_sc_del_hmc_obj(dev_.get(), &info);
    }

    ulviw_hmc_sd_entry &Sd(u32 index) { return sds_[index]; }
    ulviw_hmc_pd_entry &Pd(u32 pd) { return sds_[pd / 512].u.pd_table.pd_entry[pd % 512]; }
    // Slot rel of SD index's page directory.
    u64 Slot(u32 index, u32 rel) { return Word(Sd(index).u.pd_table.pd_page_addr.va, rel * 8); }
    // The engine's data word of an SD of function fn (0: not mapped).
    u64 EngineSd(u32 index, u8 fn = 0)
    {
        auto it = engine().hmc.sds.find({fn, index});
        return it == engine().hmc.sds.end() ? 0 : it->second;
    }
    // The headers (word 3) of the update-SDs commands the engine took.
    std::vector<u64> SdCommandHeaders()
    {
        std::vector<u64> headers;
        for (const std::string &line : engine().log) {
            if (line.rfind("cqp ", 0) != 0 || line.find(" op 1f ") == std::string::npos)
                continue;
            std::istringstream words(line.substr(line.find(" op 1f ") + 7));
            std::string word;
            for (int i = 0; i < 4; i++)
                words >> word;
            headers.push_back(std::stoull(word, nullptr, 16));
        }
        return headers;
    }
    // The next device-memory allocation fails.
    void FailNextDma()
    {
        sim_->driver.InjectFailure(ZEL_GROUP_ADAPTER, 10, zkt::sim::SimulatedDriver::Failure::SystemCall, ENOMEM, 1);
    }
    size_t DmaBlocks() { return sim_->memory.BlockCount(); }
    // The kernel hands out device memory in pieces of at most this many
    // bytes (its default: 64 MB).
    void LargestDmaBlock(u64 bytes) { sim_->driver.largest_dma_block = bytes; }
    // A direct SD made by hand with its 2-MB page, valid and programmed.
    void DirectSd(u32 index)
    {
        ASSERT_EQ(ulviw_add_sd_table_entry(&iwhw_, hmc_.get(), index, ULVIW_SD_TYPE_DIRECT, ULVIW_HMC_DIRECT_BP_SIZE),
                  ULVIW_SUCCESS);
        Sd(index).valid = true;
        ASSERT_EQ(ulviw_hmc_sd_one(dev_.get(), 0, Sd(index).u.bp.addr.pa, index, ULVIW_SD_TYPE_DIRECT, true),
                  ULVIW_SUCCESS);
    }

    // A VF record of the PF with its own memory cache of kSds SDs.
    ulviw_vfdev *AddVf(u32 slot, u16 hmc_fn_id)
    {
        auto vf = std::make_unique<ulviw_vfdev>();
        vf->pmf_index = hmc_fn_id;
        vf->iw_vf_idx = (u16)slot;
        vf->hmc_info.signature = ULVIW_SIG_HMC;
        vf->hmc_info.hmc_fn_id = (u8)hmc_fn_id;
        vf->hmc_info.hmc_obj = vf->hmc_obj;
        vf_sds_.emplace_back(kSds, ulviw_hmc_sd_entry{});
        vf->hmc_info.sd_table.sd_cnt = kSds;
        vf->hmc_info.sd_table.sd_entry = vf_sds_.back().data();
        dev_->vf_dev[slot] = vf.get();
        vfs_.push_back(std::move(vf));
        return vfs_.back().get();
    }

    // The PBLE pool record with chunk arrays for the PBLE object's count.
    void MakePool()
    {
        const u32 count = objs_[ULVIW_HMC_IW_PBLE].cnt;
        chunks_256_.assign(count >> 6, ulviw_pble_chunk_info{});
        chunks_4k_.assign(count >> 10, ulviw_pble_chunk_info{});
        pble_ = {};
        pble_.type_info[ULVIW_PBLE_LEVEL_256].chunk_info = chunks_256_.data();
        pble_.type_info[ULVIW_PBLE_LEVEL_4K].chunk_info = chunks_4k_.data();
        dev_->pble_info = &pble_;
    }
    ulviw_pble_type_info &Level(u32 level) { return pble_.type_info[level]; }

    std::unique_ptr<ulviw_hmc_info> hmc_;
    ulviw_hmc_obj_info objs_[ULVIW_HMC_IW_MAX] = {};
    std::vector<ulviw_hmc_sd_entry> sds_;
    std::vector<std::unique_ptr<ulviw_vfdev>> vfs_;
    std::vector<std::vector<ulviw_hmc_sd_entry>> vf_sds_;
    ulviw_pble_info pble_ = {};
    std::vector<ulviw_pble_chunk_info> chunks_256_, chunks_4k_;
    size_t blocks_at_start_ = 0;
};

} // namespace zkt::test

#endif
