// The LAN host memory cache: sizing of the four object areas, their backing
// by segment descriptors (direct blocks or pages of page descriptors), the
// register programming, deletion, shutdown and object addresses.
#include "ulvo_lan_hmc.h"

#include "ulvo_osdep.h"

static_assert(sizeof(ulvo_hmc_object) == 24, "object record");
static_assert(sizeof(ulvo_hmc_object) * ULVO_HMC_OBJECT_COUNT == ULVO_HMC_OBJECT_TABLE_SIZE, "object table");
static_assert(sizeof(ulvo_segment_descriptor) == 64, "SD entry");
static_assert(sizeof(ulvo_pd_entry) == 48, "PD entry");

namespace {

// Limit and object-size registers of types 1 to 4, with their names in the
// sizing message; base and count registers of the same types.
struct ObjectRegisters {
    u32 maximum;
    u32 size;
    u32 base;
    u32 count;
    const char *name;
};
constexpr ObjectRegisters kObjectRegisters[ULVO_HMC_OBJECT_COUNT] = {
    {0, 0, 0, 0, ""},
    {ULVO_GLHMC_LANQMAX, ULVO_GLHMC_LANTXOBJSZ, ULVO_GLHMC_LANTXBASE, ULVO_GLHMC_LANTXCNT, "Tx context"},
    {ULVO_GLHMC_LANQMAX, ULVO_GLHMC_LANRXOBJSZ, ULVO_GLHMC_LANRXBASE, ULVO_GLHMC_LANRXCNT, "Rx context"},
    {ULVO_GLHMC_FCOEMAX, ULVO_GLHMC_FCOEDDPOBJSZ, ULVO_GLHMC_FCOEDDPBASE, ULVO_GLHMC_FCOEDDPCNT, "FCoE context"},
    {ULVO_GLHMC_FCOEFMAX, ULVO_GLHMC_FCOEFOBJSZ, ULVO_GLHMC_FCOEFBASE, ULVO_GLHMC_FCOEFCNT, "FCoE filter"},
};

bool RecordReady(const ulvo_lan_hmc_record *hmc)
{
    return hmc && hmc->objects && hmc->signature == ULVO_HMC_SIGNATURE;
}

void ProgramSd(hw_40g *hw, u32 index, u64 address, u32 type, bool valid)
{
    const u32 low_bits = 0x800u | (type == ULVO_SD_TYPE_DIRECT ? 0x2u : 0u) | (valid ? 0x1u : 0u);
    ulvo_wr32(hw, ULVO_PFHMC_SDDATAHIGH, valid ? (u32)(address >> 32) : 0);
    ulvo_wr32(hw, ULVO_PFHMC_SDDATALOW, (valid ? (u32)address : 0) | low_bits);
    ulvo_wr32(hw, ULVO_PFHMC_SDCMD, index | 0x80000000u);
}

// An SD added in a creation that failed before it was programmed: gives its
// memory back and forgets it.
void DropUnprogrammedSd(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index)
{
    ulvo_segment_descriptor *sd = &hmc->sd_entries[index];
    if (sd->valid)
        return;
    if (sd->entry_type == ULVO_SD_TYPE_PAGED) {
        if (sd->u.paged.page.va)
            ulvo_free_dma_mem(hw, &sd->u.paged.page);
        if (sd->u.paged.entries_memory.va)
            ulvo_free_virt_mem(hw, &sd->u.paged.entries_memory);
    } else if (sd->entry_type == ULVO_SD_TYPE_DIRECT && sd->u.direct.memory.va) {
        ulvo_free_dma_mem(hw, &sd->u.direct.memory);
    } else {
        return;
    }
    *sd = {};
    if (hmc->sd_references)
        hmc->sd_references--;
}

// The PDs of [first, limit) that fall inside SD j.
void PdRangeOfSd(u32 j, u64 pd_first, u64 pd_limit, u64 *begin, u64 *end)
{
    const u64 sd_begin = (u64)j * ULVO_HMC_PD_PER_SD;
    *begin = pd_first > sd_begin ? pd_first : sd_begin;
    const u64 sd_end = sd_begin + ULVO_HMC_PD_PER_SD;
    *end = pd_limit < sd_end ? pd_limit : sd_end;
}

// The removal's preparation: refused while references remain.
s32 ReleaseSd(ulvo_lan_hmc_record *hmc, ulvo_segment_descriptor *sd, u32 references)
{
    if (references)
        return ULVO_ERR_NOT_READY;
    sd->valid = 0;
    if (hmc->sd_references)
        hmc->sd_references--;
    return ULVO_SUCCESS;
}

} // namespace

