// The OTP merge: preserved MAC-address words, withdrawal of records nothing
// replaces, plain records merged in place or appended into the first empty
// run, ordered sections elected by rating their placements, the final
// withdrawal, and the comparison that gives each working record its status.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "tova_otp_merge.h"

namespace {

bool IsAutoload(const OTP_RECORD &record)
{
    return record.Type >= OTP_TYPE_WORD && record.Type <= OTP_TYPE_PHY;
}

bool IsOpen(const OTP_RECORD &record)
{
    return IsAutoload(record) && !record.Merged;
}

bool IsEmpty(const OTP_RECORD &record)
{
    return record.Type == 0 && record.ResetType == 0 && record.Address == 0 && record.Data == 0;
}

bool SamePlace(const OTP_RECORD &a, const OTP_RECORD &b)
{
    return a.Type == b.Type && a.ResetType == b.ResetType && a.Address == b.Address;
}

// The record's data only adds bits to what the target holds: it can be
// written over the target in OTP.
bool OnlySetsBits(const OTP_RECORD &target, const OTP_RECORD &record)
{
    return SamePlace(target, record) && (target.Data & ~record.Data) == 0;
}

OTP_RECORD *NewRecord()
{
    return (OTP_RECORD *)calloc(1, sizeof(OTP_RECORD));
}

// Copies a configuration record over a working one and marks both merged.
void Place(OTP_RECORD *target, OTP_RECORD *record)
{
    record->Merged = 1;
    *target = *record;
}

// The next section record after index (autoload, order one more), or count.
u32 NextInSection(OTP_RECORD **config, u32 count, u32 index)
{
    const s32 order = config[index]->Order;
    for (u32 i = index + 1; i < count; i++) {
        if (!IsAutoload(*config[i]))
            continue;
        return config[i]->Order == order + 1 ? i : count;
    }
    return count;
}

// The next working autoload record from position on, or the count.
u32 NextAutoload(OTP_RECORD **working, u32 count, u32 position)
{
    for (u32 i = position; i < count; i++) {
        if (IsAutoload(*working[i]))
            return i;
    }
    return count;
}

} // namespace

u32 SaveSelectedRecords(OTP_RECORD **working, u32 working_count, OTP_RECORD **config, u32 *config_count)
{
    if (!working || !config || !config_count)
        return TOVA_OTP_INVALID_PARAMETER;
    for (u32 word = 0; word < 3; word++) {
        OTP_RECORD probe = {};
        probe.Type = OTP_TYPE_WORD;
        probe.ResetType = 3;
        probe.Address = word;
        u32 in_working = working_count;
        u32 result = SearchOtpRecord(working, working_count, &probe, OTP_MATCH_TYPE | OTP_MATCH_ADDRESS, &in_working);
        if (result != TOVA_OTP_SUCCESS)
            return result;
        if (in_working >= working_count)
            continue;
        const OTP_RECORD &kept = *working[in_working];
        u32 in_config = *config_count;
        result = SearchOtpRecord(config, *config_count, &probe, OTP_MATCH_TYPE | OTP_MATCH_ADDRESS, &in_config);
        if (result != TOVA_OTP_SUCCESS)
            return result;
        if (in_config < *config_count) {
            config[in_config]->Data = kept.Data;
            config[in_config]->Lock = kept.Lock;
            config[in_config]->ResetType = kept.ResetType;
            continue;
        }
        if (*config_count + 1 >= TOVA_OTP_TABLE_SIZE)
            return TOVA_OTP_CANNOT_MERGE;
        if (!config[*config_count] && !(config[*config_count] = NewRecord()))
            return TOVA_OTP_FAILED;
        *config[*config_count] = kept;
        (*config_count)++;
        if (!config[*config_count] && !(config[*config_count] = NewRecord()))
            return TOVA_OTP_FAILED;
    }
    return TOVA_OTP_SUCCESS;
}

