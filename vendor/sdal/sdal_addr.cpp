// SBus addresses: packing and unpacking, the text form and its parser,
// iteration over broadcast addresses, lists and SerDes groups.
#include <stdlib.h>
#include <string.h>

#include "sdal.h"

namespace {

char g_addr_text[5][20];
int g_addr_next;

unsigned char LaneFromSelector(uint selector)
{
    switch (selector) {
    case 0: return 0xF0;
    case 1: return 0xF1;
    case 2: return 0xF2;
    case 3: return 0xF3;
    case 4: return 0xFF;
    default: return selector >= 8 ? (unsigned char)(selector - 8) : 0xBA;
    }
}

uint SelectorFromLane(unsigned char lane)
{
    switch (lane) {
    case 0xF0: return 0;
    case 0xF1: return 1;
    case 0xF2: return 2;
    case 0xF3: return 3;
    case 0xFF: return 4;
    default: return lane <= 7 ? 8u + lane : 7u;
    }
}

bool IsBroadcastSbus(uint sbus) { return (sbus >= 224 && sbus <= 252) || sbus == 255; }

// A number in the given base, or '*' for 255. A number past 32 bits reads as
// 0xFFFFFFFF (a chip or ring then as 255, every one): cut to its low bits it
// would name another chip or ring.
bool ReadField(const char **at, int base, uint *value)
{
    if (**at == '*') {
        (*at)++;
        *value = 255;
        return true;
    }
    char *end = nullptr;
    const unsigned long long number = strtoull(*at, &end, base);
    if (end == *at)
        return false;
    *value = number > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint)number;
    *at = end;
    return true;
}

} // namespace

