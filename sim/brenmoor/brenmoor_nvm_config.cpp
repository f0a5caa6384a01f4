// The simulated 40-gigabit firmware's NVM-configuration commands: read
// (0x0704) and write (0x0705) of immediate fields (records of field ID, 0
// and value, six bytes) and of feature records (field ID and value, four
// bytes), the feature records being the entries of the feature-
// configuration area that shadow-RAM word 0x49 points to and, for IDs not
// there, records the firmware keeps itself. Flag bit 1 picks the immediate
// fields, bit 0 asks for every element.
#include "sim/brenmoor/brenmoor_firmware.h"

namespace zkt::sim {

namespace {

constexpr u8 kConfigOk = 0, kConfigInvalid = 14;
constexpr u32 kFeaturePointerWord = 0x49;

void Put16(std::vector<u8> &buffer, size_t at, u16 value)
{
    buffer[at] = (u8)value;
    buffer[at + 1] = (u8)(value >> 8);
}

u16 Get16(const std::vector<u8> &buffer, size_t at)
{
    return (u16)(buffer[at] | buffer[at + 1] << 8);
}

} // namespace

std::vector<u32> BrenmoorFirmware::FeatureEntries() const
{
    std::vector<u32> ids;
    const std::vector<u16> &words = nvm.words;
    const u16 pointer = words.size() > kFeaturePointerWord ? words[kFeaturePointerWord] : 0xFFFF;
    if ((pointer & 0x7FFF) == 0x7FFF)
        return ids;
    const u32 start = pointer & 0x8000 ? (u32)(pointer & 0x7FFF) * 2048 : pointer;
    if (start >= words.size())
        return ids;
    for (u32 k = 0; k < words[start] / 2u && start + 2 + 2 * k < words.size(); k++)
        ids.push_back(start + 1 + 2 * k);
    return ids;
}

u8 BrenmoorFirmware::NvmConfig(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    const u8 flags = desc[16];
    const bool immediate = flags & 0x2, all = flags & 0x1;
    const size_t record = immediate ? 6 : 4;
    if (opcode == 0x0704) {
        std::fill(buffer.begin(), buffer.end(), 0);
        const u16 id = DescGet16(desc, 20);
        u16 count = 0;
        auto emit = [&](u16 field, u16 value) {
            if ((count + 1) * record > buffer.size())
                return;
            Put16(buffer, count * record, field);
            Put16(buffer, count * record + record - 2, value);
            count++;
        };
        if (immediate) {
            if (all) {
                for (const auto &[field, value] : immediate_fields)
                    emit(field, value);
            } else {
                auto field = immediate_fields.find(id);
                emit(id, field != immediate_fields.end() ? field->second : 0);
            }
        } else {
            bool found = false;
            for (u32 at : FeatureEntries()) {
                if (all || nvm.words[at] == id) {
                    emit(nvm.words[at], nvm.words[at + 1]);
                    found = true;
                }
            }
            for (const auto &[field, value] : feature_records)
                if (all || (!found && field == id)) {
                    emit(field, value);
                    found = true;
                }
            if (!found && !all)
                emit(id, 0);
        }
        DescPut16(desc, 18, count);
        return kConfigOk;
    }
    const u16 count = DescGet16(desc, 18);
    if (count * record > buffer.size())
        return kConfigInvalid;
    for (u32 i = 0; i < count; i++) {
        const u16 field = Get16(buffer, i * record), value = Get16(buffer, i * record + record - 2);
        if (immediate) {
            immediate_fields[field] = value;
            continue;
        }
        bool found = false;
        for (u32 at : FeatureEntries())
            if (nvm.words[at] == field) {
                nvm.words[at + 1] = value;
                found = true;
            }
        if (!found)
            feature_records[field] = value;
    }
    return kConfigOk;
}

} // namespace zkt::sim