u64 ulvo_align_l2obj_base(u64 offset)
{
    return (offset + 511) & ~511ull;
}

// The object areas laid out one after the other, each raised to 512 bytes,
// with the object sizes the controller reports (the same ones the bases use).
u64 ulvo_calculate_l2fpm_size(hw_40g *hw, u32 tx_count, u32 rx_count, u32 fcoe_count, u32 filter_count)
{
    const u32 counts[ULVO_HMC_OBJECT_COUNT] = {0, tx_count, rx_count, fcoe_count, filter_count};
    u64 size = 0;
    for (u32 type = ULVO_HMC_LAN_TX; type < ULVO_HMC_OBJECT_COUNT; type++) {
        const u64 object_size = 1ull << (ulvo_rd32(hw, kObjectRegisters[type].size) & 0x3F);
        size = ulvo_align_l2obj_base(size + (u64)counts[type] * object_size);
    }
    return size;
}

s32 ulvo_init_lan_hmc(hw_40g *hw, u32 tx_count, u32 rx_count, u32 fcoe_count, u32 filter_count)
{
    if (!hw)
        return ULVO_ERR_BAD_PTR;
    ulvo_lan_hmc_record *hmc = &hw->hmc;
    hmc->signature = ULVO_HMC_SIGNATURE;
    hmc->function_id = hw->pf_id;
    // The table of an earlier sizing goes first: no pointer to it may
    // outlive it, whatever the new allocation gives.
    if (hmc->objects_memory.va)
        ulvo_free_virt_mem(hw, &hmc->objects_memory);
    hmc->objects = nullptr;
    s32 status = ulvo_allocate_virt_mem(hw, &hmc->objects_memory, ULVO_HMC_OBJECT_TABLE_SIZE);
    if (status)
        return status;
    hmc->objects = (ulvo_hmc_object *)hmc->objects_memory.va;
    ulvo_hmc_object *full = &hmc->objects[ULVO_HMC_LAN_FULL];
    full->max_count = 0;
    full->count = 0;
    full->base = 0;
    full->size = 0;

    const u32 counts[ULVO_HMC_OBJECT_COUNT] = {0, tx_count, rx_count, fcoe_count, filter_count};
    u64 next_base = 0;
    for (u32 type = ULVO_HMC_LAN_TX; type < ULVO_HMC_OBJECT_COUNT; type++) {
        ulvo_hmc_object *object = &hmc->objects[type];
        const ObjectRegisters &registers = kObjectRegisters[type];
        // A limit or object size that cannot be read sizes nothing: read as
        // 0 the objects would be one byte each and overlap in the FPM.
        u32 maximum = 0, size_code = 0;
        s32 read = ulvo_rd32_status(hw, registers.maximum, &maximum);
        if (read == ULVO_SUCCESS)
            read = ulvo_rd32_status(hw, registers.size, &size_code);
        if (read != ULVO_SUCCESS) {
            ulvo_free_virt_mem(hw, &hmc->objects_memory);
            hmc->objects = nullptr;
            return read;
        }
        object->max_count = maximum;
        object->count = counts[type];
        object->base = type == ULVO_HMC_LAN_TX ? 0 : ulvo_align_l2obj_base(next_base);
        object->size = 1ull << (size_code & 0x3F);
        if (object->count > object->max_count) {
            status = ULVO_ERR_INVALID_HMC_OBJ_COUNT;
            ulvo_debug(hw, 0x40, "%s: ulvo_init_lan_hmc: %s: asks for 0x%x but max allowed is 0x%x, returns error %d\n",
                       "ulvo_init_lan_hmc", registers.name, object->count, object->max_count, (int)status);
            ulvo_free_virt_mem(hw, &hmc->objects_memory);
            hmc->objects = nullptr;
            return status;
        }
        next_base = object->base + (u64)object->count * object->size;
        full->max_count += object->max_count;
        full->count += object->count;
    }
    hmc->first_sd_index = 0;
    hmc->sd_references = 0;

    // The FPM ends where the last object's area, raised to 512 bytes, ends:
    // what ulvo_calculate_l2fpm_size gives, from the sizes read above.
    const u64 fpm_size = ulvo_align_l2obj_base(next_base);
    if (!hmc->sd_entries) {
        hmc->sd_count = (u32)((fpm_size + ULVO_HMC_SD_SIZE - 1) / ULVO_HMC_SD_SIZE);
        status = ulvo_allocate_virt_mem(hw, &hmc->sd_table_memory,
                                        (u32)(sizeof(ulvo_segment_descriptor) * hmc->sd_count));
        if (status) {
            hmc->sd_count = 0;
            ulvo_free_virt_mem(hw, &hmc->objects_memory);
            hmc->objects = nullptr;
            return status;
        }
        hmc->sd_entries = (ulvo_segment_descriptor *)hmc->sd_table_memory.va;
    }
    full->size = fpm_size;
    return ULVO_SUCCESS;
}

