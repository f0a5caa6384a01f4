// The device walk the diagnostics share: each chip and ring an address record
// (and the records linked after it) covers, its devices 1 to the last one,
// then optionally the SBus master and controller.
#ifndef SDAL_DIAG_WALK_H
#define SDAL_DIAG_WALK_H

#include "sdal.h"

namespace sdal_diag {

inline bool IsSerdesType(uint type) { return type == 1 || type == 21 || type == 22; }
inline bool Spans(uint field) { return field == 255; }
inline bool SpansSbus(uint sbus) { return (sbus >= 224 && sbus <= 252) || sbus == 255; }

// fn(address) returns false to end the walk; the walk then returns false.
template <typename Fn> bool ForEachDevice(Sdal_t *s, const Kelvra_addr_t *record, bool with_hubs, Fn fn)
{
    for (; record; record = record->next) {
        const uint chips = s->chips ? s->chips : 1, rings = s->sbus_rings ? s->sbus_rings : 1;
        for (uint chip = 0; chip < chips && chip < SDAL_MAX_CHIPS; chip++) {
            if (!Spans(record->chip) && record->chip != chip)
                continue;
            for (uint ring = 0; ring < rings && ring < SDAL_MAX_RINGS; ring++) {
                if (!Spans(record->ring) && record->ring != ring)
                    continue;
                if (!SpansSbus(record->sbus)) {
                    if (!fn(kelvra_make_addr3((int)chip, (int)ring, record->sbus)))
                        return false;
                    continue;
                }
                const uint last = s->max_sbus_addr[chip][ring];
                for (uint position = 1; position <= last + (with_hubs ? 2 : 0); position++) {
                    const uint sbus = position == last + 1 ? 0xFD : position == last + 2 ? 0xFE : position;
                    if (!fn(kelvra_make_addr3((int)chip, (int)ring, (int)sbus)))
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace sdal_diag

#endif
