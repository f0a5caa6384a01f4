// The LAN host memory cache: sizing and its limits, the SD table kept across
// sizings, direct and paged backing with the fall-back, the registers the
// simulated device reads, object addresses, clearing one context, shutdown,
// and the context packer against an independent one.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_lan_hmc.h"
#include "zel/adapters/module5/ulvo_osdep.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorHmc;

class UlvoLanHmcTest : public BrenmoorTest {
protected:
    void TearDown() override
    {
        if (hw_)
            ulvo_shutdown_lan_hmc(hw_);
        BrenmoorTest::TearDown();
    }
    // DMA memory of the given size, zeroed; freed with the fixture.
    u8 *Dma(u32 size)
    {
        blocks_.emplace_back();
        EXPECT_EQ(ulvo_allocate_dma_mem(hw_, &blocks_.back(), ULVO_DMA_MEM, size, 4096), ULVO_SUCCESS);
        Fill(blocks_.back().va, 0, size);
        return (u8 *)blocks_.back().va;
    }
    // Device memory is reached through the OS layer's copies only.
    static void Fill(void *at, u8 value, u32 size) { ulvo_memset_zkt(at, value, size, ULVO_DMA_MEM); }
    static std::vector<u8> Bytes(const void *at, u32 size)
    {
        std::vector<u8> out(size);
        ulvo_memcpy_zkt(out.data(), at, size, ULVO_DMA_TO_NONDMA);
        return out;
    }
    void FreeDma()
    {
        for (auto &block : blocks_)
            ulvo_free_dma_mem(hw_, &block);
        blocks_.clear();
    }
    std::vector<ulvo_dma_mem> blocks_;
};

TEST_F(UlvoLanHmcTest, SizingLimitsAndTheSdTable)
{
    // Exactly the controller's maximum of transmit contexts is accepted; one
    // more fails and leaves no object table behind.
    EXPECT_EQ(ulvo_init_lan_hmc(hw_, BrenmoorHmc::kQueueMax, 1, 0, 0), ULVO_SUCCESS);
    EXPECT_NE(hw_->hmc.objects, nullptr);
    EXPECT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
    std::string text = DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] {
        EXPECT_EQ(ulvo_init_lan_hmc(hw_, BrenmoorHmc::kQueueMax + 1, 1, 0, 0), ULVO_ERR_INVALID_HMC_OBJ_COUNT);
    });
    EXPECT_EQ(hw_->hmc.objects, nullptr);
    EXPECT_EQ(hw_->hmc.objects_memory.va, nullptr);
    EXPECT_NE(text.find("Tx context: asks for 0x601 but max allowed is 0x600, returns error -50"), std::string::npos)
        << text;
    text = DebugOutput(ZEL_DEBUG_SHARED_CODE,
                       [&] { EXPECT_EQ(ulvo_init_lan_hmc(hw_, 1, BrenmoorHmc::kQueueMax + 1, 0, 0), -50); });
    EXPECT_NE(text.find("Rx context"), std::string::npos) << text;

    // 64 + 64 queues: 10240 bytes in one SD; the receive area follows the
    // transmit one.
    ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
    EXPECT_EQ(hw_->hmc.objects[ULVO_HMC_LAN_FULL].size, 10240u);
    EXPECT_EQ(hw_->hmc.objects[ULVO_HMC_LAN_RX].base, 8192u);
    EXPECT_EQ(hw_->hmc.objects[ULVO_HMC_LAN_FULL].count, 128u);
    EXPECT_EQ(hw_->hmc.sd_count, 1u);
    EXPECT_EQ(hw_->hmc.signature, ULVO_HMC_SIGNATURE);
    // A second sizing keeps the SD table even when more would be needed.
    ulvo_segment_descriptor *table = hw_->hmc.sd_entries;
    ASSERT_EQ(ulvo_init_lan_hmc(hw_, 1536, 1536, 4096, 8192), ULVO_SUCCESS);
    EXPECT_EQ(hw_->hmc.sd_entries, table);
    EXPECT_EQ(hw_->hmc.sd_count, 1u);
    // Every area is raised to 512 bytes with the sizes the device reports.
    EXPECT_EQ(ulvo_calculate_l2fpm_size(hw_, 1, 1, 1, 1), 4u * 512);
    EXPECT_EQ(ulvo_align_l2obj_base(513), 1024u);
    // A device with 256-byte transmit contexts: the FPM is sized with the
    // same object sizes the bases are laid out with, so the receive area
    // does not run past it.
    ASSERT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
    model().registers().Poke(BrenmoorHmc::kTxObjectSize, 8);
    ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
    EXPECT_EQ(hw_->hmc.objects[ULVO_HMC_LAN_RX].base, 64u * 256);
    EXPECT_EQ(hw_->hmc.objects[ULVO_HMC_LAN_FULL].size, 64u * 256 + 64 * 32);
}