s32 ulvo_configure_lan_hmc(hw_40g *hw, u32 model)
{
    if (!hw || !RecordReady(&hw->hmc))
        return ULVO_ERR_BAD_PTR;
    ulvo_lan_hmc_record *hmc = &hw->hmc;
    ulvo_hmc_create_record record = {hmc, ULVO_HMC_LAN_FULL, 0, 1, ULVO_SD_TYPE_DIRECT,
                                     hmc->objects[ULVO_HMC_LAN_FULL].size};
    s32 status;
    switch (model) {
    case ULVO_HMC_MODEL_DIRECT_PREFERRED:
    case ULVO_HMC_MODEL_DIRECT_ONLY:
        status = ulvo_create_lan_hmc_object(hw, &record);
        if (status && model == ULVO_HMC_MODEL_DIRECT_PREFERRED) {
            record.sd_type = ULVO_SD_TYPE_PAGED;
            status = ulvo_create_lan_hmc_object(hw, &record);
        }
        break;
    case ULVO_HMC_MODEL_PAGED_ONLY:
        record.sd_type = ULVO_SD_TYPE_PAGED;
        status = ulvo_create_lan_hmc_object(hw, &record);
        break;
    default:
        status = ULVO_ERR_INVALID_SD_TYPE;
        ulvo_debug(hw, 0x40, "%s: ulvo_configure_lan_hmc: Unknown SD type: %d\n", "ulvo_configure_lan_hmc",
                   (int)status);
        return status;
    }
    if (status)
        return status;
    for (u32 type = ULVO_HMC_LAN_TX; type < ULVO_HMC_OBJECT_COUNT; type++) {
        const ulvo_hmc_object &object = hmc->objects[type];
        ulvo_wr32(hw, kObjectRegisters[type].base + 4u * hmc->function_id, (u32)((object.base & 0xFFFFFF) >> 9));
        ulvo_wr32(hw, kObjectRegisters[type].count + 4u * hmc->function_id, object.count);
    }
    return ULVO_SUCCESS;
}

s32 ulvo_add_sd_table_entry(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 sd_index, u32 type, u64 direct_size)
{
    if (!hmc || !hmc->sd_entries) {
        ulvo_debug(hw, 0x40, "ulvo_add_sd_table_entry: bad sd_entry\n");
        return ULVO_ERR_BAD_PTR;
    }
    if (sd_index >= hmc->sd_count) {
        ulvo_debug(hw, 0x40, "ulvo_add_sd_table_entry: bad sd_index\n");
        return ULVO_ERR_INVALID_SD_INDEX;
    }
    ulvo_segment_descriptor *sd = &hmc->sd_entries[sd_index];
    if (!sd->valid) {
        const bool paged = type == ULVO_SD_TYPE_PAGED;
        ulvo_dma_mem memory = {};
        const u64 size = paged ? ULVO_HMC_PAGE_SIZE : direct_size;
        s32 status = ulvo_allocate_dma_mem(hw, &memory, ULVO_DMA_MEM, size, ULVO_HMC_PAGE_SIZE);
        if (status)
            return status;
        ulvo_memset_zkt(memory.va, 0, memory.size, ULVO_DMA_MEM);
        if (paged) {
            ulvo_virt_mem entries = {};
            status = ulvo_allocate_virt_mem(hw, &entries, sizeof(ulvo_pd_entry) * ULVO_HMC_PD_PER_SD);
            if (status) {
                ulvo_free_dma_mem(hw, &memory);
                return status;
            }
            sd->u.paged.entries_memory = entries;
            sd->u.paged.entries = (ulvo_pd_entry *)entries.va;
            sd->u.paged.page = memory;
            sd->u.paged.references = 0;
            sd->u.paged.sd_index = sd_index;
        } else {
            sd->u.direct.memory = memory;
            sd->u.direct.index = sd_index;
            sd->u.direct.entry_type = ULVO_SD_TYPE_DIRECT;
            sd->u.direct.references = 0;
        }
        sd->entry_type = type;
        hmc->sd_references++;
    }
    if (sd->entry_type == ULVO_SD_TYPE_DIRECT)
        sd->u.direct.references++;
    return ULVO_SUCCESS;
}

