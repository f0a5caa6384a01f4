// Per-address identity: the IP revision, firmware and LSB revision caches,
// the SCPU-running flags, the SerDes design revision, the check functions
// other operations use to refuse addresses, and the two pending-load waits
// discovery runs.
#include <stdarg.h>
#include <string.h>

#include "sdal.h"

namespace {

struct Where {
    uint chip, ring, sbus;
    bool valid; // chip and ring below 2
};

Where IpInfoAt(uint addr)
{
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    return Where{a.chip, a.ring, a.sbus, a.chip < 2 && a.ring < 2};
}

bool IpInfoKnownProcess(uint process) { return process >= PROCESS_B && process <= PROCESS_F; }

uint Bits(uint value, int high, int low) { return (value >> low) & ((1u << (high - low + 1)) - 1); }

int g_sdrev_depth;

uint SerdesIpRev(Sdal_t *sdal, uint addr, const Where &w, uint process)
{
    const uint raw = kelvra_sbus_rd(sdal, addr, 0xFE);
    uint rev = Bits(raw, 15, 8);
    if (process == PROCESS_F && raw == 0) {
        // A process F lane without the register keeps its revision in
        // SerDes memory word 0x303. The memory access asks for the design
        // revision, which may need this very revision: it takes the default
        // of its branch while this read runs.
        g_sdrev_depth++;
        rev = Bits(kelvra_serdes_mem_rd(sdal, addr, KELVRA_LSB, 0x303), 15, 8);
        g_sdrev_depth--;
    }
    if (process == PROCESS_B) {
        const uint id0 = sdal->jtag_idcode[0];
        uint corrected = rev;
        if (rev == 0x22 && ((w.chip == 0 && id0 == 0x9B1657F && (w.sbus == 8 || w.sbus == 9)) || id0 == 0x9C2557F ||
                            id0 == 0x19B0257F))
            corrected = 0x28;
        if (rev == 0x51 && w.sbus <= 7 && id0 == 0x49C2557F)
            corrected = 0x510;
        if (corrected != rev) {
            SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s: Correcting SerDes iprev from 0x%02x -> 0x%02x\n", sdal_addr_to_str(addr),
                     rev, corrected);
            rev = corrected;
        }
    }
    return rev;
}

bool Listed(uint value, int count, va_list ap, uint *first)
{
    bool match = false;
    for (int i = 0; i < count; i++) {
        const uint listed = va_arg(ap, uint);
        if (i == 0 && first)
            *first = listed;
        match = match || listed == value;
    }
    return match;
}

// Calls fn on the first SerDes (IP type 1) a broadcast address covers.
template <typename Fn> void ForFirstSerdes(Sdal_t *sdal, uint addr, Fn fn)
{
    Kelvra_addr_t record, start, stop, device;
    kelvra_addr_init(&record);
    kelvra_addr_to_struct(addr, &record);
    for (int more = sdal_broadcast_first(sdal, &record, &start, &stop, &device, 1); more;
         more = sdal_broadcast_next(sdal, &device, &start, &stop, 1)) {
        const uint single = kelvra_make_addr3(device.chip, device.ring, device.sbus);
        if (sdal_get_ip_type(sdal, single) == 1) {
            fn(single);
            return;
        }
    }
}

// A pending-load poll: reads the registers until done() says the load ended,
// 1 ms apart on the library's clock, at most 500 polls.
template <typename Read, typename Done> int PollLoad(Read read, Done done)
{
    int loops = 0;
    for (; loops < 500; loops++) {
        if (done(loops))
            return loops;
        ms_sleep(1);
        read();
    }
    return -1;
}

} // namespace