extern "C" {

void kelvra_addr_init(Kelvra_addr_t *record)
{
    memset(record, 0, sizeof *record);
    record->lane = 0xF0;
}

int kelvra_addr_to_struct(uint addr, Kelvra_addr_t *record)
{
    const uint chip = (addr >> 12) & 0xF, ring = (addr >> 8) & 0xF;
    record->chip = chip == 0xF ? 255 : (unsigned char)chip;
    record->ring = ring == 0xF ? 255 : (unsigned char)ring;
    record->sbus = (unsigned char)(addr & 0xFF);
    record->lane = LaneFromSelector((addr >> 16) & 0xF);
    return addr < 0x100000 ? 1 : 0;
}

uint kelvra_struct_to_addr(const Kelvra_addr_t *record)
{
    const uint chip = record->chip == 255 ? 0xF : record->chip & 0xF;
    const uint ring = record->ring == 255 ? 0xF : record->ring & 0xF;
    return SelectorFromLane(record->lane) << 16 | chip << 12 | ring << 8 | record->sbus;
}

uint kelvra_addr_init_broadcast(Kelvra_addr_t *record)
{
    kelvra_addr_init(record);
    record->chip = record->ring = record->sbus = record->lane = 0xFF;
    return kelvra_struct_to_addr(record);
}

uint kelvra_make_addr4(int chip, int ring, int sbus, int lane)
{
    Kelvra_addr_t record;
    kelvra_addr_init(&record);
    record.chip = (unsigned char)chip;
    record.ring = (unsigned char)ring;
    record.sbus = (unsigned char)sbus;
    record.lane = (unsigned char)lane;
    return kelvra_struct_to_addr(&record);
}

uint kelvra_make_addr3(int chip, int ring, int sbus) { return kelvra_make_addr4(chip, ring, sbus, 0xF0); }
uint kelvra_make_sbus_addr(uint addr, int sbus) { return (addr & 0xFF00) | ((uint)sbus & 0xFF); }
uint kelvra_make_sbus_master_addr(uint addr) { return kelvra_make_sbus_addr(addr, 0xFD); }
uint kelvra_make_sbus_controller_addr(uint addr) { return kelvra_make_sbus_addr(addr, 0xFE); }
uint kelvra_make_serdes_broadcast_addr(uint addr) { return kelvra_make_sbus_addr(addr, 0xFF); }
uint kelvra_make_sbus_lane_addr(uint addr, int lane)
{
    return (addr & 0xFFFF) | SelectorFromLane((unsigned char)lane) << 16;
}

int sdal_check_broadcast_address(Sdal_t *sdal, uint addr, const char *caller, int line, int report)
{
    Kelvra_addr_t record;
    kelvra_addr_to_struct(addr, &record);
    const bool broadcast = record.chip == 255 || record.ring == 255 || IsBroadcastSbus(record.sbus);
    if (broadcast && report)
        sdal_fail(sdal, caller, line, "Broadcast address (0x%02x) not supported.\n", addr);
    return broadcast ? 1 : 0;
}

const char *sdal_addr_to_str(uint addr)
{
    char *out = g_addr_text[g_addr_next];
    g_addr_next = (g_addr_next + 1) % 5;
    Kelvra_addr_t record;
    kelvra_addr_to_struct(addr, &record);
    int at = 0;
    const int size = 20;
    if (record.chip == 255)
        at += snprintf(out + at, (size_t)(size - at), "*:");
    else if (record.chip != 0)
        at += snprintf(out + at, (size_t)(size - at), "%x:", record.chip);
    if (record.ring == 255)
        at += snprintf(out + at, (size_t)(size - at), "*");
    else if (record.ring != 0)
        at += snprintf(out + at, (size_t)(size - at), "%x", record.ring);
    at += snprintf(out + at, (size_t)(size - at), ":%x", record.sbus);
    if (record.lane <= 7)
        snprintf(out + at, (size_t)(size - at), ".%x", record.lane);
    else if (record.lane == 0xF3)
        snprintf(out + at, (size_t)(size - at), ".*");
    else if (record.lane == 0xF1)
        snprintf(out + at, (size_t)(size - at), ".L");
    else if (record.lane == 0xF2)
        snprintf(out + at, (size_t)(size - at), ".H");
    return out;
}

int sdal_str_to_addr(const char *text, char **end, uint *addr)
{
    if (!text)
        return 0;
    const char *start = text;
    const char *at = text;
    while (*at == ' ' || *at == '\t')
        at++;
    uint chip = 0, ring = 0, sbus = 0;
    const bool has_colon = strchr(at, ':') != nullptr;
    if (*at != ':')
        ReadField(&at, has_colon ? 16 : 0, &sbus);
    while (*at == ':') {
        at++;
        chip = ring;
        ring = sbus;
        sbus = 0;
        ReadField(&at, 16, &sbus);
    }
    unsigned char lane = 0xF0;
    if (*at == '.') {
        at++;
        const char c = *at;
        if (c)
            at++;
        if (c == '*')
            lane = 0xF3;
        else if (c == 'L' || c == 'l')
            lane = 0xF1;
        else if (c == 'H' || c == 'h')
            lane = 0xF2;
        else if (c >= '0' && c <= '7')
            lane = (unsigned char)(c - '0');
    }
    Kelvra_addr_t record;
    kelvra_addr_init(&record);
    record.chip = (unsigned char)(chip > 255 ? 255 : chip);
    record.ring = (unsigned char)(ring > 255 ? 255 : ring);
    record.sbus = (unsigned char)(sbus & 0xFF);
    record.lane = lane;
    if (end)
        *end = (char *)at;
    if (at == start)
        return 0;
    *addr = kelvra_struct_to_addr(&record);
    return 1;
}

// Spans of the broadcast iteration live in start and stop; current walks them.
int sdal_broadcast_first(Sdal_t *sdal, Kelvra_addr_t *addr, Kelvra_addr_t *start, Kelvra_addr_t *stop,
                         Kelvra_addr_t *current, uint flags)
{
    kelvra_addr_init(start);
    kelvra_addr_init(stop);
    start->next = addr->next;
    start->chip = addr->chip == 255 ? 0 : addr->chip;
    stop->chip = addr->chip == 255 ? (unsigned char)(sdal->chips ? sdal->chips - 1 : 0) : addr->chip;
    start->ring = addr->ring == 255 ? 0 : addr->ring;
    stop->ring = addr->ring == 255 ? (unsigned char)(sdal->sbus_rings ? sdal->sbus_rings - 1 : 0) : addr->ring;
    uint group = addr->group_addr;
    if (IsBroadcastSbus(addr->sbus) && !(flags & 8)) {
        uint highest = 0;
        for (uint chip = start->chip; chip <= stop->chip && chip < SDAL_MAX_CHIPS; chip++) {
            for (uint ring = start->ring; ring <= stop->ring && ring < SDAL_MAX_RINGS; ring++) {
                if (sdal->max_sbus_addr[chip][ring] > highest)
                    highest = sdal->max_sbus_addr[chip][ring];
            }
        }
        start->sbus = 1;
        stop->sbus = (unsigned char)(highest + 2 > 255 ? 255 : highest + 2);
        group = kelvra_struct_to_addr(addr);
    } else {
        start->sbus = stop->sbus = addr->sbus;
    }
    unsigned char lane = addr->lane;
    if (flags & 1) {
        start->lane = stop->lane = 0xF0;
    } else if (flags & 2) {
        if ((flags & 4) && lane == 0xF0)
            lane = 0xF3;
        start->lane = stop->lane = lane;
    } else if (lane == 0xFF || lane == 0xF3 || (lane == 0xF0 && (flags & 4))) {
        start->lane = 0;
        stop->lane = 7;
    } else if (lane == 0xF2) {
        start->lane = 4;
        stop->lane = 7;
    } else if (lane == 0xF1) {
        start->lane = 0;
        stop->lane = 3;
    } else {
        start->lane = stop->lane = lane;
    }
    *current = *start;
    current->group_addr = group;
    // Marks the first step: the lane before the first one of the span.
    current->results = 0xFFFFFFFF;
    return sdal_broadcast_next(sdal, current, start, stop, flags);
}

int sdal_broadcast_next(Sdal_t *sdal, Kelvra_addr_t *current, Kelvra_addr_t *start, Kelvra_addr_t *stop, uint flags)
{
    (void)flags;
    if (sdal->verbose)
        SDAL_LOG(sdal, SDAL_DEBUG9, "Broadcast_next(addr=%s,start=%s,stop=%s,flags=0x%x,next=%x)\n",
                 sdal_addr_to_str(kelvra_struct_to_addr(current)), sdal_addr_to_str(kelvra_struct_to_addr(start)),
                 sdal_addr_to_str(kelvra_struct_to_addr(stop)), flags, start->next ? 1 : 0);
    const bool lanes = start->lane <= 7;
    bool first = current->results == 0xFFFFFFFF;
    current->results = 0;
    uint chip = current->chip, ring = current->ring, sbus = current->sbus;
    int lane = current->lane;
    // Up to 2 x 2 x 256 x 8 steps: a bound that the spans never exceed.
    for (int steps = 0; steps < 16384; steps++) {
        if (first) {
            first = false;
        } else if (lanes && lane < stop->lane &&
                   (lane + 1 < 4 || sdal_is_octal_p1(sdal, kelvra_make_addr3((int)chip, (int)ring, (int)sbus)))) {
            lane++;
        } else {
            lane = start->lane;
            if (sbus < stop->sbus) {
                sbus++;
            } else {
                sbus = start->sbus;
                if (ring < stop->ring) {
                    ring++;
                } else {
                    ring = start->ring;
                    if (chip < stop->chip) {
                        chip++;
                    } else {
                        Kelvra_addr_t *next = start->next;
                        if (!next) {
                            if (sdal->verbose)
                                SDAL_LOG(sdal, SDAL_DEBUG8, "Broadcast_next returning FALSE.\n");
                            return 0;
                        }
                        Kelvra_addr_t nested_start, nested_stop;
                        if (!sdal_broadcast_first(sdal, next, &nested_start, &nested_stop, current, flags))
                            return 0;
                        *start = nested_start;
                        *stop = nested_stop;
                        return 1;
                    }
                }
            }
        }
        current->chip = (unsigned char)chip;
        current->ring = (unsigned char)ring;
        current->sbus = (unsigned char)sbus;
        current->lane = (unsigned char)lane;
        const uint single = kelvra_make_addr3((int)chip, (int)ring, (int)sbus);
        if (sdal_get_ip_type(sdal, single) != 22) {
            if (lanes && lane != start->lane)
                continue; // a device without lanes is visited once, on the first lane of the span
            current->lane = 0xF0;
        }
        if (sdal->verbose)
            SDAL_LOG(sdal, SDAL_DEBUG9, "Broadcast_next returning %s\n", sdal_addr_to_str(kelvra_struct_to_addr(current)));
        return 1;
    }
    return 0;
}

Kelvra_addr_t *kelvra_addr_new(Sdal_t *sdal)
{
    Kelvra_addr_t *record = (Kelvra_addr_t *)sdal_malloc(sdal, sizeof(Kelvra_addr_t), "Kelvra_addr_t");
    if (record)
        kelvra_addr_init(record);
    return record;
}

Kelvra_addr_t *kelvra_addr_new_from_struct(Sdal_t *sdal, const Kelvra_addr_t *source)
{
    Kelvra_addr_t *record = kelvra_addr_new(sdal);
    if (record) {
        record->chip = source->chip;
        record->ring = source->ring;
        record->sbus = source->sbus;
        record->lane = source->lane;
    }
    return record;
}

void kelvra_addr_delete(Sdal_t *sdal, Kelvra_addr_t *list)
{
    if (!list)
        return;
    Kelvra_addr_t *record = list->next;
    while (record) {
        Kelvra_addr_t *next = record->next;
        sdal_free(sdal, record, "Kelvra_addr_t");
        record = next;
    }
    list->next = nullptr;
}

void kelvra_print_addr_list(Sdal_t *sdal, int level, Kelvra_addr_t *list, const char *file, int line)
{
    char *buf = nullptr, *end = nullptr;
    int size = 0;
    sdal_buf_add(sdal, &buf, &end, &size, "Addresses:");
    for (Kelvra_addr_t *r = list; r; r = r->next)
        sdal_buf_add(sdal, &buf, &end, &size, " %s", sdal_addr_to_str(kelvra_struct_to_addr(r)));
    sdal_buf_add(sdal, &buf, &end, &size, "  Groups:");
    for (Kelvra_addr_t *r = list; r; r = kelvra_group_get_next(r)) {
        if (r->group_addr)
            sdal_buf_add(sdal, &buf, &end, &size, " %s", sdal_addr_to_str(r->group_addr));
    }
    sdal_buf_add(sdal, &buf, &end, &size, "  results:");
    for (Kelvra_addr_t *r = list; r; r = r->next)
        sdal_buf_add(sdal, &buf, &end, &size, " %u", r->results);
    sdal_buf_add(sdal, &buf, &end, &size, "  bigint_results:");
    for (Kelvra_addr_t *r = list; r; r = r->next)
        sdal_buf_add(sdal, &buf, &end, &size, " %s", sdal_bigint_to_str2((int64_t)r->bigint_results, 0));
    sdal_buf_add(sdal, &buf, &end, &size, "  Location: %s:%d\n", file ? file : "", line);
    if (buf)
        sdal_log_printf(sdal, level, __func__, __LINE__, "%s", buf);
    free(buf);
}

void kelvra_group_setup(Sdal_t *sdal, Kelvra_addr_t *list)
{
    for (Kelvra_addr_t *r = list; r;) {
        if (r->group_addr) {
            r = r->next;
            continue;
        }
        Kelvra_addr_t *last = r;
        while (last->next && !last->next->group_addr && last->next->chip == r->chip && last->next->ring == r->ring)
            last = last->next;
        if (last == r) {
            r = r->next;
            continue;
        }
        const uint group = kelvra_make_addr3(r->chip, r->ring, 0xE0);
        if (r->chip < SDAL_MAX_CHIPS && r->ring < SDAL_MAX_RINGS)
            sdal->ip_type[r->chip][r->ring][0xE0] = sdal->ip_type[r->chip][r->ring][r->sbus];
        for (Kelvra_addr_t *m = r;; m = m->next) {
            kelvra_sbus_wr(sdal, kelvra_make_addr3(m->chip, m->ring, m->sbus), 0xFD, 0xE00);
            m->group_addr = group;
            if (m == last)
                break;
        }
        kelvra_sbus_wr(sdal, group, 0xFD, 0);
        r = last->next;
    }
}

void kelvra_group_clear(Sdal_t *sdal, Kelvra_addr_t *list)
{
    for (Kelvra_addr_t *r = list; r; r = kelvra_group_get_next(r)) {
        const uint group = r->group_addr;
        if (!group || (group & 0xFF) > 0xE0)
            continue;
        kelvra_sbus_wr(sdal, group, 0xFD, 0);
        Kelvra_addr_t g;
        kelvra_addr_to_struct(group, &g);
        if ((group & 0xFF) == 0xE0 && g.chip < SDAL_MAX_CHIPS && g.ring < SDAL_MAX_RINGS)
            sdal->ip_type[g.chip][g.ring][0xE0] = 0xFF;
    }
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint sbus = r->group_addr & 0xFF;
        if (r->group_addr && sbus >= 1 && sbus <= 224)
            r->group_addr = 0;
    }
}