TEST_F(UlvoLanHmcTest, DirectAndPagedBackingOnTheDevice)
{
    struct Case {
        u32 queues;
        u32 model;
        s32 status;
        u32 sd_type;
        u64 largest_block = 64ull << 20; // what the kernel gives in one piece
    };
    // 64 queues fit a direct block the platform gives, and so do 1536 (240
    // KiB); where the kernel gives at most 128 KiB in one piece, model 0
    // pages the 1536 and model 1 fails.
    const Case cases[] = {
        {64, ULVO_HMC_MODEL_DIRECT_PREFERRED, ULVO_SUCCESS, ULVO_SD_TYPE_DIRECT},
        {1536, ULVO_HMC_MODEL_DIRECT_PREFERRED, ULVO_SUCCESS, ULVO_SD_TYPE_DIRECT},
        {1536, ULVO_HMC_MODEL_DIRECT_PREFERRED, ULVO_SUCCESS, ULVO_SD_TYPE_PAGED, 128u << 10},
        {1536, ULVO_HMC_MODEL_DIRECT_ONLY, ULVO_ERR_NO_MEMORY, 0, 128u << 10},
        {64, ULVO_HMC_MODEL_PAGED_ONLY, ULVO_SUCCESS, ULVO_SD_TYPE_PAGED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.queues << " queues, model " << c.model << ", blocks up to "
                                        << c.largest_block);
        sim_->driver.largest_dma_block = c.largest_block;
        ASSERT_EQ(ulvo_init_lan_hmc(hw_, c.queues, c.queues, 0, 0), ULVO_SUCCESS);
        EXPECT_EQ(ulvo_configure_lan_hmc(hw_, c.model), c.status);
        EXPECT_EQ(hw_->hmc.sd_entries[0].entry_type, c.sd_type);
        EXPECT_EQ(model().hmc().valid_segments(), c.status ? 0u : 1u);
        if (!c.status) {
            auto &r = model().registers();
            EXPECT_EQ(r.Peek(BrenmoorHmc::kTxCount), c.queues);
            EXPECT_EQ(r.Peek(BrenmoorHmc::kRxCount), c.queues);
            EXPECT_EQ(r.Peek(BrenmoorHmc::kRxBase), (c.queues * 128u) >> 9);
            // A context written by the driver is found by the device through
            // the same segment and page tables.
            ulvo_hmc_tx_context tx = {};
            tx.base = 0x12345000ull >> 7;
            tx.length = 256;
            tx.head_wb_enable = 1;
            tx.head_wb_address = 0xABCDE0;
            ASSERT_EQ(ulvo_set_lan_tx_queue_context(hw_, (u16)(c.queues - 1), &tx), ULVO_SUCCESS);
            zkt::sim::BrenmoorQueueContext seen;
            ASSERT_TRUE(model().hmc().Context(1, c.queues - 1, &seen));
            EXPECT_EQ(seen.ring, 0x12345000ull);
            EXPECT_EQ(seen.length, 256u);
            EXPECT_TRUE(seen.head_write_back);
            EXPECT_EQ(seen.head_address, 0xABCDE0u);
        }
        const u32 invalidations = model().hmc().pd_invalidations();
        EXPECT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
        EXPECT_EQ(model().hmc().valid_segments(), 0u);
        if (!c.status && c.sd_type == ULVO_SD_TYPE_PAGED) {
            // Every backed page is invalidated on the device.
            const u32 pages = (u32)((ulvo_calculate_l2fpm_size(hw_, c.queues, c.queues, 0, 0) + 4095) / 4096);
            EXPECT_EQ(model().hmc().pd_invalidations() - invalidations, pages);
        }
        u8 *va = nullptr;
        EXPECT_EQ(ulvo_hmc_get_object_va(hw_, &va, ULVO_HMC_LAN_TX, 0), ULVO_ERR_BAD_PTR) << "after shutdown";
    }
    ASSERT_EQ(ulvo_init_lan_hmc(hw_, 1, 1, 0, 0), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_configure_lan_hmc(hw_, 3), ULVO_ERR_INVALID_SD_TYPE);
}