extern "C" {

uint sdal_get_ip_rev(Sdal_t *sdal, uint addr)
{
    const Where w = IpInfoAt(addr);
    if (!w.valid)
        return 0xFFFF;
    const uint single = kelvra_make_addr3((int)w.chip, (int)w.ring, (int)w.sbus);
    // An address discovery left untyped has never had its revision read
    // either: typing it marks the revision unread.
    if (sdal->ip_type[w.chip][w.ring][w.sbus] == 0xFF)
        sdal_get_ip_type(sdal, single);
    if (sdal->ip_rev[w.chip][w.ring][w.sbus] != 0xFFFE)
        return sdal->ip_rev[w.chip][w.ring][w.sbus];
    const uint type = sdal_get_ip_type(sdal, single);
    const uint process = sdal_get_process_id(sdal, w.chip);
    uint rev;
    if (!IpInfoKnownProcess(process)) {
        SDAL_FAIL(sdal, "SBus %s, IP type 0x%x, in process %s, is not supported by %s.\n", sdal_addr_to_str(single), type,
                  sdal_process_id_to_str((int)process), "ip_rev");
        rev = 0xFFFF;
    } else {
        switch (type) {
        case 1: case 21: case 22: rev = SerdesIpRev(sdal, single, w, process); break;
        case 2: rev = kelvra_sbus_rd(sdal, single, 0xFE); break;
        case 6: case 8: case 20: case 32: rev = Bits(kelvra_sbus_rd(sdal, single, 0), 7, 5); break;
        case 7: rev = kelvra_sbus_rd(sdal, single, 0x23) >> 1; break;
        case 9: rev = Bits(kelvra_sbus_rd(sdal, single, 0), 4, 1); break;
        case 10: rev = Bits(kelvra_sbus_rd(sdal, single, 0), 31, 28); break;
        case 19: rev = 0; break;
        case 23: case 24: case 34: case 35: case 38: case 136: rev = Bits(kelvra_sbus_rd(sdal, single, 0xFC), 15, 12); break;
        case 27: rev = kelvra_sbus_rd(sdal, single, 0xFD); break;
        case 36: case 37: case 40: rev = Bits(kelvra_sbus_rd(sdal, single, 0xFC), 3, 0); break;
        case 42: rev = kelvra_sbus_rd(sdal, single, 0x3E); break;
        case 129: rev = kelvra_sbus_rd(sdal, single, 0x5F) >> 4; break;
        default: rev = 0xFFFF; break;
        }
    }
    sdal->ip_rev[w.chip][w.ring][w.sbus] = (unsigned short)rev;
    SDAL_LOG(sdal, SDAL_DEBUG6, "Setting sdal->ip_rev for %s to 0x%04x\n", sdal_addr_to_str(single), rev & 0xFFFF);
    return sdal->ip_rev[w.chip][w.ring][w.sbus];
}

// A cached 0 is filled by the firmware identity interrupts.
uint sdal_get_firmware_rev(Sdal_t *sdal, uint addr)
{
    const Where w = IpInfoAt(addr);
    if (!w.valid)
        return 0;
    if (sdal->ip_type[w.chip][w.ring][w.sbus] == 0xFF)
        sdal_get_ip_type(sdal, addr);
    unsigned short &cached = sdal->firm_rev[w.chip][w.ring][w.sbus];
    if (cached == 0) {
        cached = (unsigned short)kelvra_firmware_get_rev(sdal, kelvra_make_addr3((int)w.chip, (int)w.ring, (int)w.sbus));
        SDAL_LOG(sdal, SDAL_DEBUG6, "Setting sdal->firm_rev for %s to 0x%04x\n", sdal_addr_to_str(addr), cached);
    }
    return cached;
}

uint sdal_get_firmware_build(Sdal_t *sdal, uint addr)
{
    const Where w = IpInfoAt(addr);
    if (!w.valid)
        return 0;
    if (sdal->ip_type[w.chip][w.ring][w.sbus] == 0xFF)
        sdal_get_ip_type(sdal, addr);
    unsigned short &cached = sdal->firm_build[w.chip][w.ring][w.sbus];
    if (cached == 0) {
        cached = (unsigned short)kelvra_firmware_get_build_id(sdal,
                                                              kelvra_make_addr3((int)w.chip, (int)w.ring, (int)w.sbus));
        SDAL_LOG(sdal, SDAL_DEBUG6, "Setting sdal->firm_build for %s to 0x%04x\n", sdal_addr_to_str(addr), cached);
    }
    return cached;
}

// An unread entry is read through the SerDes memory access; while that read
// runs (its design lookup asks again) the cache answers.
int sdal_get_lsb_rev(Sdal_t *sdal, uint addr)
{
    static bool reading = false;
    const Where w = IpInfoAt(addr);
    if (!w.valid || sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 0)) {
        signed char &entry = sdal->lsb_rev[0][0][w.sbus];
        if (entry == -2 && !reading && !sdal->scpu_int_only) {
            ForFirstSerdes(sdal, addr, [&](uint single) { sdal_get_lsb_rev(sdal, single); });
        }
        return entry;
    }
    signed char &cached = sdal->lsb_rev[w.chip][w.ring][w.sbus];
    const uint single = kelvra_make_addr3((int)w.chip, (int)w.ring, (int)w.sbus);
    // A device discovery left untyped keeps what an earlier discovery read
    // there; typing it marks the revision unread.
    if (sdal->ip_type[w.chip][w.ring][w.sbus] == 0xFF && !reading && !sdal->scpu_int_only)
        sdal_get_ip_type(sdal, single);
    if (cached != -2 || reading || sdal->scpu_int_only)
        return cached;
    const uint type = sdal_get_ip_type(sdal, single);
    if (type != 1 && type != 21 && type != 22)
        return cached;
    reading = true;
    const int value = (int)kelvra_serdes_get_lsb_rev(sdal, single);
    reading = false;
    cached = (signed char)value;
    SDAL_LOG(sdal, SDAL_DEBUG6, "Setting sdal->lsb_rev for %s to 0x%04x\n", sdal_addr_to_str(single), (uint)value & 0xFFFF);
    if (value >= 0) {
        signed char &kind = sdal->lsb_rev[0][0][type == 1 ? 0xFF : type == 21 ? 0xEE : 0xED];
        if (kind < 0 || value < kind)
            kind = (signed char)value;
    }
    return cached;
}

