// Configuration-space bytes, masks and the capability builders.
#include "sim/core/config_space.h"

#include <string.h>

#include <functional>

namespace zkt::sim {

ConfigSpace::ConfigSpace()
{
    memset(data_, 0, sizeof(data_));
    memset(writable_, 0, sizeof(writable_));
    memset(write_one_to_clear_, 0, sizeof(write_one_to_clear_));
}

u32 ConfigSpace::Read(u32 offset, unsigned width) const
{
    u32 value = 0;
    for (unsigned i = 0; i < width; i++)
        value |= (u32)(offset + i < kSize ? data_[offset + i] : 0xFF) << (8 * i);
    return value;
}

void ConfigSpace::Write(u32 offset, unsigned width, u32 value)
{
    for (unsigned i = 0; i < width && offset + i < kSize; i++) {
        const u8 byte = (u8)(value >> (8 * i));
        const u32 at = offset + i;
        const u8 keep = (u8)~writable_[at];
        data_[at] = (u8)((data_[at] & keep) | (byte & writable_[at]));
        data_[at] &= (u8)~(byte & write_one_to_clear_[at]);
    }
}

void ConfigSpace::Set(u32 offset, unsigned width, u32 value)
{
    for (unsigned i = 0; i < width && offset + i < kSize; i++)
        data_[offset + i] = (u8)(value >> (8 * i));
}

void ConfigSpace::SetWritable(u32 offset, unsigned width, u32 mask)
{
    for (unsigned i = 0; i < width && offset + i < kSize; i++)
        writable_[offset + i] = (u8)(mask >> (8 * i));
}

void ConfigSpace::SetWriteOneToClear(u32 offset, unsigned width, u32 mask)
{
    for (unsigned i = 0; i < width && offset + i < kSize; i++)
        write_one_to_clear_[offset + i] = (u8)(mask >> (8 * i));
}

u8 ConfigSpace::AddCapability(u8 id, const std::vector<u8> &body)
{
    const u32 at = (cap_cursor_ + 3) & ~3u;
    if (at + 2 + body.size() > 0x100)
        return 0;
    data_[at] = id;
    data_[at + 1] = 0;
    if (!body.empty())
        memcpy(data_ + at + 2, body.data(), body.size());
    if (last_cap_ == 0) {
        data_[0x34] = (u8)at; // the list head
        data_[0x06] |= 0x10;  // status: capability list present
    } else {
        data_[last_cap_ + 1] = (u8)at;
    }
    last_cap_ = (u8)at;
    cap_cursor_ = at + 2 + (u32)body.size();
    return (u8)at;
}

bool ConfigSpace::MoveCapabilityCursor(u32 at)
{
    if ((at & 3) || at < cap_cursor_ || at > 0xFC)
        return false;
    cap_cursor_ = at;
    return true;
}

bool ConfigSpace::MoveExtendedCapabilityCursor(u32 at)
{
    if ((at & 3) || at < ext_cursor_ || at + 4 > kSize)
        return false;
    ext_cursor_ = at;
    return true;
}

u16 ConfigSpace::AddExtendedCapability(u16 id, u8 version, const std::vector<u8> &body)
{
    const u32 at = (ext_cursor_ + 3) & ~3u;
    if (at + 4 + body.size() > kSize)
        return 0;
    if (last_ext_ == 0 && at != 0x100) {
        Set(0x100, 4, 0); // the null capability that leads on to the first one
        last_ext_ = 0x100;
    }
    Set(at, 4, (u32)id | ((u32)(version & 0xF) << 16));
    if (!body.empty())
        memcpy(data_ + at + 4, body.data(), body.size());
    if (last_ext_ != 0) {
        const u32 header = Get(last_ext_, 4);
        Set(last_ext_, 4, (header & 0x000FFFFFu) | (at << 20));
    }
    last_ext_ = (u16)at;
    ext_cursor_ = at + 4 + (u32)body.size();
    return (u16)at;
}

u8 ConfigSpace::FindCapability(u8 id) const
{
    if ((data_[0x06] & 0x10) == 0)
        return 0;
    u8 at = data_[0x34] & 0xFC;
    for (int guard = 0; at != 0 && guard < 48; guard++) {
        if (data_[at] == id)
            return at;
        at = data_[at + 1] & 0xFC;
    }
    return 0;
}

u16 ConfigSpace::FindExtendedCapability(u16 id) const
{
    u32 at = 0x100;
    for (int guard = 0; at >= 0x100 && at < kSize && guard < 960; guard++) {
        const u32 header = Get(at, 4);
        if (header == 0 || header == 0xFFFFFFFFu)
            return 0;
        if ((header & 0xFFFF) == id)
            return (u16)at;
        at = (header >> 20) & 0xFFC;
    }
    return 0;
}

namespace {

// The offsets of a list's entries in order, as FindCapability and
// FindExtendedCapability walk it (stopping where those stop).
std::vector<u32> ClassicEntries(const ConfigSpace &config)
{
    std::vector<u32> entries;
    if ((config.Get(0x06, 1) & 0x10) == 0)
        return entries;
    for (u32 at = config.Get(0x34, 1) & 0xFC; at != 0 && entries.size() < 48; at = config.Get(at + 1, 1) & 0xFC)
        entries.push_back(at);
    return entries;
}

std::vector<u32> ExtendedEntries(const ConfigSpace &config)
{
    std::vector<u32> entries;
    for (u32 at = 0x100; at >= 0x100 && at < ConfigSpace::kSize && entries.size() < 960;) {
        const u32 header = config.Get(at, 4);
        if (header == 0 || header == 0xFFFFFFFFu)
            break;
        entries.push_back(at);
        at = (header >> 20) & 0xFFC;
    }
    return entries;
}

} // namespace

bool ConfigSpace::UnlinkCapability(u8 id)
{
    const std::vector<u32> entries = ClassicEntries(*this);
    for (size_t i = 0; i < entries.size(); i++) {
        if (Get(entries[i], 1) != id)
            continue;
        const u32 next = Get(entries[i] + 1, 1);
        Set(i == 0 ? 0x34 : entries[i - 1] + 1, 1, next);
        return true;
    }
    return false;
}

bool ConfigSpace::UnlinkExtendedCapability(u16 id)
{
    const std::vector<u32> entries = ExtendedEntries(*this);
    for (size_t i = 0; i < entries.size(); i++) {
        const u32 header = Get(entries[i], 4);
        if ((header & 0xFFFF) != id)
            continue;
        const u32 next = header >> 20;
        if (i == 0) {
            // The list starts at 0x100 whatever it holds: a null capability
            // (ID 0) there leads on to the next entry, or ends the list.
            Set(0x100, 4, next << 20);
        } else {
            const u32 before = Get(entries[i - 1], 4);
            Set(entries[i - 1], 4, (before & 0xFFFFF) | next << 20);
        }
        return true;
    }
    return false;
}

bool ConfigSpace::LoopCapabilities()
{
    const std::vector<u32> entries = ClassicEntries(*this);
    if (entries.empty())
        return false;
    Set(entries.back() + 1, 1, entries.front());
    return true;
}

bool ConfigSpace::LoopExtendedCapabilities()
{
    const std::vector<u32> entries = ExtendedEntries(*this);
    if (entries.empty())
        return false;
    const u32 last = Get(entries.back(), 4);
    Set(entries.back(), 4, (last & 0xFFFFF) | entries.front() << 20);
    return true;
}

u8 AddPowerManagement(ConfigSpace &config)
{
    // PMC: version 3, D1/D2 not supported, PME from D0 and D3hot.
    std::vector<u8> body(6, 0);
    const u8 at = config.AddCapability(kCapPowerManagement, body);
    if (!at)
        return 0;
    config.Set(at + 2, 2, 0x4803);
    SetPowerManagementMasks(config, at);
    return at;
}

void SetPowerManagementMasks(ConfigSpace &config, u32 at)
{
    config.SetWritable(at + 4, 2, 0x0103);       // power state, PME enable
    config.SetWriteOneToClear(at + 4, 2, 0x8000); // PME status
}

u8 AddMsi(ConfigSpace &config, unsigned vectors, bool address64)
{
    unsigned log2 = 0;
    while ((1u << log2) < vectors && log2 < 5)
        log2++;
    std::vector<u8> body(address64 ? 12 : 8, 0);
    const u8 at = config.AddCapability(kCapMsi, body);
    if (!at)
        return 0;
    const u16 control = (u16)((log2 << 1) | (address64 ? 0x80 : 0));
    config.Set(at + 2, 2, control);
    SetMsiMasks(config, at);
    return at;
}

void SetMsiMasks(ConfigSpace &config, u32 at)
{
    const bool address64 = (config.Get(at + 2, 2) & 0x80) != 0;
    config.SetWritable(at + 2, 2, 0x0071); // enable, multiple message enable
    config.SetWritable(at + 4, 4, 0xFFFFFFFCu);
    if (address64) {
        config.SetWritable(at + 8, 4, 0xFFFFFFFFu);
        config.SetWritable(at + 12, 2, 0xFFFF);
    } else {
        config.SetWritable(at + 8, 2, 0xFFFF);
    }
}

u8 AddMsiX(ConfigSpace &config, unsigned table_size, unsigned table_bar, u32 table_offset, unsigned pba_bar,
           u32 pba_offset)
{
    std::vector<u8> body(10, 0);
    const u8 at = config.AddCapability(kCapMsiX, body);
    if (!at)
        return 0;
    config.Set(at + 2, 2, (table_size - 1) & 0x7FF);
    config.Set(at + 4, 4, (table_offset & ~7u) | (table_bar & 7));
    config.Set(at + 8, 4, (pba_offset & ~7u) | (pba_bar & 7));
    SetMsiXMasks(config, at);
    return at;
}

void SetMsiXMasks(ConfigSpace &config, u32 at)
{
    config.SetWritable(at + 2, 2, 0xC000); // enable, function mask
}

u8 AddPciExpress(ConfigSpace &config, const PcieOptions &options)
{
    std::vector<u8> body(0x3A, 0);
    const u8 at = config.AddCapability(kCapPciExpress, body);
    if (!at)
        return 0;
    const bool port = options.type == PcieType::RootPort || options.type == PcieType::DownstreamPort;
    const bool slot = port && options.slot != 0;
    config.Set(at + 0x02, 2, 0x0002 | ((u32)options.type << 4) | (slot ? 0x0100 : 0));
    config.Set(at + 0x04, 4, 0x00008002u);        // device caps: 512-byte payload, role-based errors
    config.Set(at + 0x08, 2, 0x2810);             // device control
    config.Set(at + 0x0C, 4, (u32)options.max_speed | ((u32)options.max_width << 4) | ((u32)options.port << 24) |
                                 (u32)(options.aspm & 3) << 10 | (u32)(options.l0s_exit & 7) << 12 |
                                 (u32)(options.l1_exit & 7) << 15 |
                                 (port ? 0x00100000u : 0)); // data-link active reporting on ports
    config.Set(at + 0x10, 2, 0x0000);
    config.Set(at + 0x12, 2, (u32)options.speed | ((u32)options.width << 4) | 0x1000 | (port ? 0x2000 : 0));
    if (slot) {
        // Slot caps: the features asked for, physical slot number in bits 31:19.
        config.Set(at + 0x14, 4, (options.slot_caps & 0x7Fu) | ((u32)options.slot << 19));
        config.Set(at + 0x18, 2, 0x03C0);             // indicators off, power on
        config.Set(at + 0x1A, 2, 0x0040);             // presence detected
    }
    config.Set(at + 0x24, 4, 0x00000010u);            // device caps 2
    u32 speeds = 0;
    for (u8 s = 1; s <= options.max_speed && s <= 7; s++)
        speeds |= 1u << s;
    config.Set(at + 0x2C, 4, speeds);                 // link caps 2: supported speeds
    config.Set(at + 0x30, 2, options.max_speed);      // link control 2: target speed
    SetPciExpressMasks(config, at);
    return at;
}

void SetPciExpressMasks(ConfigSpace &config, u32 at)
{
    const u32 type = (config.Get(at + 0x02, 2) >> 4) & 0xF;
    const bool slot = (config.Get(at + 0x02, 2) & 0x0100) != 0;
    config.SetWritable(at + 0x08, 2, 0xFFFF);            // device control
    config.SetWriteOneToClear(at + 0x0A, 2, 0x000F);     // device status error bits
    config.SetWritable(at + 0x10, 2, 0x0FDB);            // link control (retrain bit 5 is self-clearing: not stored)
    config.SetWriteOneToClear(at + 0x12, 2, 0xC000);     // bandwidth-management status bits
    if (slot) {
        config.SetWritable(at + 0x18, 2, 0x1FFF);        // slot control
        config.SetWriteOneToClear(at + 0x1A, 2, 0x011F); // slot status change bits
    }
    if (type == (u32)PcieType::RootPort) {
        config.SetWritable(at + 0x1C, 2, 0x001F);        // root control
        config.SetWriteOneToClear(at + 0x20, 4, 0x00010000u); // PME status
    }
    config.SetWritable(at + 0x28, 2, 0xFFFF);            // device control 2
    config.SetWritable(at + 0x30, 2, 0xFFFF);            // link control 2
    config.SetWriteOneToClear(at + 0x32, 2, 0x0020);     // link equalization request
}

u16 AddAer(ConfigSpace &config)
{
    std::vector<u8> body(0x44, 0);
    const u16 at = config.AddExtendedCapability(kExtCapAer, 2, body);
    if (!at)
        return 0;
    config.Set(at + 0x0C, 4, 0x00062030u);                // uncorrectable severity
    config.Set(at + 0x14, 4, 0x00002000u);                // correctable mask
    SetAerMasks(config, at);
    return at;
}

void SetAerMasks(ConfigSpace &config, u32 at)
{
    config.SetWriteOneToClear(at + 0x04, 4, 0x03FFF030u); // uncorrectable status
    config.SetWritable(at + 0x08, 4, 0x03FFF030u);        // uncorrectable mask
    config.SetWritable(at + 0x0C, 4, 0x03FFF030u);        // uncorrectable severity
    config.SetWriteOneToClear(at + 0x10, 4, 0x0000F1C1u); // correctable status
    config.SetWritable(at + 0x14, 4, 0x0000F1C1u);        // correctable mask
    config.SetWritable(at + 0x18, 4, 0x00000140u);        // ECRC enables
}

u16 AddSerialNumber(ConfigSpace &config, u64 serial)
{
    std::vector<u8> body(8, 0);
    for (int i = 0; i < 8; i++)
        body[(size_t)i] = (u8)(serial >> (8 * i));
    return config.AddExtendedCapability(kExtCapSerialNumber, 1, body);
}

namespace {

void SetAcsMasks(ConfigSpace &config, u32 at)
{
    config.SetWritable(at + 0x06, 2, config.Get(at + 0x04, 2) & 0x007F); // controls of the offered features
}

void SetAriMasks(ConfigSpace &config, u32 at)
{
    config.SetWritable(at + 0x06, 2, 0x0073); // MFVC and ACS function groups, function group
}

void SetLtrMasks(ConfigSpace &config, u32 at)
{
    config.SetWritable(at + 0x04, 4, 0x1FFF1FFFu); // maximum snoop and no-snoop latencies
}

void SetSecondaryPcieMasks(ConfigSpace &config, u32 at)
{
    config.SetWritable(at + 0x04, 4, 0x00000003u);        // link control 3
    config.SetWriteOneToClear(at + 0x08, 4, 0x0000FFFFu); // lane error status
}

void SetSriovMasks(ConfigSpace &config, u32 at)
{
    config.SetWritable(at + 0x08, 2, 0x001F);          // VF enable, migration, interrupt, MSE, ARI hierarchy
    config.SetWriteOneToClear(at + 0x0A, 2, 0x0001);   // VF migration status
    config.SetWritable(at + 0x10, 2, 0xFFFF);          // number of VFs
    config.SetWritable(at + 0x20, 4, 0xFFFFFFFFu);     // system page size
}

} // namespace

namespace {

// An extended capability of body_size zero bytes with its masks set once
// its fields are in place; 0 when the space is full.
u16 AddExtended(ConfigSpace &config, u16 id, u8 version, size_t body_size, const std::function<void(u32)> &fill,
                void (*masks)(ConfigSpace &, u32))
{
    const u16 at = config.AddExtendedCapability(id, version, std::vector<u8>(body_size, 0));
    if (!at)
        return 0;
    if (fill)
        fill(at);
    masks(config, at);
    return at;
}

} // namespace

u16 AddAcs(ConfigSpace &config)
{
    // Source validation, blocking, redirects, upstream forwarding, direct translated.
    return AddExtended(config, kExtCapAcs, 1, 4, [&](u32 at) { config.Set(at + 0x04, 2, 0x005F); }, SetAcsMasks);
}

u16 AddAri(ConfigSpace &config, u8 next_function)
{
    return AddExtended(
        config, kExtCapAri, 1, 4, [&](u32 at) { config.Set(at + 0x04, 2, (u32)next_function << 8); }, SetAriMasks);
}

u16 AddLtr(ConfigSpace &config)
{
    return AddExtended(config, kExtCapLtr, 1, 4, nullptr, SetLtrMasks);
}

u16 AddSecondaryPcie(ConfigSpace &config)
{
    return AddExtended(config, kExtCapSecondaryPcie, 1, 0x14, nullptr, SetSecondaryPcieMasks);
}

u16 AddSriov(ConfigSpace &config, const SriovOptions &options)
{
    auto fill = [&](u32 at) {
        config.Set(at + 0x04, 4, 0x00000002u);       // ARI capable hierarchy preserved
        config.Set(at + 0x0C, 2, options.total_vfs); // initial VFs
        config.Set(at + 0x0E, 2, options.total_vfs);
        config.Set(at + 0x14, 2, options.first_vf_offset);
        config.Set(at + 0x16, 2, options.vf_stride);
        config.Set(at + 0x1A, 2, options.vf_device);
        config.Set(at + 0x1C, 4, 0x00000553u); // supported page sizes: 4K, 8K, 64K, 256K, 1M, 4M
        config.Set(at + 0x20, 4, 0x00000001u); // system page size 4K
    };
    return AddExtended(config, kExtCapSriov, 1, 0x3C, fill, SetSriovMasks);
}

void ApplyCapabilityMasks(ConfigSpace &config)
{
    static const std::pair<u8, void (*)(ConfigSpace &, u32)> standard[] = {
        {kCapPowerManagement, SetPowerManagementMasks},
        {kCapMsi, SetMsiMasks},
        {kCapMsiX, SetMsiXMasks},
        {kCapPciExpress, SetPciExpressMasks},
    };
    static const std::pair<u16, void (*)(ConfigSpace &, u32)> extended[] = {
        {kExtCapAer, SetAerMasks}, {kExtCapAcs, SetAcsMasks}, {kExtCapAri, SetAriMasks},
        {kExtCapLtr, SetLtrMasks}, {kExtCapSecondaryPcie, SetSecondaryPcieMasks}, {kExtCapSriov, SetSriovMasks},
    };
    if (config.Get(0x06, 2) & 0x10) {
        bool seen[256] = {};
        u32 at = config.Get(0x34, 1) & 0xFC;
        for (int step = 0; at >= 0x40 && !seen[at] && step < 48; step++) {
            seen[at] = true;
            for (const auto &[id, masks] : standard) {
                if (config.Get(at, 1) == id)
                    masks(config, at);
            }
            at = config.Get(at + 1, 1) & 0xFC;
        }
    }
    bool seen[ConfigSpace::kSize / 4] = {};
    u32 at = 0x100;
    for (int step = 0; at >= 0x100 && at < ConfigSpace::kSize && !seen[at / 4] && step < 960; step++) {
        seen[at / 4] = true;
        const u32 header = config.Get(at, 4);
        if (header == 0 || header == 0xFFFFFFFFu)
            break;
        for (const auto &[id, masks] : extended) {
            if ((header & 0xFFFF) == id)
                masks(config, at);
        }
        at = (header >> 20) & 0xFFC;
    }
}

} // namespace zkt::sim
