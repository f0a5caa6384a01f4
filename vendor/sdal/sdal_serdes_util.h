// Helpers the lane-control modules share: ESB and LSB access, the design
// revision, firmware checks, the 0-or-minus-one result by the return code and
// a one-lane list for the group forms.
#ifndef SDAL_SERDES_UTIL_H
#define SDAL_SERDES_UTIL_H

#include "sdal.h"

namespace sdal_serdes {

inline uint Esb(Sdal_t *s, uint a, uint reg) { return kelvra_serdes_mem_rd(s, a, KELVRA_ESB, reg) & 0xFFFF; }
inline uint Lsb(Sdal_t *s, uint a, uint reg) { return kelvra_serdes_mem_rd(s, a, KELVRA_LSB, reg) & 0xFFFF; }
inline void EsbWr(Sdal_t *s, uint a, uint reg, uint v) { kelvra_serdes_mem_wr(s, a, KELVRA_ESB, reg, v); }
inline void LsbWr(Sdal_t *s, uint a, uint reg, uint v) { kelvra_serdes_mem_wr(s, a, KELVRA_LSB, reg, v); }
inline void EsbRmw(Sdal_t *s, uint a, uint reg, uint v, uint m) { kelvra_serdes_mem_rmw(s, a, KELVRA_ESB, reg, v, m); }
inline void LsbRmw(Sdal_t *s, uint a, uint reg, uint v, uint m) { kelvra_serdes_mem_rmw(s, a, KELVRA_LSB, reg, v, m); }
inline bool Bit(uint value, int bit) { return (value >> bit & 1) != 0; }
inline uint Design(Sdal_t *s, uint a) { return sdal_get_sdrev(s, a); }
inline uint Process(Sdal_t *s, uint a) { return sdal_get_process_id(s, (a >> 12) & 0xF); }
inline bool IsM4(Sdal_t *s, uint a) { return sdal_get_ip_type(s, a) == 21; }
inline bool IsP1(Sdal_t *s, uint a) { return Design(s, a) == 3; }
// Firmware revision (low 12 bits) at least rev, without a failure report.
inline bool FwAtLeast(Sdal_t *s, uint a, uint rev)
{
    return sdal_check_firmware_rev(s, a, __func__, __LINE__, 0, 1, rev) != 0;
}
inline uint FwLow(Sdal_t *s, uint a) { return sdal_get_firmware_rev(s, a) & 0xFFF; }
inline int Done(Sdal_t *s, int before) { return s->return_code == before ? 0 : -1; }
inline bool Check(Sdal_t *s, uint a, int code, int data, const char *caller, int line)
{
    return kelvra_scpu_int_check(s, caller, line, a, code, data) != 0;
}
#define SERDES_CHECK(s, a, code, data) sdal_serdes::Check((s), (a), (code), (data), __func__, __LINE__)
#define PARALLEL_CHECK(s, list, code, data) kelvra_parallel_serdes_int_check((s), __func__, __LINE__, (list), (code), (data))
inline const char *Addr(uint a) { return sdal_addr_to_str(a); }

// A list of one lane for the group forms.
struct OneLane {
    Kelvra_addr_t record;
    explicit OneLane(uint addr)
    {
        kelvra_addr_init(&record);
        kelvra_addr_to_struct(addr, &record);
    }
    Kelvra_addr_t *list() { return &record; }
};

inline uint ListAddr(Kelvra_addr_t *r) { return kelvra_struct_to_addr(r); }

} // namespace sdal_serdes

#endif