int sdal_get_scpu_running_flag(Sdal_t *sdal, uint addr)
{
    if (sdal->scpu_int_only)
        return 1;
    if (sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 0)) {
        Kelvra_addr_t record, start, stop, device;
        kelvra_addr_init(&record);
        kelvra_addr_to_struct(addr, &record);
        int all = 1;
        for (int more = sdal_broadcast_first(sdal, &record, &start, &stop, &device, 1); more;
             more = sdal_broadcast_next(sdal, &device, &start, &stop, 1)) {
            const uint single = kelvra_make_addr3(device.chip, device.ring, device.sbus);
            const uint type = sdal_get_ip_type(sdal, single);
            if ((type == 1 || type == 21 || type == 22) && device.chip < 2 && device.ring < 2)
                all &= sdal->scpu_running[device.chip][device.ring][device.sbus] ? 1 : 0;
        }
        return all;
    }
    const Where w = IpInfoAt(addr);
    return w.valid ? sdal->scpu_running[w.chip][w.ring][w.sbus] : 0;
}

void sdal_set_scpu_running_flag(Sdal_t *sdal, uint addr, int value)
{
    const Where w = IpInfoAt(addr);
    if (w.valid)
        sdal->scpu_running[w.chip][w.ring][w.sbus] = (unsigned char)(value ? 1 : 0);
}

uint sdal_get_sdrev(Sdal_t *sdal, uint addr)
{
    const uint type = sdal_get_ip_type(sdal, addr);
    const uint process = sdal_get_process_id(sdal, IpInfoAt(addr).chip);
    const bool nested = g_sdrev_depth > 0;
    g_sdrev_depth++;
    uint result;
    if (type == 22) {
        result = 3;
    } else if (type == 21) {
        result = process == PROCESS_B ? 7 : nested ? 6 : sdal_get_ip_rev(sdal, addr) == 0xE4 ? 6 : 5;
    } else if (type == 1) {
        if (process == PROCESS_B) {
            const uint rev = nested ? 0 : sdal_get_ip_rev(sdal, addr);
            result = rev == 0x39 || rev == 0x48 || rev == 0x4B || rev == 0x56 || rev == 0x59 ? 9 : 2;
        } else if (process == PROCESS_E) {
            result = 10;
        } else {
            result = !nested && sdal_get_lsb_rev(sdal, addr) == 8 ? 4 : 1;
        }
    } else {
        SDAL_FAIL(sdal, "Addr = 0x%x, Unknown SerDes design.\n", addr);
        result = 0;
    }
    g_sdrev_depth--;
    return result;
}

int sdal_get_interrupt_rev(Sdal_t *sdal, uint addr, int interrupt)
{
    if (interrupt != 37)
        return 1;
    const uint sdrev = sdal_get_sdrev(sdal, addr);
    if (sdrev == 9 || sdrev == 10)
        return 2;
    if (sdal_get_ip_type(sdal, addr) == 21 && sdal_check_firmware_rev(sdal, addr, __func__, __LINE__, 0, 1, 0x1056u))
        return 2;
    return 1;
}

int sdal_is_octal_p1(Sdal_t *sdal, uint addr)
{
    if (IpInfoAt(addr).chip > 1 || IpInfoAt(addr).ring > 1)
        return 0;
    const uint type = sdal_get_ip_type(sdal, addr);
    if (type != 1 && type != 21 && type != 22)
        return 0;
    const uint rev = sdal_get_ip_rev(sdal, addr);
    static const uint kOctal[] = {0xC3, 0xE8, 0xE9, 0xEA, 0xEE, 0xF3, 0xF7, 0xF8, 0xF9};
    for (uint value : kOctal) {
        if (rev == value)
            return 1;
    }
    return 0;
}