TEST_F(UlvoLanHmcTest, ObjectRangesAndClearingOneContext)
{
    ASSERT_EQ(ulvo_init_lan_hmc(hw_, 8, 8, 0, 0), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_configure_lan_hmc(hw_, ULVO_HMC_MODEL_DIRECT_PREFERRED), ULVO_SUCCESS);
    u8 *va = nullptr;
    EXPECT_EQ(ulvo_hmc_get_object_va(hw_, &va, ULVO_HMC_LAN_RX, 8), ULVO_ERR_INVALID_HMC_OBJ_INDEX);
    EXPECT_EQ(ulvo_hmc_get_object_va(hw_, nullptr, ULVO_HMC_LAN_RX, 0), ULVO_ERR_BAD_PTR);
    ulvo_hmc_create_record create = {&hw_->hmc, ULVO_HMC_LAN_TX, 8, 1, ULVO_SD_TYPE_DIRECT, 0};
    EXPECT_EQ(ulvo_create_lan_hmc_object(hw_, &create), ULVO_ERR_INVALID_HMC_OBJ_INDEX);
    create.first = 4;
    create.count = 5;
    EXPECT_EQ(ulvo_create_lan_hmc_object(hw_, &create), ULVO_ERR_INVALID_HMC_OBJ_COUNT);
    EXPECT_EQ(ulvo_create_lan_hmc_object(hw_, nullptr), ULVO_ERR_BAD_PTR);

    // Clearing queue 1's context zeroes its 128 bytes and nothing around them.
    u8 *first = nullptr;
    ASSERT_EQ(ulvo_hmc_get_object_va(hw_, &first, ULVO_HMC_LAN_TX, 0), ULVO_SUCCESS);
    Fill(first, 0xA5, 3 * 128);
    ASSERT_EQ(ulvo_clear_lan_tx_queue_context(hw_, 1), ULVO_SUCCESS);
    std::vector<u8> seen = Bytes(first, 3 * 128);
    for (u32 i = 0; i < 3 * 128; i++)
        ASSERT_EQ(seen[i], i / 128 == 1 ? 0 : 0xA5) << i;
    u8 *rx = nullptr;
    ASSERT_EQ(ulvo_hmc_get_object_va(hw_, &rx, ULVO_HMC_LAN_RX, 2), ULVO_SUCCESS);
    EXPECT_EQ(rx, first + 1024 + 64);
    Fill(rx - 32, 0x5A, 96);
    ASSERT_EQ(ulvo_clear_lan_rx_queue_context(hw_, 2), ULVO_SUCCESS);
    seen = Bytes(rx - 32, 96);
    for (u32 i = 0; i < 96; i++)
        ASSERT_EQ(seen[i], i / 32 == 1 ? 0 : 0x5A) << i;
    // A queue outside the object passes the lookup's failure on.
    ulvo_hmc_rx_context context = {};
    EXPECT_EQ(ulvo_set_lan_rx_queue_context(hw_, 8, &context), ULVO_ERR_INVALID_HMC_OBJ_INDEX);
}

