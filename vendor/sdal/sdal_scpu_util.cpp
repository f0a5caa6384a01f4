// Shared helpers of the SCPU, firmware, SerDes memory and road modules.
#include "sdal_scpu_util.h"

#include <string.h>

namespace sdal_scpu {

namespace {
unsigned char g_spare_flag;
}

uint CachedType(Sdal_t *sdal, uint addr)
{
    if (!sdal->scpu_int_only)
        return sdal_get_ip_type(sdal, addr);
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    return sdal->ip_type[a.chip > 1 ? 0 : a.chip][a.ring > 1 ? 0 : a.ring][a.sbus];
}

unsigned char &RunningFlag(Sdal_t *sdal, uint addr)
{
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    if (a.chip > 1 || a.ring > 1) {
        g_spare_flag = 0;
        return g_spare_flag;
    }
    return sdal->scpu_running[a.chip][a.ring][a.sbus];
}

bool BroadcastCovers(uint broadcast, uint type)
{
    switch (broadcast & 0xFF) {
    case 0xFF: return type == 1;
    case 0xEE: return type == 21;
    case 0xED: return type == 22;
    default: return IsScpuType(type);
    }
}

uint ChipProcess(Sdal_t *sdal, uint addr)
{
    const uint chip = (addr >> 12) & 0xF;
    return sdal_get_process_id(sdal, chip == 0xF ? 0 : chip);
}

bool ProcessSupported(Sdal_t *sdal, uint addr)
{
    const uint process = ChipProcess(sdal, addr);
    return process == PROCESS_B || process == PROCESS_E || process == PROCESS_F;
}

void ReportType(Sdal_t *sdal, uint addr, uint type, const char *caller, int line)
{
    sdal_fail(sdal, caller, line, "SBus %s, of IP type 0x%x (%s), in process %s, is not supported by %s.\n",
              sdal_addr_to_str(addr), type, sdal_ip_type_to_str((int)type),
              sdal_process_id_to_str((int)ChipProcess(sdal, addr)), caller ? caller : "");
}

bool UsesSdra(Sdal_t *sdal) { return !sdal->sbus_fn && sdal->sbus_fn_2 == sdal_sdra_sbus_fn; }

bool QueuedStatusReads(Sdal_t *sdal, const uint *addrs, int count, unsigned char reg, uint *values)
{
    for (int i = 0; i < count; i++)
        values[i] = kelvra_sbus(sdal, addrs[i], reg, 2, 0, i + 1 < count ? 2 : 3);
    return ParseQueuedReplies(sdal, count, values);
}

bool ParseQueuedReplies(Sdal_t *sdal, int count, uint *values)
{
    if (!UsesSdra(sdal) || !sdal->data_char)
        return true;
    const char *at = sdal->data_char;
    for (int i = 0; i < count; i++) {
        while (*at == ';')
            at++;
        uint value = 0;
        int digits = 0;
        while (*at == '0' || *at == '1') {
            value = value << 1 | (uint)(*at - '0');
            at++;
            digits++;
        }
        if (digits == 0 || digits > 32) {
            SDAL_FAIL(sdal, "Unexpected reply to batched SBus reads: %s\n", sdal->data_char);
            return false;
        }
        values[i] = value;
    }
    return true;
}

} // namespace sdal_scpu