s32 ulvo_add_pd_table_entry(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 pd_index, ulvo_dma_mem *page)
{
    if (!hmc || !hmc->sd_entries)
        return ULVO_ERR_BAD_PTR;
    const u32 sd_index = pd_index / ULVO_HMC_PD_PER_SD;
    if (sd_index >= hmc->sd_count) {
        ulvo_debug(hw, 0x40, "ulvo_add_pd_table_entry: bad pd_index\n");
        return ULVO_ERR_INVALID_PAGE_DESC_INDEX;
    }
    ulvo_segment_descriptor *sd = &hmc->sd_entries[sd_index];
    if (sd->entry_type != ULVO_SD_TYPE_PAGED)
        return ULVO_SUCCESS;
    const u32 rel = pd_index % ULVO_HMC_PD_PER_SD;
    ulvo_pd_table *table = &sd->u.paged;
    if (!table->entries)
        return ULVO_ERR_BAD_PTR;
    ulvo_pd_entry *pd = &table->entries[rel];
    if (!pd->valid) {
        if (page) {
            pd->caller_page = 1;
            pd->block.memory = *page;
        } else {
            pd->caller_page = 0;
            const s32 status =
                ulvo_allocate_dma_mem(hw, &pd->block.memory, ULVO_DMA_MEM, ULVO_HMC_PAGE_SIZE, ULVO_HMC_PAGE_SIZE);
            if (status)
                return status;
            ulvo_memset_zkt(pd->block.memory.va, 0, ULVO_HMC_PAGE_SIZE, ULVO_DMA_MEM);
        }
        pd->block.index = rel;
        pd->block.entry_type = ULVO_SD_TYPE_PAGED;
        pd->sd_index = sd_index;
        const u64 slot = pd->block.memory.pa | 1u;
        ulvo_memcpy_zkt((u8 *)table->page.va + 8u * rel, &slot, sizeof(slot), ULVO_NONDMA_TO_DMA);
        pd->valid = 1;
        table->references++;
    }
    pd->block.references++;
    return ULVO_SUCCESS;
}

s32 ulvo_remove_pd_bp(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index)
{
    if (!hmc || !hmc->sd_entries)
        return ULVO_ERR_BAD_PTR;
    const u32 sd_index = index / ULVO_HMC_PD_PER_SD;
    const u32 rel = index % ULVO_HMC_PD_PER_SD;
    if (sd_index >= hmc->sd_count) {
        ulvo_debug(hw, 0x40, "ulvo_remove_pd_bp: bad idx\n");
        return ULVO_ERR_INVALID_PAGE_DESC_INDEX;
    }
    ulvo_segment_descriptor *sd = &hmc->sd_entries[sd_index];
    if (sd->entry_type != ULVO_SD_TYPE_PAGED) {
        ulvo_debug(hw, 0x40, "ulvo_remove_pd_bp: type mismatch\n");
        return ULVO_ERR_INVALID_SD_TYPE;
    }
    ulvo_pd_table *table = &sd->u.paged;
    if (!table->entries)
        return ULVO_ERR_BAD_PTR;
    ulvo_pd_entry *pd = &table->entries[rel];
    if (pd->block.references)
        pd->block.references--;
    if (pd->block.references)
        return ULVO_SUCCESS;
    pd->valid = 0;
    if (table->references)
        table->references--;
    const u64 zero = 0;
    ulvo_memcpy_zkt((u8 *)table->page.va + 8u * rel, &zero, sizeof(zero), ULVO_NONDMA_TO_DMA);
    ulvo_wr32(hw, ULVO_PFHMC_PDINV, sd_index | rel << 16);
    if (!pd->caller_page)
        ulvo_free_dma_mem(hw, &pd->block.memory);
    pd->block.memory = {};
    if (!table->references && table->entries_memory.va) {
        ulvo_free_virt_mem(hw, &table->entries_memory);
        table->entries = nullptr;
    }
    return ULVO_SUCCESS;
}