// A sizing short of heap memory leaves no object table behind, not even the
// one an earlier sizing made: a stale pointer to the freed table would send
// the next lookup or the shutdown into freed memory.
TEST_F(UlvoLanHmcTest, SizingShortOfHeapMemoryLeavesNoTableBehind)
{
    struct Case {
        const char *name;
        bool sized_before;
        u32 heap_size; // heap allocations of this size fail
    };
    const Case cases[] = {
        {"object table", false, ULVO_HMC_OBJECT_TABLE_SIZE},
        {"object table of a second sizing", true, ULVO_HMC_OBJECT_TABLE_SIZE},
        {"SD table", false, (u32)sizeof(ulvo_segment_descriptor)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sized_before) {
            ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
        }
        {
            zkt::sim::HeapShortage shortage(c.heap_size);
            EXPECT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_ERR_NO_MEMORY);
            EXPECT_EQ(shortage.refused(), 1u);
        }
        ASSERT_EQ(hw_->hmc.objects, nullptr);
        EXPECT_EQ(hw_->hmc.objects_memory.va, nullptr);
        u8 *va = nullptr;
        EXPECT_EQ(ulvo_hmc_get_object_va(hw_, &va, ULVO_HMC_LAN_TX, 0), ULVO_ERR_BAD_PTR);
        EXPECT_EQ(ulvo_configure_lan_hmc(hw_, ULVO_HMC_MODEL_DIRECT_ONLY), ULVO_ERR_BAD_PTR);
        EXPECT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_ERR_BAD_PTR);
        EXPECT_EQ(hw_->hmc.sd_entries, nullptr);
        EXPECT_EQ(hw_->hmc.sd_count, 0u);
        // Nothing left over stands in the way of the next start.
        ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
        ASSERT_EQ(ulvo_configure_lan_hmc(hw_, ULVO_HMC_MODEL_DIRECT_ONLY), ULVO_SUCCESS);
        EXPECT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
    }
}

// The sizing reads each object's limit and size from the controller. A
// read that failed sized the object from zeros: one-byte contexts laid over
// each other and a limit of 0. The read's failure is the answer, with no
// table left behind, and the next sizing works.
TEST_F(UlvoLanHmcTest, SizingOverAnUnreadableObjectRegisterLeavesNoTable)
{
    for (const u32 reg : {(u32)ULVO_GLHMC_LANQMAX, (u32)ULVO_GLHMC_LANRXOBJSZ, (u32)ULVO_GLHMC_FCOEFOBJSZ}) {
        SCOPED_TRACE(testing::Message() << std::hex << reg);
        model().injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), (s32)ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the read was not reached";
        EXPECT_EQ(hw_->hmc.objects, nullptr);
        ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
        EXPECT_EQ(hw_->hmc.objects[ULVO_HMC_LAN_FULL].size,
                  ulvo_calculate_l2fpm_size(hw_, 64, 64, 0, 0));
    }
}

// A paged creation short of memory (the SD's PD entries, its first or its
// last page) fails with the shortage, gives every block back and leaves no
// segment valid on the device; the next creation starts from clean tables.
TEST_F(UlvoLanHmcTest, APagedCreationShortOfMemoryGivesBackWhatItTook)
{
    struct Case {
        const char *name;
        int dma_spared; // DMA blocks let through before the refusal; -1: none refused
        u32 heap_size;  // heap allocations of this size fail; 0: none
    };
    // 64 + 64 queues: 10240 bytes, one SD page and three PD pages.
    const Case cases[] = {
        {"PD entries", -1, (u32)(sizeof(ulvo_pd_entry) * ULVO_HMC_PD_PER_SD)},
        {"first PD page", 1, 0},
        {"last PD page", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
        const size_t blocks = sim_->memory.BlockCount();
        const u32 invalidations = model().hmc().pd_invalidations();
        if (c.dma_spared >= 0)
            model().injected_faults().RefuseAllocations(1, (u32)c.dma_spared);
        {
            std::unique_ptr<zkt::sim::HeapShortage> shortage;
            if (c.heap_size)
                shortage = std::make_unique<zkt::sim::HeapShortage>(c.heap_size);
            EXPECT_EQ(ulvo_configure_lan_hmc(hw_, ULVO_HMC_MODEL_PAGED_ONLY), ULVO_ERR_NO_MEMORY);
            if (shortage) {
                EXPECT_EQ(shortage->refused(), 1u);
            }
        }
        model().injected_faults().Clear();
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "every block given back";
        EXPECT_EQ(model().hmc().valid_segments(), 0u);
        EXPECT_EQ(model().hmc().pd_invalidations() - invalidations, c.dma_spared > 1 ? (u32)c.dma_spared - 1 : 0u)
            << "the pages already added are taken off the device";
        const ulvo_segment_descriptor &sd = hw_->hmc.sd_entries[0];
        EXPECT_EQ(sd.valid, 0);
        EXPECT_EQ(sd.entry_type, 0u);
        EXPECT_EQ(hw_->hmc.sd_references, 0u);
        ASSERT_EQ(ulvo_configure_lan_hmc(hw_, ULVO_HMC_MODEL_PAGED_ONLY), ULVO_SUCCESS);
        EXPECT_EQ(model().hmc().valid_segments(), 1u);
        EXPECT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks);
    }
}

