// SerDes memory and register access: read, write, read-modify-write and
// group read of the ten memory types, by interrupt while the processor runs
// or through the lane's SBus ports per design revision (the LSB and DMEM
// ports, the instruction-memory port with its strobe sequence, the ESB window
// in LSB 48-50, slice selection of the octal design), the LSB revision read
// and the firmware HAL table operations.
#include "sdal_scpu_util.h"

using namespace sdal_scpu;

namespace {

bool SplitPorts(uint sdrev) { return sdrev == 1 || sdrev == 4; } // LSB on register 2, DMEM on register 1

// The design revision; in interrupt-only mode none is looked up (no register
// but 3 and 4 may be read) and the firmware forms of designs 1 and 4 serve.
uint SerdesMemDesign(Sdal_t *sdal, uint addr) { return sdal->scpu_int_only ? 1 : sdal_get_sdrev(sdal, addr); }

bool Running(Sdal_t *sdal, uint addr)
{
    unsigned char &flag = RunningFlag(sdal, addr);
    if (!flag)
        flag = kelvra_scpu_running(sdal, addr) ? 1 : 0;
    return flag != 0;
}

// The slice of an octal (design 3) lane: 4 for lanes 4-7, n for lane n.
uint SliceOf(Sdal_t *sdal, uint addr)
{
    if (sdal_get_ip_type(sdal, addr) != 22)
        return 0;
    const uint selector = (addr >> 16) & 0xF;
    if (selector == 2)
        return 4;
    return selector >= 8 ? selector - 8 : 0;
}

// Applies the slice selection to a direct LSB register number of design 3.
uint SliceRegister(Sdal_t *sdal, uint addr, uint reg)
{
    const uint slice = SliceOf(sdal, addr);
    if (reg >= 128 && reg <= 383) {
        kelvra_sbus_wr(sdal, addr, 45, slice);
        return reg;
    }
    if (reg >= 384 && reg <= 447)
        return reg + 64 * slice + 640;
    return reg;
}

uint LsbDirectRead(Sdal_t *sdal, uint addr, uint sdrev, uint reg)
{
    if (SplitPorts(sdrev)) {
        kelvra_sbus_wr(sdal, addr, 2, (reg & 0x1FF) << 16);
        return kelvra_sbus_rd(sdal, addr, 64) & 0xFFFF;
    }
    uint word = 0;
    if (sdrev == 3) {
        word = kelvra_scpu_halt(sdal, addr);
        reg = SliceRegister(sdal, addr, reg);
    }
    kelvra_sbus_wr(sdal, addr, 1, (reg & 0xFFF) | 0x40000000);
    const uint value = kelvra_sbus_rd(sdal, addr, 1);
    if (sdrev == 3)
        kelvra_scpu_resume(sdal, addr, word);
    return (value >> 12) & 0xFFFF;
}

uint LsbDirectWrite(Sdal_t *sdal, uint addr, uint sdrev, uint reg, uint data)
{
    data &= 0xFFFF;
    if (SplitPorts(sdrev)) {
        const uint value = data | (reg & 0x1FF) << 16;
        if (sdal_get_lsb_rev(sdal, addr) > 2)
            kelvra_sbus_wr(sdal, addr, 2, value);
        return kelvra_sbus_wr(sdal, addr, 2, value | 0x80000000);
    }
    if (sdrev != 3)
        return kelvra_sbus_wr(sdal, addr, 1, (reg & 0xFFF) | data << 12 | 0x80000000);
    const uint word = kelvra_scpu_halt(sdal, addr);
    reg = SliceRegister(sdal, addr, reg);
    const uint r7 = kelvra_sbus_rd(sdal, addr, 7);
    const bool change = (r7 & 0x11) != 0x10;
    if (change)
        kelvra_sbus_wr(sdal, addr, 7, (r7 | 0x10) & ~1u);
    const uint result = kelvra_sbus_wr(sdal, addr, 1, (reg & 0xFFF) | data << 12 | 0x80000000);
    if (change)
        kelvra_sbus_wr(sdal, addr, 7, r7);
    kelvra_scpu_resume(sdal, addr, word);
    return result;
}

// Register 7 bit 0 is cleared while the ESB window is used.
struct EsbWindow {
    Sdal_t *sdal;
    uint addr, word, r7;
    bool changed;
    EsbWindow(Sdal_t *s, uint a) : sdal(s), addr(a), word(kelvra_scpu_halt(s, a)), r7(kelvra_sbus_rd(s, a, 7))
    {
        changed = (r7 & 1) != 0;
        if (changed)
            kelvra_sbus_wr(sdal, addr, 7, r7 & ~1u);
    }
    ~EsbWindow()
    {
        if (changed)
            kelvra_sbus_wr(sdal, addr, 7, r7);
        kelvra_scpu_resume(sdal, addr, word);
    }
};

uint EsbDirectRead(Sdal_t *sdal, uint addr, uint sdrev, uint reg)
{
    EsbWindow window(sdal, addr);
    const uint saved = LsbDirectRead(sdal, addr, sdrev, 48);
    uint value;
    if (saved & 0x8000) {
        LsbDirectWrite(sdal, addr, sdrev, 48, saved & 0x7FFF);
        LsbDirectWrite(sdal, addr, sdrev, 48, reg);
        value = LsbDirectRead(sdal, addr, sdrev, 50);
        LsbDirectWrite(sdal, addr, sdrev, 48, saved & 0x7FFF);
    } else {
        LsbDirectWrite(sdal, addr, sdrev, 48, reg);
        value = LsbDirectRead(sdal, addr, sdrev, 50);
    }
    LsbDirectWrite(sdal, addr, sdrev, 48, saved);
    return value;
}

uint EsbDirectWrite(Sdal_t *sdal, uint addr, uint sdrev, uint reg, uint data)
{
    EsbWindow window(sdal, addr);
    const uint saved_data = LsbDirectRead(sdal, addr, sdrev, 49);
    const uint saved = LsbDirectRead(sdal, addr, sdrev, 48);
    const bool strobe = (saved & 0x8000) != 0;
    if (strobe)
        LsbDirectWrite(sdal, addr, sdrev, 48, saved & 0x7FFF);
    LsbDirectWrite(sdal, addr, sdrev, 49, data);
    LsbDirectWrite(sdal, addr, sdrev, 48, reg);
    LsbDirectWrite(sdal, addr, sdrev, 48, reg | 0x8000);
    LsbDirectWrite(sdal, addr, sdrev, 48, reg);
    LsbDirectWrite(sdal, addr, sdrev, 49, saved_data);
    if (strobe)
        LsbDirectWrite(sdal, addr, sdrev, 48, saved & 0x7FFF);
    return LsbDirectWrite(sdal, addr, sdrev, 48, saved);
}

// The write strobe sequence of the instruction-memory and DMEM ports.
uint StrobeWrite(Sdal_t *sdal, uint addr, unsigned char reg, uint word)
{
    const uint halt = kelvra_scpu_halt(sdal, addr);
    const uint saved = kelvra_sbus_rd(sdal, addr, reg);
    kelvra_sbus_wr(sdal, addr, reg, word | 0x40000000);
    kelvra_sbus_wr(sdal, addr, reg, word | 0xC0000000);
    const uint result = kelvra_sbus_wr(sdal, addr, reg, saved);
    kelvra_scpu_resume(sdal, addr, halt);
    return result;
}

// ESB and DMEM are LSB on the designs without the split ports, their direct
// forms LSB_DIRECT.
Kelvra_serdes_mem_type_t Remap(uint sdrev, Kelvra_serdes_mem_type_t type)
{
    if (SplitPorts(sdrev))
        return type;
    if (type == KELVRA_ESB || type == KELVRA_DMEM)
        return KELVRA_LSB;
    if (type == KELVRA_ESB_DIRECT || type == KELVRA_DMEM_PREHALTED)
        return KELVRA_LSB_DIRECT;
    return type;
}

uint ReadAs(Sdal_t *sdal, uint addr, uint sdrev, Kelvra_serdes_mem_type_t type, uint reg, bool *valid)
{
    switch (type) {
    case KELVRA_ESB:
        if (Running(sdal, addr)) {
            KELVRA_SCPU_INT_CHECK(sdal, addr, 0x18, (int)((reg & 0x3FFF) | 0x4000));
            return kelvra_scpu_int(sdal, addr, 0x1A, 0);
        }
        return EsbDirectRead(sdal, addr, sdrev, reg);
    case KELVRA_ESB_DIRECT: return EsbDirectRead(sdal, addr, sdrev, reg);
    case KELVRA_LSB:
        if (Running(sdal, addr))
            return kelvra_scpu_int(sdal, addr, (int)(0x4000 | (reg & 0xFFF)), 0);
        return LsbDirectRead(sdal, addr, sdrev, reg);
    case KELVRA_LSB_DIRECT: return LsbDirectRead(sdal, addr, sdrev, reg);
    case KELVRA_DMEM:
    case KELVRA_DMEM_PREHALTED: {
        if (sdrev == 4) {
            kelvra_sbus_wr(sdal, addr, 1, (reg & 0x3FF) | 0x60000000);
            return (kelvra_sbus_rd(sdal, addr, 1) >> 12) & 0xFFFF;
        }
        const bool halt = type == KELVRA_DMEM;
        const uint word = halt ? kelvra_scpu_halt(sdal, addr) : 0;
        const uint old = kelvra_sbus_rmw(sdal, addr, 1, (reg & 0xFFF) | 0x40000000, 0x40000FFF);
        const uint value = kelvra_sbus_rd(sdal, addr, 1);
        kelvra_sbus_wr(sdal, addr, 1, old);
        if (halt)
            kelvra_scpu_resume(sdal, addr, word);
        return (value >> 12) & 0xFFFF;
    }
    case KELVRA_IMEM:
    case KELVRA_IMEM_PREHALTED: {
        const bool halt = type == KELVRA_IMEM;
        const uint word = halt ? kelvra_scpu_halt(sdal, addr) : 0;
        kelvra_sbus_wr(sdal, addr, 0, (reg & 0xFFFF) | 0x40000000);
        const uint value = kelvra_sbus_rd(sdal, addr, 0);
        kelvra_sbus_wr(sdal, addr, 0, 0);
        if (halt)
            kelvra_scpu_resume(sdal, addr, word);
        return (value >> 16) & 0xFFF;
    }
    case KELVRA_BIG_REG_16:
    case KELVRA_BIG_REG_32: {
        KELVRA_SCPU_INT_CHECK(sdal, addr, 0x18, (int)reg);
        const uint low = kelvra_scpu_int(sdal, addr, 0x1A, 0) & 0xFFFF;
        if (type == KELVRA_BIG_REG_16)
            return low;
        return (kelvra_scpu_int(sdal, addr, 0x1A, 0) & 0xFFFF) << 16 | low;
    }
    default:
        *valid = false;
        SDAL_FAIL(sdal, "SBus %s, Invalid DMA type (%d).\n", sdal_addr_to_str(addr), (int)type);
        return 0;
    }
}

int WriteAs(Sdal_t *sdal, uint addr, uint sdrev, Kelvra_serdes_mem_type_t type, uint reg, uint data)
{
    switch (type) {
    case KELVRA_ESB:
        if (Running(sdal, addr)) {
            KELVRA_SCPU_INT_CHECK(sdal, addr, 0x18, (int)((reg & 0x3FFF) | 0x4000));
            return KELVRA_SCPU_INT_CHECK(sdal, addr, 0x19, (int)(data & 0xFFFF));
        }
        return (int)EsbDirectWrite(sdal, addr, sdrev, reg, data);
    case KELVRA_ESB_DIRECT: return (int)EsbDirectWrite(sdal, addr, sdrev, reg, data);
    case KELVRA_LSB:
        if (Running(sdal, addr))
            return (int)kelvra_scpu_int(sdal, addr, (int)(0x8000 | (reg & 0xFFF)), (int)(data & 0xFFFF));
        return (int)LsbDirectWrite(sdal, addr, sdrev, reg, data);
    case KELVRA_LSB_DIRECT: return (int)LsbDirectWrite(sdal, addr, sdrev, reg, data);
    case KELVRA_DMEM:
        if (sdrev == 4)
            return (int)kelvra_sbus_wr(sdal, addr, 1, (data & 0xFFFF) << 12 | (reg & 0x3FF) | 0xA0000000);
        return (int)StrobeWrite(sdal, addr, 1, (data & 0xFFFF) << 12 | (reg & 0xFFF));
    case KELVRA_IMEM: return (int)StrobeWrite(sdal, addr, 0, ((data << 16) & 0x3FFFFFF) | (reg & 0xFFFF));
    case KELVRA_BIG_REG_16:
    case KELVRA_BIG_REG_32: {
        KELVRA_SCPU_INT_CHECK(sdal, addr, 0x18, (int)reg);
        int result = (int)kelvra_scpu_int(sdal, addr, 0x19, (int)(data & 0xFFFF));
        if (type == KELVRA_BIG_REG_32)
            result = (int)kelvra_scpu_int(sdal, addr, 0x19, (int)(data >> 16));
        return result;
    }
    default: SDAL_FAIL(sdal, "SBus %s, Invalid DMA type (%d).\n", sdal_addr_to_str(addr), (int)type); return -1;
    }
}

} // namespace