Kelvra_addr_t *kelvra_group_get_next(Kelvra_addr_t *record)
{
    for (Kelvra_addr_t *r = record->next; r; r = r->next) {
        if (r->group_addr != record->group_addr || r->group_addr == 0)
            return r;
    }
    return nullptr;
}

uint kelvra_group_get_addr(Kelvra_addr_t *record)
{
    return record->group_addr ? record->group_addr : kelvra_struct_to_addr(record);
}

void kelvra_group_expand_broadcast(Sdal_t *sdal, Kelvra_addr_t *list)
{
    Kelvra_addr_t *old = list->next;
    Kelvra_addr_t head = *list;
    head.next = nullptr;
    Kelvra_addr_t *tail = nullptr;
    for (Kelvra_addr_t *source = &head; source; source = source == &head ? old : source->next) {
        Kelvra_addr_t start, stop, device;
        const uint sbus = source->sbus;
        const int want = sbus == 0xFF ? 1 : sbus == 0xEE ? 21 : sbus == 0xED ? 22 : -1;
        bool stop_all = false;
        Kelvra_addr_t alone = *source; // each record is expanded by itself, not with the records after it
        alone.next = nullptr;
        for (int more = sdal_broadcast_first(sdal, &alone, &start, &stop, &device, 2); more && !stop_all;
             more = sdal_broadcast_next(sdal, &device, &start, &stop, 2)) {
            const uint single = kelvra_make_addr3(device.chip, device.ring, device.sbus);
            const uint type = sdal_get_ip_type(sdal, single);
            bool keep;
            if (want >= 0)
                keep = type == (uint)want && !(kelvra_sbus_rd(sdal, single, 0xFD) & 1);
            else
                keep = device.sbus == sbus && (type == 1 || type == 3 || type == 21 || type == 22);
            if (!keep)
                continue;
            Kelvra_addr_t *out = tail ? kelvra_addr_new(sdal) : list;
            if (!out) {
                stop_all = true;
                break;
            }
            if (tail)
                tail->next = out;
            kelvra_addr_init(out);
            out->chip = device.chip;
            out->ring = device.ring;
            out->sbus = device.sbus;
            out->lane = device.lane;
            if (sbus >= 224)
                out->group_addr = kelvra_make_addr3(device.chip, device.ring, (int)sbus);
            out->next = nullptr;
            tail = out;
            SDAL_LOG(sdal, SDAL_DEBUG2, "expanding %s -> %s, group = %s\n",
                     sdal_addr_to_str(kelvra_struct_to_addr(source)), sdal_addr_to_str(kelvra_struct_to_addr(out)),
                     sdal_addr_to_str(out->group_addr));
        }
    }
    while (old) {
        Kelvra_addr_t *next = old->next;
        sdal_free(sdal, old, "Kelvra_addr_t");
        old = next;
    }
    if (!tail)
        list->next = nullptr;
}

int sdal_addr_selects_fw_device(Sdal_t *sdal, Kelvra_addr_t *record, uint addr, int *ignore)
{
    const uint type = sdal_get_ip_type(sdal, kelvra_struct_to_addr(record));
    if (type != 1 && type != 3 && type != 21 && type != 22)
        return 0;
    const uint sbus = addr & 0xFF;
    if (sbus == 0xFF)
        return type == 1;
    if (sbus == 0xFD)
        return type == 3;
    if (sbus == 0xEE)
        return type == 21;
    if (sbus == 0xED)
        return type == 22;
    if (sbus < 224)
        return 1;
    const uint bit = kelvra_sbus_rd(sdal, kelvra_struct_to_addr(record), 0xFD) & 1;
    if (ignore)
        *ignore = (int)bit;
    return bit ? 0 : 1;
}

} // extern "C"
