// The USB-JTAG cable table: the cables the library reports, opened and
// initialised at start-up, and the board the four family probes find on the
// first cable's chain, with its chain devices (each later an adapter slot).
#ifndef AGENT_FAMILIES_JTAG_JTAG_CABLES_H
#define AGENT_FAMILIES_JTAG_JTAG_CABLES_H

#include "zel_types.h"

struct JTAG_CHAIN_DEVICE {
    char name[80];
    u32 slot;      // given by the board listings
    u32 position;  // 0 to count - 1; the adapter's port index
};

// Family codes of a cable record.
enum JtagFamilyCode : u32 { JTAG_FAMILY_WENDRAK = 0, JTAG_FAMILY_ONDEL = 1, JTAG_FAMILY_CALDERWYN = 2, JTAG_FAMILY_BRENMOOR = 3 };

struct JTAG_CABLE {
    char name[256];
    u32 locationId;
    char channel[16];
    u32 handle;
    u32 deviceId;
    u32 chainDeviceCount;
    JTAG_CHAIN_DEVICE *chainDevices;  // owned by the record; null until a probe matches
    u32 familyCode;
};

// The ID values each family's probe accepts, and the Calderwyn family's PCI
// device ID recorded as its device id.
constexpr u16 kWendrakJtagId = 0x5A17;
constexpr u16 kOndelJtagIds[2] = {0x5A21, 0xA013};
constexpr u32 kCalderwynJtagIds[2] = {0x0A5B1013, 0x1A5B1013};
constexpr u16 kCalderwynDeviceId = 0x15B0;
constexpr u32 kBrenmoorJtagId = 0x04E5A013;

extern u32 JtagCableCount;
extern JTAG_CABLE *JtagCables;
extern u32 JtagBoardCount;

// Counts, opens and initialises the cables and probes the first one's chain:
// 0 when the scan has run, 1 when the table cannot be allocated.
u32 InitJTAGDevices();
bool ProbeJTAGChainWendrak();
bool ProbeJTAGChainOndel();
bool ProbeJTAGChainCalderwyn();
bool ProbeJTAGChainBrenmoor();
// Runs InitJTAGDevices the first time it is called in the process.
void InitJTAGDevicesOnce();
// Frees the table and forgets the scan (tests start each case afresh).
void ResetJTAGDevices();

#endif
