// A function's 4 KiB configuration space: the bytes, which bits a write may
// change, which bits a written 1 clears, and builders for the capability and
// extended-capability lists. Capabilities are placed from 0x40, extended
// capabilities from 0x100, each linked at the end of its list.
#ifndef ZKT_SIM_CONFIG_SPACE_H
#define ZKT_SIM_CONFIG_SPACE_H

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class ConfigSpace {
public:
    static constexpr u32 kSize = 4096;

    ConfigSpace();

    // Reads and writes as the bus does: widths 1, 2 or 4, inside the space.
    u32 Read(u32 offset, unsigned width) const;
    void Write(u32 offset, unsigned width, u32 value);

    // Raw access for building the space (no masks).
    void Set(u32 offset, unsigned width, u32 value);
    u32 Get(u32 offset, unsigned width) const { return Read(offset, width); }
    void SetWritable(u32 offset, unsigned width, u32 mask);
    void SetWriteOneToClear(u32 offset, unsigned width, u32 mask);

    // Appends a capability with the given bytes after its id and next
    // pointer; its offset, or 0 when the first 256 bytes are full.
    u8 AddCapability(u8 id, const std::vector<u8> &body);
    // The next capability goes at this dword-aligned offset, at or past the
    // end of the last one; false (nothing moved) otherwise.
    bool MoveCapabilityCursor(u32 at);
    // The next extended capability goes at this dword-aligned offset, at or
    // past the end of the last one and inside the space; false (nothing
    // moved) otherwise. When the first one lands past 0x100, a null
    // capability (ID 0) at 0x100 leads on to it.
    bool MoveExtendedCapabilityCursor(u32 at);
    // Appends an extended capability; its offset, or 0 when the space is full.
    u16 AddExtendedCapability(u16 id, u8 version, const std::vector<u8> &body);
    u8 FindCapability(u8 id) const;
    u16 FindExtendedCapability(u16 id) const;

    // Knobs (tests): a capability taken out of its list (the entry before
    // it, or the list's head, points past it; its bytes stay, but one at
    // 0x100 becomes a null capability leading on), false when
    // the list does not hold it; and a list whose last entry points back at
    // its first, false for an empty list.
    bool UnlinkCapability(u8 id);
    bool UnlinkExtendedCapability(u16 id);
    bool LoopCapabilities();
    bool LoopExtendedCapabilities();

private:
    u8 data_[kSize];
    u8 writable_[kSize];
    u8 write_one_to_clear_[kSize];
    u32 cap_cursor_ = 0x40;
    u32 ext_cursor_ = 0x100;
    u8 last_cap_ = 0;
    u16 last_ext_ = 0;
};

// Standard capability ids.
enum : u8 {
    kCapPowerManagement = 0x01,
    kCapMsi = 0x05,
    kCapVendor = 0x09,
    kCapPciExpress = 0x10,
    kCapMsiX = 0x11,
};
// Extended capability ids.
enum : u16 {
    kExtCapAer = 0x0001,
    kExtCapSerialNumber = 0x0003,
    kExtCapAcs = 0x000D,
    kExtCapAri = 0x000E,
    kExtCapSriov = 0x0010,
    kExtCapLtr = 0x0018,
    kExtCapSecondaryPcie = 0x0019,
};

// PCI Express device/port types (capability register bits 7:4).
enum class PcieType : u8 {
    Endpoint = 0,
    LegacyEndpoint = 1,
    RootPort = 4,
    UpstreamPort = 5,
    DownstreamPort = 6,
    RootComplexEndpoint = 9,
};

struct PcieOptions {
    PcieType type = PcieType::Endpoint;
    u8 max_speed = 3;   // 1 2.5 GT/s ... 4 16 GT/s
    u8 max_width = 8;
    u8 speed = 3;       // current link speed
    u8 width = 8;       // negotiated width
    u16 slot = 0;       // physical slot number; 0: no slot
    u8 port = 0;        // port number
    // Slot capability bits 6:0: attention button (0x01), power controller
    // (0x02), MRL sensor (0x04), attention indicator (0x08), power indicator
    // (0x10), hot-plug surprise (0x20), hot-plug capable (0x40).
    u8 slot_caps = 0x5B;
    // Link Capabilities: ASPM support (bits 11:10) and the L0s and L1 exit
    // latency codes (bits 14:12 and 17:15).
    u8 aspm = 0, l0s_exit = 0, l1_exit = 0;
};

struct SriovOptions {
    u16 total_vfs = 8;
    u16 vf_device = 0;
    u16 first_vf_offset = 0x80;
    u16 vf_stride = 2;
};

// Capability builders; each returns the capability's offset (0: no room).
u8 AddPowerManagement(ConfigSpace &config);
u8 AddMsi(ConfigSpace &config, unsigned vectors, bool address64);
u8 AddMsiX(ConfigSpace &config, unsigned table_size, unsigned table_bar, u32 table_offset, unsigned pba_bar,
           u32 pba_offset);
u8 AddPciExpress(ConfigSpace &config, const PcieOptions &options);
u16 AddAer(ConfigSpace &config);
u16 AddSerialNumber(ConfigSpace &config, u64 serial);
u16 AddAcs(ConfigSpace &config);
u16 AddAri(ConfigSpace &config, u8 next_function);
u16 AddLtr(ConfigSpace &config);
u16 AddSecondaryPcie(ConfigSpace &config);
u16 AddSriov(ConfigSpace &config, const SriovOptions &options);

// The write masks and write-one-to-clear bits of a capability whose bytes
// are in place (a builder's, or a loaded dump's).
void SetPowerManagementMasks(ConfigSpace &config, u32 at);
void SetMsiMasks(ConfigSpace &config, u32 at);
void SetMsiXMasks(ConfigSpace &config, u32 at);
void SetPciExpressMasks(ConfigSpace &config, u32 at);
void SetAerMasks(ConfigSpace &config, u32 at);
// Sets the masks of every capability the space's lists hold that the
// builders know; the lists are walked with bounds, whatever they contain.
void ApplyCapabilityMasks(ConfigSpace &config);

} // namespace zkt::sim

#endif