u32 RemoveUnwantedOtpRecords(OTP_RECORD **working, u32 working_count, OTP_RECORD **config, u32 config_count)
{
    if (!working || !config || working_count == 0 || !working[0])
        return TOVA_OTP_INVALID_PARAMETER;
    if (config_count == 0)
        return TOVA_OTP_SUCCESS;
    for (u32 i = 0; i < working_count; i++) {
        if (!IsOpen(*working[i]))
            continue;
        u32 found = config_count;
        const u32 result = SearchOtpRecord(config, config_count, working[i], OTP_MATCH_PROBE_WITHIN_DATA, &found);
        if (result != TOVA_OTP_SUCCESS)
            return result;
        if (found >= config_count)
            working[i]->Type = OTP_TYPE_INVALIDATED;
    }
    return TOVA_OTP_SUCCESS;
}

u32 AppendOtpRecord(OTP_RECORD **working, u32 *working_count, OTP_RECORD *record)
{
    if (!working || !working_count || !record || record->Size == 0 || *working_count == 0)
        return TOVA_OTP_INVALID_PARAMETER;
    u32 first = *working_count;
    for (u32 i = 0; i < *working_count; i++) {
        if (IsEmpty(*working[i])) {
            first = i;
            break;
        }
    }
    if (first >= *working_count)
        return TOVA_OTP_CANNOT_MERGE;
    u32 run = working[first]->Size;
    u32 last = first;
    while (run < record->Size) {
        if (last + 1 >= *working_count || !IsEmpty(*working[last + 1]))
            return TOVA_OTP_CANNOT_MERGE;
        last++;
        run += working[last]->Size;
    }
    Place(working[first], record);
    // The run's other records go; the table's last entry takes each slot.
    for (u32 slot = last; slot > first; slot--) {
        free(working[slot]);
        working[slot] = working[*working_count - 1];
        working[*working_count - 1] = nullptr;
        (*working_count)--;
    }
    return TOVA_OTP_SUCCESS;
}

u32 MergeOtpRecord(OTP_RECORD **working, OTP_RECORD *record, u32 index, u32 *working_count)
{
    if (!working || !record || !working_count || index >= *working_count)
        return TOVA_OTP_INVALID_PARAMETER;
    if (OnlySetsBits(*working[index], *record)) {
        Place(working[index], record);
        return TOVA_OTP_SUCCESS;
    }
    return AppendOtpRecord(working, working_count, record);
}

u32 ElectOtpRecordToMerge(OTP_RECORD **working, u32 working_count, OTP_RECORD **config, u32 config_count,
                          u32 *working_index, u32 *config_index)
{
    if (!working || !config || !working_index || !config_index)
        return TOVA_OTP_INVALID_PARAMETER;
    const OTP_RECORD empty = {};
    u32 chosen = config_count;
    u32 result = SearchOtpRecord(config, config_count, &empty,
                                 OTP_MATCH_AUTOLOAD | OTP_MATCH_NOT_MERGED | OTP_MATCH_ORDER, &chosen);
    *config_index = chosen;
    if (result != TOVA_OTP_SUCCESS || chosen >= config_count)
        return result;
    const OTP_RECORD *record = config[chosen];
    for (u32 mask : {OTP_MATCH_AUTOLOAD | OTP_MATCH_NOT_MERGED | OTP_MATCH_TYPE | OTP_MATCH_ADDRESS | OTP_MATCH_DATA |
                         OTP_MATCH_RESET,
                     OTP_MATCH_AUTOLOAD | OTP_MATCH_NOT_MERGED | OTP_MATCH_DATA_WITHIN_PROBE, OTP_MATCH_ALL_ZERO}) {
        u32 found = working_count;
        result = SearchOtpRecord(working, working_count, record, mask, &found);
        if (result != TOVA_OTP_SUCCESS)
            return result;
        if (found < working_count) {
            *working_index = found;
            return TOVA_OTP_SUCCESS;
        }
    }
    *working_index = 0;
    return TOVA_OTP_SUCCESS;
}

u32 ComputeOtpOrderedSectionSize(OTP_RECORD **config, u32 config_count, u32 first, u32 *size)
{
    if (!config || !size || first >= config_count || !config[first] || config[first]->Order != 1)
        return TOVA_OTP_INVALID_PARAMETER;
    *size = 0;
    for (u32 i = first; i < config_count; i = NextInSection(config, config_count, i))
        *size += config[i]->Size;
    return TOVA_OTP_SUCCESS;
}

