// DCB configuration records from LLDP MIB frames (IEEE and CEE TLVs) and
// back into IEEE TLVs.
#include <string.h>

#include "ozuk_dcb.h"

namespace {

constexpr u32 kLldpduStart = 14;
constexpr u8 kTlvEnd = 0;
constexpr u8 kTlvOrg = 127;
constexpr u32 kOrgHeader = 4; /* OUI and subtype */
constexpr u8 kSubEtsCfg = 9, kSubEtsRec = 10, kSubPfc = 11, kSubApp = 12;
constexpr u8 kCeeSubtype = 2;
constexpr u32 kCeeFeatStart = 18; /* from the TLV's start: header, OUI, subtype, control sub-TLV */
constexpr u32 kCeeFeatHeader = 6; /* type/length, two bytes, flags, one byte */
constexpr u8 kCeeFeatPg = 2, kCeeFeatPfc = 3, kCeeFeatApp = 4;
constexpr u32 kCeeAppEntry = 6;

u32 g_cee_oui = 0;

u16 Get16(const u8 *p) { return (u16)(p[0] << 8 | p[1]); }

void EtsTables(const u8 *v, ozuk_ets_config *ets)
{
    for (u32 i = 0; i < 4; i++) {
        ets->prio_to_tc[2 * i] = (v[1 + i] >> 4) & 7;
        ets->prio_to_tc[2 * i + 1] = v[1 + i] & 7;
    }
    memcpy(ets->tc_bw, v + 5, 8);
    memcpy(ets->tc_tsa, v + 13, 8);
}

/* room: the bytes from v to the end of the MIB buffer. */
void IeeeTlv(const u8 *v, u16 len, u32 room, u8 subtype, ozuk_dcb_config *cfg)
{
    switch (subtype) {
    case kSubEtsCfg:
        cfg->ets.willing = (v[0] >> 7) & 1;
        cfg->ets.cbs = (v[0] >> 6) & 1;
        cfg->ets.maxtcs = v[0] & 7;
        EtsTables(v, &cfg->ets);
        break;
    case kSubEtsRec:
        EtsTables(v, &cfg->ets_rec);
        break;
    case kSubPfc:
        cfg->pfc.willing = (v[0] >> 7) & 1;
        cfg->pfc.mbc = (v[0] >> 6) & 1;
        cfg->pfc.pfccap = v[0] & 0x0F;
        cfg->pfc.pfcena = v[1];
        break;
    case kSubApp: {
        /* The count rule lets the last entry end a byte past the TLV; an
         * entry that would end past the buffer is not read. */
        u32 k = 0;
        for (; len >= 7 && 1 + 3 * k < (u32)len - 5 && k < OZUK_DCB_MAX_APPS && 1 + 3 * k + 3 <= room; k++) {
            const u8 *e = v + 1 + 3 * k;
            cfg->app[k].priority = (e[0] >> 5) & 7;
            cfg->app[k].selector = e[0] & 7;
            cfg->app[k].protocol_id = Get16(e + 1);
        }
        cfg->app_count = k;
        break;
    }
    default:
        break;
    }
}

u8 CeeSelector(u8 value)
{
    if (value == 0)
        return 1;
    if (value == 1)
        return 2;
    return value;
}

/* The feature sub-TLVs of a CEE TLV. Each must lie inside the TLV (and so
 * inside the MIB buffer); one that does not ends the walk. */
void CeeTlv(const u8 *tlv, u16 len, ozuk_dcb_config *cfg)
{
    const u32 end = 2u + len;
    u32 at = kCeeFeatStart;
    for (int n = 0; n < 3; n++) {
        if (at + kCeeFeatHeader > end)
            return;
        const u8 *sub = tlv + at;
        const u16 word = Get16(sub);
        const u8 type = word >> 9;
        const u16 sublen = word & 0x1FF;
        if (at + 2u + sublen > end)
            return;
        const u8 flags = sub[4];
        const u8 *data = sub + kCeeFeatHeader;
        const u32 datalen = sublen >= 4 ? sublen - 4u : 0u;
        switch (type) {
        case kCeeFeatPg:
            if (datalen < 13)
                return;
            if (flags & 0x40)
                cfg->ets.willing = 1;
            cfg->ets.cbs = 0;
            for (u32 i = 0; i < 4; i++) {
                cfg->ets.prio_to_tc[2 * i] = (data[i] >> 4) & 0x0F;
                cfg->ets.prio_to_tc[2 * i + 1] = data[i] & 0x0F;
            }
            memcpy(cfg->ets.tc_bw, data + 4, 8);
            for (u32 i = 0; i < 8; i++)
                cfg->ets.tc_tsa[i] = cfg->ets.prio_to_tc[i] == 15 ? 0 : 2;
            cfg->ets.maxtcs = data[12];
            break;
        case kCeeFeatPfc:
            if (datalen < 2)
                return;
            if (flags & 0x40)
                cfg->pfc.willing = 1;
            cfg->pfc.pfcena = data[0];
            cfg->pfc.pfccap = data[1];
            break;
        case kCeeFeatApp: {
            u32 count = sublen / kCeeAppEntry;
            if (count > OZUK_DCB_MAX_APPS)
                count = OZUK_DCB_MAX_APPS;
            /* Entries are read only as far as the TLV holds them. */
            const u32 room = (end - (at + kCeeFeatHeader)) / kCeeAppEntry;
            if (count > room)
                count = room;
            cfg->app_count = count;
            for (u32 k = 0; k < count; k++) {
                const u8 *e = data + kCeeAppEntry * k;
                u8 prio = 8;
                for (u8 b = 0; b < 8; b++)
                    if (e[5] & (1u << b)) {
                        prio = b;
                        break;
                    }
                cfg->app[k].priority = prio;
                cfg->app[k].selector = CeeSelector(e[2] & 3);
                cfg->app[k].protocol_id = Get16(e);
            }
            break;
        }
        default:
            return;
        }
        at += 2u + sublen;
    }
}

} // namespace