int sdal_check_ip_type(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...)
{
    const Where w = IpInfoAt(addr);
    const uint type = w.valid && w.sbus != 255 ? sdal_get_ip_type(sdal, addr) : 0xFFFFFFFF;
    va_list ap;
    va_start(ap, count);
    bool match = false;
    for (int i = 0; i < count; i++) {
        const uint listed = va_arg(ap, uint);
        match = match || (listed > 223 && listed == w.sbus) || (type != 0xFFFFFFFF && listed == type);
    }
    va_end(ap);
    if (!match && report)
        sdal_fail(sdal, caller, line, "SBus %s, of IP type 0x%x (%s), in process %s, is not supported by %s.\n",
                  sdal_addr_to_str(addr), type, sdal_ip_type_to_str((int)type),
                  sdal_process_id_to_str((int)sdal_get_process_id(sdal, w.chip)), caller ? caller : "");
    return match ? 1 : 0;
}

int sdal_check_ip_type_exists(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    uint listed[16];
    const int n = count < 16 ? count : 16;
    for (int i = 0; i < n; i++)
        listed[i] = va_arg(ap, uint);
    va_end(ap);
    Kelvra_addr_t record, start, stop, device;
    kelvra_addr_init(&record);
    kelvra_addr_to_struct(addr, &record);
    for (int more = sdal_broadcast_first(sdal, &record, &start, &stop, &device, 1); more;
         more = sdal_broadcast_next(sdal, &device, &start, &stop, 1)) {
        const uint type = sdal_get_ip_type(sdal, kelvra_make_addr3(device.chip, device.ring, device.sbus));
        for (int i = 0; i < n; i++) {
            if (listed[i] == type)
                return 1;
        }
    }
    if (report)
        sdal_fail(sdal, caller, line, "SBus %s, of IP type 0x%x, in process %s, is not supported by %s.\n",
                  sdal_addr_to_str(addr), sdal_get_ip_type(sdal, addr),
                  sdal_process_id_to_str((int)sdal_get_process_id(sdal, IpInfoAt(addr).chip)), caller ? caller : "");
    return 0;
}

int sdal_check_process(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...)
{
    Where w = IpInfoAt(addr);
    if (w.chip == 255)
        w.chip = 0;
    if (w.chip > 1)
        return 0;
    const uint process = sdal_get_process_id(sdal, w.chip);
    va_list ap;
    va_start(ap, count);
    const bool match = Listed(process, count, ap, nullptr);
    va_end(ap);
    if (!match && report)
        sdal_fail(sdal, caller, line, "SBus %s, IP type 0x%x, in process %s, is not supported by %s.\n",
                  sdal_addr_to_str(addr), sdal_get_ip_type(sdal, addr), sdal_process_id_to_str((int)process),
                  caller ? caller : "");
    return match ? 1 : 0;
}

int sdal_check_firmware_rev(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...)
{
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    const uint single = kelvra_make_addr3(a.chip == 255 ? 0 : a.chip, a.ring == 255 ? 0 : a.ring, a.sbus);
    const uint rev = sdal_get_firmware_rev(sdal, single);
    if ((rev & 0xFFF) == 0)
        return 0;
    va_list ap;
    va_start(ap, count);
    bool match = false;
    for (int i = 0; i < count; i++) {
        const uint listed = va_arg(ap, uint);
        if ((listed & 0xFFF) == (rev & 0xFFF) || (!(listed & 0x80000) && (rev & 0xFFF) > (listed & 0xFFF)))
            match = true;
    }
    va_end(ap);
    if (!match && report)
        sdal_fail(sdal, caller, line, "Unsupported firmware rev 0x%04X on SBus address %s.\n", rev, sdal_addr_to_str(addr));
    return match ? 1 : 0;
}

int sdal_check_firmware_build(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...)
{
    const uint build = sdal_get_firmware_build(sdal, addr);
    if (build == 0)
        return 0;
    va_list ap;
    va_start(ap, count);
    const bool match = Listed(build, count, ap, nullptr);
    va_end(ap);
    if (!match && report)
        sdal_fail(sdal, caller, line, "SBus address %s is running firmware build 0x%x, which is not supported by %s.\n",
                  sdal_addr_to_str(addr), build, caller ? caller : "");
    return match ? 1 : 0;
}