// A creation over an SD already backed with the other type is refused and
// counts no reference on it: a reference left behind would keep the SD
// valid on the device, and its block allocated, past the shutdown.
TEST_F(UlvoLanHmcTest, AnSdBackedWithTheOtherTypeIsRefusedAndKeepsItsReferences)
{
    struct Case {
        u32 backed_model, asked_type;
    };
    const Case cases[] = {
        {ULVO_HMC_MODEL_DIRECT_ONLY, ULVO_SD_TYPE_PAGED},
        {ULVO_HMC_MODEL_PAGED_ONLY, ULVO_SD_TYPE_DIRECT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "backed by model " << c.backed_model << ", asked type " << c.asked_type);
        const size_t blocks = sim_->memory.BlockCount();
        ASSERT_EQ(ulvo_init_lan_hmc(hw_, 8, 8, 0, 0), ULVO_SUCCESS);
        ASSERT_EQ(ulvo_configure_lan_hmc(hw_, c.backed_model), ULVO_SUCCESS);
        const ulvo_segment_descriptor before = hw_->hmc.sd_entries[0];
        ulvo_hmc_create_record create = {&hw_->hmc, ULVO_HMC_LAN_TX, 0, 1, c.asked_type, 0};
        EXPECT_EQ(ulvo_create_lan_hmc_object(hw_, &create), ULVO_ERR_INVALID_SD_TYPE);
        const ulvo_segment_descriptor &sd = hw_->hmc.sd_entries[0];
        EXPECT_EQ(sd.valid, 1);
        EXPECT_EQ(sd.entry_type, before.entry_type);
        EXPECT_EQ(sd.u.direct.references, before.u.direct.references);
        EXPECT_EQ(sd.u.paged.references, before.u.paged.references);
        u8 *va = nullptr;
        EXPECT_EQ(ulvo_hmc_get_object_va(hw_, &va, ULVO_HMC_LAN_TX, 0), ULVO_SUCCESS) << "the backing stays";
        EXPECT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
        EXPECT_EQ(model().hmc().valid_segments(), 0u);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "every block given back";
    }
}