void ozuk_dcb_set_cee_oui(u32 oui) { g_cee_oui = oui & 0xFFFFFF; }
u32 ozuk_dcb_cee_oui(void) { return g_cee_oui; }

s32 ozuk_lldp_to_dcb_cfg(const u8 *lldpmib, ozuk_dcb_config *dcbcfg)
{
    if (!lldpmib || !dcbcfg)
        return OZUK_ERR_PARAM;
    u32 at = kLldpduStart;
    while (at + 2 <= OZUK_LLDP_MIB_SIZE) {
        const u8 *tlv = lldpmib + at;
        const u16 word = Get16(tlv);
        const u8 type = word >> 9;
        const u16 len = word & 0x1FF;
        if (type == kTlvEnd || at + 2u + len > OZUK_LLDP_MIB_SIZE)
            break;
        if (type == kTlvOrg && len >= kOrgHeader) {
            const u32 oui = (u32)tlv[2] << 16 | (u32)tlv[3] << 8 | tlv[4];
            const u8 subtype = tlv[5];
            const u8 *value = tlv + 2 + kOrgHeader;
            if (oui == OZUK_IEEE_8021_OUI) {
                /* Each IEEE TLV is read only when it holds its fixed part. */
                const u32 need = subtype == kSubPfc ? 6u : subtype == kSubApp ? 5u : 25u;
                if (len >= need)
                    IeeeTlv(value, len, OZUK_LLDP_MIB_SIZE - (at + 2 + kOrgHeader), subtype, dcbcfg);
            } else if (g_cee_oui && oui == g_cee_oui && subtype == kCeeSubtype && len > 18) {
                CeeTlv(tlv, len, dcbcfg);
            }
        }
        at += 2u + len;
    }
    return OZUK_SUCCESS;
}

namespace {

u8 *OrgTlv(u8 *tlv, u16 len, u8 subtype)
{
    tlv[0] = (u8)(kTlvOrg << 1 | len >> 8);
    tlv[1] = (u8)len;
    tlv[2] = (u8)(OZUK_IEEE_8021_OUI >> 16);
    tlv[3] = (u8)(OZUK_IEEE_8021_OUI >> 8);
    tlv[4] = (u8)OZUK_IEEE_8021_OUI;
    tlv[5] = subtype;
    return tlv + 2 + kOrgHeader;
}

u16 PutEts(u8 *tlv, const ozuk_ets_config *ets, u8 subtype)
{
    u8 *v = OrgTlv(tlv, 25, subtype);
    if (subtype == kSubEtsCfg)
        v[0] = (u8)((ets->willing ? 0x80 : 0) | (ets->maxtcs & 7));
    for (u32 i = 0; i < 4; i++)
        v[1 + i] = (u8)(ets->prio_to_tc[2 * i] << 4 | (ets->prio_to_tc[2 * i + 1] & 0x0F));
    memcpy(v + 5, ets->tc_bw, 8);
    memcpy(v + 13, ets->tc_tsa, 8);
    return 25;
}

u16 PutPfc(u8 *tlv, const ozuk_pfc_config *pfc)
{
    u8 *v = OrgTlv(tlv, 6, kSubPfc);
    v[0] = (u8)((pfc->willing ? 0x80 : 0) | (pfc->mbc ? 0x40 : 0) | (pfc->pfccap & 0x0F));
    v[1] = pfc->pfcena;
    return 6;
}

u16 PutApps(u8 *tlv, const ozuk_dcb_config *cfg)
{
    if (cfg->app_count == 0)
        return 0;
    const u32 n = cfg->app_count < OZUK_DCB_MAX_APPS ? cfg->app_count : OZUK_DCB_MAX_APPS;
    const u16 len = (u16)(3 * n + 5);
    u8 *v = OrgTlv(tlv, len, kSubApp);
    for (u32 k = 0; k < n; k++) {
        u8 *e = v + 1 + 3 * k;
        e[0] = (u8)(cfg->app[k].priority << 5 | (cfg->app[k].selector & 7));
        e[1] = (u8)(cfg->app[k].protocol_id >> 8);
        e[2] = (u8)cfg->app[k].protocol_id;
    }
    return len;
}

} // namespace

void ozuk_dcb_cfg_to_lldp(u8 *lldpmib, u16 *miblen, const ozuk_dcb_config *dcbcfg)
{
    /* The largest TLV (32 applications) takes 103 bytes; a TLV is written
     * only while the running length stays within the buffer with room for
     * it. */
    constexpr u32 kLargestTlv = 2 + 3 * OZUK_DCB_MAX_APPS + 5;
    u32 offset = 0;
    for (int step = 0; step < 4 && offset <= OZUK_LLDP_MIB_SIZE - kLargestTlv; step++) {
        u8 *tlv = lldpmib + offset;
        u16 len = 0;
        switch (step) {
        case 0: len = PutEts(tlv, &dcbcfg->ets, kSubEtsCfg); break;
        case 1: len = PutEts(tlv, &dcbcfg->ets_rec, kSubEtsRec); break;
        case 2: len = PutPfc(tlv, &dcbcfg->pfc); break;
        default: len = PutApps(tlv, dcbcfg); break;
        }
        if (len)
            offset += len + 2u;
    }
    *miblen = (u16)offset;
}