s32 ulvo_prep_remove_sd_bp(ulvo_lan_hmc_record *hmc, u32 index)
{
    ulvo_segment_descriptor *sd = &hmc->sd_entries[index];
    if (sd->u.direct.references)
        sd->u.direct.references--;
    return ReleaseSd(hmc, sd, sd->u.direct.references);
}

s32 ulvo_remove_sd_bp_new(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index, bool is_pf)
{
    if (!is_pf)
        return ULVO_NOT_SUPPORTED;
    ulvo_segment_descriptor *sd = &hmc->sd_entries[index];
    ProgramSd(hw, index, 0, ULVO_SD_TYPE_DIRECT, false);
    const s32 status = ulvo_free_dma_mem(hw, &sd->u.direct.memory);
    sd->entry_type = 0;
    return status;
}

s32 ulvo_prep_remove_pd_page(ulvo_lan_hmc_record *hmc, u32 index)
{
    ulvo_segment_descriptor *sd = &hmc->sd_entries[index];
    return ReleaseSd(hmc, sd, sd->u.paged.references);
}

s32 ulvo_remove_pd_page_new(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index, bool is_pf)
{
    if (!is_pf)
        return ULVO_NOT_SUPPORTED;
    ulvo_segment_descriptor *sd = &hmc->sd_entries[index];
    ProgramSd(hw, index, 0, ULVO_SD_TYPE_PAGED, false);
    const s32 status = ulvo_free_dma_mem(hw, &sd->u.paged.page);
    if (sd->u.paged.entries_memory.va)
        ulvo_free_virt_mem(hw, &sd->u.paged.entries_memory);
    sd->u.paged.entries = nullptr;
    sd->entry_type = 0;
    return status;
}

s32 ulvo_remove_sd_bp(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index)
{
    if (ulvo_prep_remove_sd_bp(hmc, index) == ULVO_SUCCESS)
        return ulvo_remove_sd_bp_new(hw, hmc, index, true);
    return ULVO_SUCCESS;
}

s32 ulvo_remove_pd_page(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index)
{
    if (ulvo_prep_remove_pd_page(hmc, index) == ULVO_SUCCESS)
        return ulvo_remove_pd_page_new(hw, hmc, index, true);
    return ULVO_SUCCESS;
}

namespace {

// The checks creation and deletion share; the FPM range in SDs and PDs.
s32 CheckRange(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 type, u32 first, u32 count, const char *who, u32 *sd_first,
               u32 *sd_limit, u64 *pd_first, u64 *pd_limit)
{
    if (!hmc || !hmc->objects || hmc->signature != ULVO_HMC_SIGNATURE || !hmc->sd_entries ||
        type >= ULVO_HMC_OBJECT_COUNT) {
        ulvo_debug(hw, 0x40, "%s: bad %s\n", who,
                   !hmc ? "info" : !hmc->objects ? "hmc_obj" : hmc->signature != ULVO_HMC_SIGNATURE ? "signature"
                                                            : !hmc->sd_entries                      ? "sd_entry"
                                                                                                    : "object type");
        return ULVO_ERR_BAD_PTR;
    }
    const ulvo_hmc_object &object = hmc->objects[type];
    if (first >= object.count) {
        ulvo_debug(hw, 0x40, "%s: returns error %d\n", who, (int)ULVO_ERR_INVALID_HMC_OBJ_INDEX);
        return ULVO_ERR_INVALID_HMC_OBJ_INDEX;
    }
    if ((u64)first + count > object.count) {
        ulvo_debug(hw, 0x40, "%s: returns error %d\n", who, (int)ULVO_ERR_INVALID_HMC_OBJ_COUNT);
        return ULVO_ERR_INVALID_HMC_OBJ_COUNT;
    }
    const u64 begin = object.base + (u64)first * object.size;
    const u64 end = object.base + (u64)(first + count) * object.size;
    *sd_first = (u32)(begin / ULVO_HMC_SD_SIZE);
    *sd_limit = end > begin ? (u32)((end - 1) / ULVO_HMC_SD_SIZE + 1) : *sd_first;
    *pd_first = begin / ULVO_HMC_PAGE_SIZE;
    *pd_limit = end > begin ? (end - 1) / ULVO_HMC_PAGE_SIZE + 1 : *pd_first;
    if (*sd_limit > hmc->sd_count) {
        ulvo_debug(hw, 0x40, "%s: bad sd range\n", who);
        return ULVO_ERR_INVALID_SD_INDEX;
    }
    return ULVO_SUCCESS;
}

// Removes what one SD of a range holds: its PDs of the range (paged) and
// then the SD's page or block.
void UnwindSd(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 j, u64 pd_first, u64 pd_limit)
{
    ulvo_segment_descriptor *sd = &hmc->sd_entries[j];
    if (sd->entry_type == ULVO_SD_TYPE_PAGED) {
        u64 begin, end;
        PdRangeOfSd(j, pd_first, pd_limit, &begin, &end);
        for (u64 i = begin; i < end; i++)
            if (sd->u.paged.entries && sd->u.paged.entries[i % ULVO_HMC_PD_PER_SD].valid)
                ulvo_remove_pd_bp(hw, hmc, (u32)i);
        if (sd->valid)
            ulvo_remove_pd_page(hw, hmc, j);
        else
            DropUnprogrammedSd(hw, hmc, j);
    } else if (sd->entry_type == ULVO_SD_TYPE_DIRECT) {
        if (sd->valid)
            ulvo_remove_sd_bp(hw, hmc, j);
        else
            DropUnprogrammedSd(hw, hmc, j);
    }
}

} // namespace