extern "C" {

uint kelvra_serdes_mem_rd(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, uint reg)
{
    const uint sdrev = SerdesMemDesign(sdal, addr);
    bool valid = true;
    const uint value = ReadAs(sdal, addr, sdrev, Remap(sdrev, type), reg, &valid);
    SDAL_LOG(sdal, SDAL_DEBUG6, "SBus %s, Read  %s 0x%04x -> 0x%x\n", sdal_addr_to_str(addr),
                 sdal_mem_type_to_str((int)type), reg, value);
    return valid ? value : 0;
}

int kelvra_serdes_mem_wr(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, uint reg, uint data)
{
    SDAL_LOG(sdal, SDAL_DEBUG6, "SBus %s, Write %s 0x%04x <- 0x%x\n", sdal_addr_to_str(addr),
             sdal_mem_type_to_str((int)type), reg, data);
    const uint sdrev = SerdesMemDesign(sdal, addr);
    const Kelvra_serdes_mem_type_t mapped = Remap(sdrev, type);
    if (SplitPorts(sdrev) && (mapped == KELVRA_DMEM_PREHALTED || mapped == KELVRA_IMEM_PREHALTED)) {
        // Not write types on these designs.
        SDAL_FAIL(sdal, "SBus %s, Invalid DMA type (%d).\n", sdal_addr_to_str(addr), (int)type);
        return -1;
    }
    return WriteAs(sdal, addr, sdrev, mapped, reg, data);
}

uint kelvra_serdes_mem_rmw(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, uint reg, uint data, uint mask)
{
    uint word = 0;
    const bool halt = !sdal->scpu_int_only;
    if (halt) {
        word = kelvra_scpu_halt(sdal, addr);
        if (type == KELVRA_LSB)
            type = KELVRA_LSB_DIRECT;
        else if (type == KELVRA_ESB)
            type = KELVRA_ESB_DIRECT;
    }
    const uint old = kelvra_serdes_mem_rd(sdal, addr, type, reg);
    kelvra_serdes_mem_wr(sdal, addr, type, reg, (data & mask) | (old & ~mask));
    if (halt)
        kelvra_scpu_resume(sdal, addr, word);
    return old;
}

int kelvra_parallel_serdes_mem_rd(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_mem_type_t type, uint reg)
{
    if (!list)
        return 0;
    const uint first = kelvra_struct_to_addr(list);
    const uint sdrev = SerdesMemDesign(sdal, first);
    Kelvra_serdes_mem_type_t mapped = type;
    if (!SplitPorts(sdrev) && (type == KELVRA_ESB || type == KELVRA_DMEM))
        mapped = KELVRA_LSB;
    int result;
    switch (mapped) {
    case KELVRA_LSB: result = kelvra_parallel_serdes_int(sdal, list, (int)(0x4000 | (reg & 0xFFF)), 0); break;
    case KELVRA_ESB:
        result = kelvra_parallel_serdes_int_check(sdal, __func__, __LINE__, list, 0x18, (int)((reg & 0x3FFF) | 0x4000));
        result |= kelvra_parallel_serdes_int(sdal, list, 0x1A, 0);
        break;
    case KELVRA_BIG_REG_16:
        result = kelvra_parallel_serdes_int_check(sdal, __func__, __LINE__, list, 0x18, (int)reg);
        result |= kelvra_parallel_serdes_int(sdal, list, 0x1A, 0);
        break;
    case KELVRA_BIG_REG_32: {
        result = kelvra_parallel_serdes_int_check(sdal, __func__, __LINE__, list, 0x18, (int)reg);
        result |= kelvra_parallel_serdes_int(sdal, list, 0x1A, 0);
        std::vector<uint> low;
        for (Kelvra_addr_t *r = list; r; r = r->next)
            low.push_back(r->results & 0xFFFF);
        result |= kelvra_parallel_serdes_int(sdal, list, 0x1A, 0);
        size_t i = 0;
        for (Kelvra_addr_t *r = list; r; r = r->next, i++)
            r->results = (r->results & 0xFFFF) << 16 | low[i];
        break;
    }
    default: SDAL_FAIL(sdal, "SBus group, Invalid DMA type (%d).\n", (int)type); return -1;
    }
    SDAL_LOG(sdal, SDAL_DEBUG6, "SBus %s, Read  group 0x%04x -> 0x%x\n", sdal_mem_type_to_str((int)type), reg,
             (uint)result);
    return result;
}

uint kelvra_serdes_get_lsb_rev(Sdal_t *sdal, uint addr)
{
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 3, 1u, 21u, 22u) ||
        !sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_E, PROCESS_B, PROCESS_F))
        return 0xFFFFFFFF;
    const int rev = (int)((kelvra_serdes_mem_rd(sdal, addr, KELVRA_LSB_DIRECT, 38) >> 12) & 0xF);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, ret = %d.\n", sdal_addr_to_str(addr), rev);
    return (uint)rev;
}