u32 MergeOtpOrderedSection(OTP_RECORD **working, u32 *working_count, OTP_RECORD **config, u32 config_count,
                           u32 position, u32 section, u32 *score)
{
    if (!working || !working_count || !config || position >= *working_count || section >= config_count ||
        config[section]->Order != 1)
        return TOVA_OTP_INVALID_PARAMETER;
    u32 section_size = 0;
    ComputeOtpOrderedSectionSize(config, config_count, section, &section_size);
    u32 matched = 0, conflict = 0, needed = 0;
    u32 collect_from = 0;
    u32 result = TOVA_OTP_SUCCESS;
    u32 p = position;
    u32 c = section;
    while (c < config_count) {
        OTP_RECORD *record = config[c];
        p = NextAutoload(working, *working_count, p);
        if (p < *working_count) {
            OTP_RECORD *w = working[p];
            if (w->Merged) {
                result = TOVA_OTP_CANNOT_MERGE;
                break;
            }
            if (score) {
                if (SamePlace(*w, *record) && w->Data == record->Data)
                    matched += record->Size;
                else if (!SamePlace(*w, *record))
                    conflict += w->Size;
                p++;
                c = NextInSection(config, config_count, c);
            } else if (OnlySetsBits(*w, *record)) {
                Place(w, record);
                p++;
                c = NextInSection(config, config_count, c);
            } else {
                w->Type = OTP_TYPE_INVALIDATED;
                p++;
            }
            continue;
        }
        if (score) {
            u32 gathered = 0;
            while (gathered < record->Size && collect_from < *working_count) {
                if (IsEmpty(*working[collect_from]))
                    gathered += working[collect_from]->Size;
                collect_from++;
            }
            if (gathered < record->Size) {
                result = TOVA_OTP_CANNOT_MERGE;
                break;
            }
            needed += gathered;
        } else {
            result = AppendOtpRecord(working, working_count, record);
            if (result != TOVA_OTP_SUCCESS)
                break;
        }
        c = NextInSection(config, config_count, c);
    }
    if (score) {
        const s64 free_bytes = (s64)section_size - conflict - needed;
        *score = free_bytes < 0 ? 0 : (u32)(free_bytes << 16) + matched;
    }
    return result;
}

u32 ElectOtpOrderedSectionToMerge(OTP_RECORD **config, u32 config_count, u32 *section, OTP_RECORD **working,
                                  u32 working_count, u32 *position)
{
    if (!config || !section || !working || !position || config_count == 0)
        return TOVA_OTP_INVALID_PARAMETER;
    u32 fallback = config_count;
    u32 best_score = 0;
    u32 best_section = config_count, best_position = 0;
    for (u32 s = 0; s < config_count; s++) {
        if (!IsOpen(*config[s]) || config[s]->Order != 1)
            continue;
        if (fallback == config_count)
            fallback = s;
        for (u32 w = 0; w < working_count; w++) {
            const OTP_RECORD &candidate = *working[w];
            if (candidate.Merged || !SamePlace(candidate, *config[s]))
                continue;
            u32 score = 0;
            u32 count = working_count;
            const u32 result = MergeOtpOrderedSection(working, &count, config, config_count, w, s, &score);
            if (result == TOVA_OTP_CANNOT_MERGE)
                continue;
            if (result != TOVA_OTP_SUCCESS)
                return result;
            if (score > best_score) {
                best_score = score;
                best_section = s;
                best_position = w;
            }
        }
    }
    if (fallback == config_count) {
        *section = config_count;
        return TOVA_OTP_SUCCESS;
    }
    if (best_section < config_count) {
        *section = best_section;
        *position = best_position;
        return TOVA_OTP_SUCCESS;
    }
    *section = fallback;
    *position = working_count;
    for (u32 w = 0; w < working_count; w++) {
        if (IsEmpty(*working[w])) {
            *position = w;
            break;
        }
    }
    if (working_count == 0)
        *position = 0;
    return TOVA_OTP_SUCCESS;
}