s32 ulvo_create_lan_hmc_object(hw_40g *hw, ulvo_hmc_create_record *record)
{
    if (!record) {
        ulvo_debug(hw, 0x40, "ulvo_create_lan_hmc_object: bad info ptr\n");
        return ULVO_ERR_BAD_PTR;
    }
    ulvo_lan_hmc_record *hmc = record->hmc;
    u32 sd_first = 0, sd_limit = 0;
    u64 pd_first = 0, pd_limit = 0;
    s32 status = CheckRange(hw, hmc, record->type, record->first, record->count, "ulvo_create_lan_hmc_object",
                            &sd_first, &sd_limit, &pd_first, &pd_limit);
    if (status)
        return status;
    const u64 direct_size = record->direct_size ? record->direct_size : ULVO_HMC_SD_SIZE;
    for (u32 j = sd_first; j < sd_limit; j++) {
        ulvo_segment_descriptor *sd = &hmc->sd_entries[j];
        // An SD backed with the other type is refused before adding it
        // counts one more reference, which no removal would take back.
        status = sd->valid && sd->entry_type != record->sd_type
                     ? ULVO_ERR_INVALID_SD_TYPE
                     : ulvo_add_sd_table_entry(hw, hmc, j, record->sd_type, direct_size);
        if (!status && sd->entry_type == ULVO_SD_TYPE_PAGED) {
            u64 begin, end;
            PdRangeOfSd(j, pd_first, pd_limit, &begin, &end);
            for (u64 i = begin; i < end && !status; i++)
                status = ulvo_add_pd_table_entry(hw, hmc, (u32)i, nullptr);
        }
        if (status) {
            // This SD and the ones before it in the call, newest first.
            for (u32 k = j + 1; k-- > sd_first;)
                if (k != j || sd->entry_type == record->sd_type)
                    UnwindSd(hw, hmc, k, pd_first, pd_limit);
            return status;
        }
        if (!sd->valid) {
            sd->valid = 1;
            const bool paged = sd->entry_type == ULVO_SD_TYPE_PAGED;
            ProgramSd(hw, j, paged ? sd->u.paged.page.pa : sd->u.direct.memory.pa, sd->entry_type, true);
        }
    }
    return ULVO_SUCCESS;
}