int kelvra_serdes_hal_get(Sdal_t *sdal, uint addr, int table, int index)
{
    return (int)kelvra_scpu_int(sdal, addr, 0x2C, table << 8 | (index & 0xFF));
}

int kelvra_serdes_hal_set(Sdal_t *sdal, uint addr, int table, int index, int value)
{
    const int selected = kelvra_serdes_hal_get(sdal, addr, table, index);
    const uint reply = kelvra_scpu_int(sdal, addr, 0x6C, value);
    if (reply == 0x2C)
        return selected;
    SDAL_FAIL(sdal, "kelvra_serdes_hal_set(%s,0x%x,0x%x,0x%x) interrupt returned 0x%x\n", sdal_addr_to_str(addr),
              (uint)table, (uint)index, (uint)value, reply);
    return -1;
}

int kelvra_serdes_hal_func(Sdal_t *sdal, uint addr, int function)
{
    return (int)kelvra_scpu_int(sdal, addr, 0xEC, function);
}

int hal_update_uint_value(Sdal_t *sdal, uint addr, int write, int table, int index, uint *value)
{
    if (write)
        return kelvra_serdes_hal_set(sdal, addr, table, index, (int)*value);
    *value = (uint)kelvra_serdes_hal_get(sdal, addr, table, index);
    return 0;
}

} // extern "C"