u32 MergeOtpRecordsArrays(OTP_RECORD **working, u32 *working_count, OTP_RECORD **config, u32 config_count)
{
    if (!working || !working_count || !config)
        return TOVA_OTP_INVALID_PARAMETER;
    u32 result = RemoveUnwantedOtpRecords(working, *working_count, config, config_count);
    if (result != TOVA_OTP_SUCCESS)
        return result;
    bool sections_first = false;
    for (u32 i = 0; i < *working_count && !sections_first; i++) {
        if (!IsOpen(*working[i]))
            continue;
        for (u32 j = 0; j < config_count; j++) {
            if (config[j]->Order != 0 && config[j]->Type == working[i]->Type &&
                config[j]->Address == working[i]->Address && config[j]->ResetType == working[i]->ResetType)
                sections_first = true;
        }
    }
    auto plain = [&]() -> u32 {
        for (;;) {
            u32 w = 0, c = config_count;
            const u32 elected = ElectOtpRecordToMerge(working, *working_count, config, config_count, &w, &c);
            if (elected != TOVA_OTP_SUCCESS)
                return elected;
            if (c >= config_count)
                return TOVA_OTP_SUCCESS;
            const u32 merged = MergeOtpRecord(working, config[c], w, working_count);
            if (merged != TOVA_OTP_SUCCESS)
                return merged;
        }
    };
    auto sections = [&]() -> u32 {
        if (config_count == 0)
            return TOVA_OTP_SUCCESS;
        for (;;) {
            u32 s = config_count, p = 0;
            const u32 elected = ElectOtpOrderedSectionToMerge(config, config_count, &s, working, *working_count, &p);
            if (elected != TOVA_OTP_SUCCESS)
                return elected;
            if (s >= config_count || p >= *working_count)
                return TOVA_OTP_SUCCESS;
            const u32 merged = MergeOtpOrderedSection(working, working_count, config, config_count, p, s, nullptr);
            if (merged != TOVA_OTP_SUCCESS)
                return merged;
        }
    };
    result = sections_first ? sections() : plain();
    if (result == TOVA_OTP_SUCCESS)
        result = sections_first ? plain() : sections();
    if (result != TOVA_OTP_SUCCESS)
        return result;
    for (u32 i = 0; i < *working_count; i++) {
        if (IsOpen(*working[i])) {
            working[i]->Type = OTP_TYPE_INVALIDATED;
            working[i]->Merged = 1;
        }
    }
    return TOVA_OTP_SUCCESS;
}

u32 CompareOtpRecordsArrays(OTP_RECORD **device, u32, OTP_RECORD **working, u32 working_count, u32 *status,
                            u32 status_count)
{
    if (!device || !working || !device[0] || !working[0] || !status)
        return TOVA_OTP_INVALID_PARAMETER;
    memset(status, 0, sizeof(u32) * status_count);
    u32 j = 0;
    for (u32 i = 0; i < working_count && i < status_count; i++) {
        const OTP_RECORD &w = *working[i];
        if (!IsAutoload(w) && w.Type != OTP_TYPE_INVALIDATED)
            continue;
        const OTP_RECORD *d = j < TOVA_OTP_TABLE_SIZE ? device[j] : nullptr;
        if (!d)
            break;
        if (SamePlace(w, *d) && w.Data == d->Data) {
            status[i] = OTP_STATUS_UNCHANGED;
            j++;
        } else if (SamePlace(w, *d) && (d->Data & ~w.Data) == 0) {
            status[i] = OTP_STATUS_CHANGED;
            j++;
        } else if (IsAutoload(*d)) {
            if (w.Type == OTP_TYPE_INVALIDATED) {
                status[i] = OTP_STATUS_REMOVED;
                j++;
            }
        } else if (d->Type == OTP_TYPE_EMPTY && IsAutoload(w)) {
            status[i] = OTP_STATUS_ADDED;
            j += w.Size / 4;
        }
    }
    return TOVA_OTP_SUCCESS;
}