s32 ulvo_delete_lan_hmc_object(hw_40g *hw, ulvo_hmc_delete_record *record)
{
    if (!record) {
        ulvo_debug(hw, 0x40, "ulvo_delete_lan_hmc_object: bad info ptr\n");
        return ULVO_ERR_BAD_PTR;
    }
    ulvo_lan_hmc_record *hmc = record->hmc;
    u32 sd_first = 0, sd_limit = 0;
    u64 pd_first = 0, pd_limit = 0;
    s32 status = CheckRange(hw, hmc, record->type, record->first, record->count, "ulvo_delete_lan_hmc_object",
                            &sd_first, &sd_limit, &pd_first, &pd_limit);
    if (status)
        return status;
    for (u64 i = pd_first; i < pd_limit; i++) {
        ulvo_segment_descriptor *sd = &hmc->sd_entries[i / ULVO_HMC_PD_PER_SD];
        if (sd->entry_type != ULVO_SD_TYPE_PAGED || !sd->u.paged.entries)
            continue;
        if (sd->u.paged.entries[i % ULVO_HMC_PD_PER_SD].valid) {
            status = ulvo_remove_pd_bp(hw, hmc, (u32)i);
            if (status)
                return status;
        }
    }
    for (u32 j = sd_first; j < sd_limit; j++) {
        ulvo_segment_descriptor *sd = &hmc->sd_entries[j];
        if (!sd->valid)
            continue;
        status = sd->entry_type == ULVO_SD_TYPE_PAGED   ? ulvo_remove_pd_page(hw, hmc, j)
                 : sd->entry_type == ULVO_SD_TYPE_DIRECT ? ulvo_remove_sd_bp(hw, hmc, j)
                                                         : ULVO_ERR_INVALID_SD_TYPE;
        if (status)
            return status;
    }
    return ULVO_SUCCESS;
}

s32 ulvo_shutdown_lan_hmc(hw_40g *hw)
{
    if (!hw)
        return ULVO_ERR_BAD_PTR;
    ulvo_lan_hmc_record *hmc = &hw->hmc;
    ulvo_hmc_delete_record record = {hmc, ULVO_HMC_LAN_FULL, 0, 1};
    const s32 status = ulvo_delete_lan_hmc_object(hw, &record);
    if (hmc->sd_table_memory.va)
        ulvo_free_virt_mem(hw, &hmc->sd_table_memory);
    hmc->sd_count = 0;
    hmc->sd_entries = nullptr;
    if (hmc->objects_memory.va)
        ulvo_free_virt_mem(hw, &hmc->objects_memory);
    hmc->objects = nullptr;
    return status;
}

s32 ulvo_hmc_get_object_va(hw_40g *hw, u8 **address, u32 type, u32 index)
{
    ulvo_lan_hmc_record *hmc = hw ? &hw->hmc : nullptr;
    if (!hmc || !hmc->objects || !address || hmc->signature != ULVO_HMC_SIGNATURE || !hmc->sd_entries ||
        type >= ULVO_HMC_OBJECT_COUNT) {
        ulvo_debug(hw, 0x40, "ulvo_hmc_get_object_va: bad %s\n",
                   !hmc || !hmc->objects ? "hmc_info->hmc_obj" : !address ? "object_base" : "hmc_info");
        return ULVO_ERR_BAD_PTR;
    }
    const ulvo_hmc_object &object = hmc->objects[type];
    if (index >= object.count) {
        ulvo_debug(hw, 0x40, "ulvo_hmc_get_object_va: returns error %d\n", (int)ULVO_ERR_INVALID_HMC_OBJ_INDEX);
        return ULVO_ERR_INVALID_HMC_OBJ_INDEX;
    }
    const u64 offset = object.base + (u64)index * object.size;
    const u64 sd_index = offset / ULVO_HMC_SD_SIZE;
    if (sd_index >= hmc->sd_count)
        return ULVO_ERR_INVALID_SD_INDEX;
    ulvo_segment_descriptor *sd = &hmc->sd_entries[sd_index];
    if (sd->entry_type == ULVO_SD_TYPE_PAGED) {
        if (!sd->u.paged.entries)
            return ULVO_ERR_BAD_PTR;
        const ulvo_pd_entry &pd = sd->u.paged.entries[(offset / ULVO_HMC_PAGE_SIZE) % ULVO_HMC_PD_PER_SD];
        if (!pd.valid)
            return ULVO_ERR_BAD_PTR;
        *address = (u8 *)pd.block.memory.va + (offset % ULVO_HMC_PAGE_SIZE);
    } else {
        if (!sd->u.direct.memory.va)
            return ULVO_ERR_BAD_PTR;
        *address = (u8 *)sd->u.direct.memory.va + (offset % ULVO_HMC_SD_SIZE);
    }
    return ULVO_SUCCESS;
}