int sdal_check_sdrev(Sdal_t *sdal, uint addr, const char *caller, int line, int report, int count, ...)
{
    const uint sdrev = sdal_get_sdrev(sdal, addr);
    va_list ap;
    va_start(ap, count);
    const bool match = Listed(sdrev, count, ap, nullptr);
    va_end(ap);
    if (!match && report)
        sdal_fail(sdal, caller, line, "SBus %s, of IP type 0x%x, in process %s, is not supported by %s.\n",
                  sdal_addr_to_str(addr), sdal_get_ip_type(sdal, addr),
                  sdal_process_id_to_str((int)sdal_get_process_id(sdal, IpInfoAt(addr).chip)), caller ? caller : "");
    return match ? 1 : 0;
}

int kelvra_scpu_wait_for_upload(Sdal_t *sdal, uint addr)
{
    const uint type = sdal_get_ip_type(sdal, addr);
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F) ||
        sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 1) ||
        !sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 4, 1u, 3u, 21u, 22u))
        return 0;
    const bool master = type == 3;
    if (!master && sdal_get_process_id(sdal, IpInfoAt(addr).chip) != PROCESS_F)
        return 0;
    const unsigned char status_reg = master ? 1 : 0;
    uint status = kelvra_sbus_rd(sdal, addr, status_reg);
    uint aux = kelvra_sbus_rd(sdal, addr, 0x0A);
    const uint first_status = status, first_aux = aux;
    const bool pending = master ? (status & 0x200) != 0 : (status & 0x40000000) != 0;
    if (!pending)
        return 0;
    SDAL_LOG(sdal, SDAL_DEBUG3, "SCPU upload in progress on %s. Waiting for completion (0x%08x).\n",
             sdal_addr_to_str(addr), status);
    const int loops = PollLoad(
        [&] {
            status = kelvra_sbus_rd(sdal, addr, status_reg);
            aux = kelvra_sbus_rd(sdal, addr, 0x0A);
        },
        [&](int polls) {
            if (polls == 0)
                return false;
            if (master) {
                if (((status >> 8) & 3) != 2)
                    return true;
            } else if ((kelvra_sbus_rd(sdal, addr, 7) & 2) || !(status & 0x40000000)) {
                return true;
            }
            return polls >= 11 && status == first_status && aux == first_aux;
        });
    const uint fresh = kelvra_sbus_rd(sdal, addr, master ? 1 : 7);
    if (loops < 0) {
        SDAL_FAIL(sdal, "Timed out after %d loops while waiting for SCPU upload to complete (0x%02x 0x%08x).\n", 500, fresh,
                  status);
        return -1;
    }
    SDAL_LOG(sdal, SDAL_DEBUG3, "Waited %d loops for pending upload to complete (0x%02x 0x%08x).\n", loops, fresh, status);
    return 0;
}

int kelvra_twi_wait_for_complete(Sdal_t *sdal, uint addr)
{
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F) ||
        sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 1) ||
        !sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 1, 2u))
        return 0;
    if (sdal_get_ip_rev(sdal, addr) != 0xBF)
        return 0;
    const uint saved = kelvra_sbus_rd(sdal, addr, 0x40);
    kelvra_sbus_wr(sdal, addr, 0x40, saved | 1u << 13);
    uint status = kelvra_sbus_rd(sdal, addr, 0x81);
    SDAL_LOG(sdal, SDAL_DEBUG3, "TWI status: 0x%08x.\n", status);
    if (((status >> 18) & 3) == 1) {
        SDAL_LOG(sdal, SDAL_DEBUG3, "SCPU upload in progress on %s. Waiting for completion (0x%08x).\n",
                 sdal_addr_to_str(addr), status);
        const int loops = PollLoad(
            [&] { status = kelvra_sbus_rd(sdal, addr, 0x81); },
            [&](int) { return ((status >> 18) & 3) != 1; });
        if (loops < 0)
            SDAL_FAIL(sdal, "Timed out after %d loops while waiting for TWI upload to complete (0x%02x).\n", 500,
                      (status >> 18) & 3);
        else
            SDAL_LOG(sdal, SDAL_DEBUG3, "Waited %d loops for pending upload to complete (0x%02x).\n", loops,
                     (status >> 18) & 3);
    }
    kelvra_sbus_wr(sdal, addr, 0x40, saved);
    if (((status >> 18) & 3) == 2)
        SDAL_LOG(sdal, SDAL_DEBUG1, "TWI status indicates failure: 0x%08x.\n", status);
    return 0;
}

} // extern "C"