// Objects whose memory is not backed (sized but never configured, or their
// backing deleted) have no address: the queue-context writers get the
// refusal instead of writing through a null or freed block.
TEST_F(UlvoLanHmcTest, ObjectsWithoutBackingHaveNoAddress)
{
    struct Case {
        const char *name;
        int model;               // -1: sized only
        u32 deleted_type;        // with its whole range; ULVO_HMC_OBJECT_COUNT: nothing deleted
        s32 tx_status, rx_status; // the address of object 0 of each type
    };
    const Case cases[] = {
        {"sized, never configured", -1, ULVO_HMC_OBJECT_COUNT, ULVO_ERR_BAD_PTR, ULVO_ERR_BAD_PTR},
        {"direct, all deleted", ULVO_HMC_MODEL_DIRECT_ONLY, ULVO_HMC_LAN_FULL, ULVO_ERR_BAD_PTR, ULVO_ERR_BAD_PTR},
        {"paged, all deleted", ULVO_HMC_MODEL_PAGED_ONLY, ULVO_HMC_LAN_FULL, ULVO_ERR_BAD_PTR, ULVO_ERR_BAD_PTR},
        // The transmit contexts' pages go; the receive ones keep the SD.
        {"paged, transmit deleted", ULVO_HMC_MODEL_PAGED_ONLY, ULVO_HMC_LAN_TX, ULVO_ERR_BAD_PTR, ULVO_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 64 + 64 queues: the transmit contexts fill pages 0 and 1, the
        // receive ones page 2.
        ASSERT_EQ(ulvo_init_lan_hmc(hw_, 64, 64, 0, 0), ULVO_SUCCESS);
        if (c.model >= 0) {
            ASSERT_EQ(ulvo_configure_lan_hmc(hw_, (u32)c.model), ULVO_SUCCESS);
        }
        if (c.deleted_type < ULVO_HMC_OBJECT_COUNT) {
            const u32 count = hw_->hmc.objects[c.deleted_type].count;
            ulvo_hmc_delete_record remove = {&hw_->hmc, c.deleted_type, 0, count};
            ASSERT_EQ(ulvo_delete_lan_hmc_object(hw_, &remove), ULVO_SUCCESS);
        }
        u8 *va = nullptr;
        EXPECT_EQ(ulvo_hmc_get_object_va(hw_, &va, ULVO_HMC_LAN_TX, 0), c.tx_status);
        EXPECT_EQ(ulvo_hmc_get_object_va(hw_, &va, ULVO_HMC_LAN_RX, 0), c.rx_status);
        ulvo_hmc_tx_context tx = {};
        EXPECT_EQ(ulvo_set_lan_tx_queue_context(hw_, 0, &tx), c.tx_status);
        EXPECT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
    }
}

TEST_F(UlvoLanHmcTest, Width1MemberAtBit119)
{
    // Only bit 7 of context byte 14 follows the member, in both directions.
    for (u8 fill : {0x00, 0xFF}) {
        u8 *context = Dma(32);
        Fill(context, fill, 32);
        const ulvo_context_field row[] = {{(u16)offsetof(ulvo_hmc_rx_context, tag_select), 1, 1, 119}, {0, 0, 0, 0}};
        ulvo_hmc_rx_context record = {};
        record.tag_select = fill ? 0 : 0xFF;
        ASSERT_EQ(ulvo_set_hmc_context(context, row, (const u8 *)&record), ULVO_SUCCESS);
        const std::vector<u8> seen = Bytes(context, 32);
        for (u32 i = 0; i < 32; i++)
            EXPECT_EQ(seen[i], i == 14 ? (u8)(fill ^ 0x80) : fill) << i;
    }
    FreeDma();
}

TEST_F(UlvoLanHmcTest, ContextsMatchAnIndependentPacker)
{
    // Each member alone at its full width (the 16-bit members at bits 399,
    // 415, 614, 132 and 148 spill into a third byte and must be kept whole),
    // then all of them at once; unpacking gives the record back.
    int status = 0;
    const std::string output = Python("hmc_pack.py", {}, &status);
    ASSERT_EQ(status, 0) << output;
    std::istringstream lines(output);
    std::string kind, record_hex, context_hex;
    int cases = 0;
    auto bytes = [](const std::string &hex) {
        std::vector<u8> out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back((u8)std::stoul(hex.substr(i, 2), nullptr, 16));
        return out;
    };
    u8 *context = Dma(128);
    while (lines >> kind >> record_hex >> context_hex) {
        const bool tx = kind == "tx";
        const std::vector<u8> record = bytes(record_hex), expected = bytes(context_hex);
        ASSERT_EQ(record.size(), tx ? sizeof(ulvo_hmc_tx_context) : sizeof(ulvo_hmc_rx_context));
        const ulvo_context_field *table = tx ? ulvo_hmc_tx_context_table() : ulvo_hmc_rx_context_table();
        Fill(context, 0, 128);
        ASSERT_EQ(ulvo_set_hmc_context(context, table, record.data()), ULVO_SUCCESS);
        EXPECT_EQ(Bytes(context, (u32)expected.size()), expected) << kind << " " << record_hex;
        std::vector<u8> back(record.size(), 0);
        ASSERT_EQ(ulvo_get_hmc_context(context, table, back.data()), ULVO_SUCCESS);
        EXPECT_EQ(back, record) << kind << " " << record_hex;
        cases++;
    }
    EXPECT_EQ(cases, 24 + 1 + 57 + 1);
    FreeDma();
}

} // namespace
} // namespace zkt::test
