// The Ravesk-line register map and its reset values.
#include "sim/ravesk/ravesk_tesk.h"

namespace zkt::sim {

namespace {

struct ResetValue {
    u32 offset;
    u32 reset;
};

// Per port: tap registers, balance-leg control and status, the 2.5G KX
// taps and enable, and the calibration codes.
constexpr ResetValue kPortRegisters[] = {
    {0x5558, 0x00002000}, {0x555C, 0x00000000}, {0x50C4, 0x00000000}, {0x5044, 0x00000000},
    {0x5524, 0x00000000}, {0x5520, 0x00000000}, {0x5540, 0x00000000}, {0x50C0, 0x00000000},
    {0x5048, 0x00000000}, {0x50C8, 0x00000000}, {0x5554, 0x00000000}, {0x51D8, 0x00000000},
    {0x51D0, 0x00000000}, {0x51D4, 0x00000000}, {0x51DC, 0x00000000}, {0x51CC, 0x00000000},
    {0x550C, 0x00000000}, {0x5510, 0x00000000}, {0x5518, 0x00000000}, {0x552C, 0x00000000},
};
// Per port, transmit-lane control: the polarity field (bits 28..27 of
// 0x05500) and the firmware DFX mode (bits 6..5 of 0x5054).
constexpr ResetValue kTxLaneRegisters[] = {{0x05500, 0x00000000}, {0x5054, 0x00000000}};
// Per port, the link block: the link and autonegotiation status (0x4200),
// MAC ready (0x4204), the autonegotiation control register (0x420C:
// enabled, 10G-KR and 1G-KX advertised at reset), its follow-up register
// 0x4224, FEC enabled (0x4294) and the training state (0x4B4C).
constexpr ResetValue kLinkRegisters[] = {{0x4200, 0x00000000}, {0x4204, 0x00000000}, {0x420C, 0x20050000},
                                         {0x4224, 0x00000000}, {0x4294, 0x00000000}, {0x4B4C, 0x00000000}};
// Per port, the lane firmware's registers: common configuration (0x002C),
// configuration overrides (0x5180), lane status (0x5058) and the execution
// tracker's ring (0x4EBC..0x4EC8); the lane configuration is 0x5054.
constexpr ResetValue kFirmwareRegisters[] = {{0x002C, 0x00000000}, {0x5180, 0x00000000}, {0x5058, 0x00000000},
                                             {0x4EBC, 0x00000000}, {0x4EC0, 0x00000000}, {0x4EC4, 0x00000000},
                                             {0x4EC8, 0x00000000}};
// Per port, the receive side: the XGMII loopback (0x4010 bits 11 and 9,
// 0x4E08 bit 17) and the receive polarity (0x4A00 bit 1).
constexpr ResetValue kReceiveRegisters[] = {{0x4010, 0x00000000}, {0x4E08, 0x00000000}, {0x4A00, 0x00000000}};
// Per port, the link-training log (0x4B1C..0x4B48, enabled by 0x4B68 bit 18)
// and the receive equaliser (VGA 0x44B0/0x4510, TDFE 0x44B8..0x44C0, FFE
// 0x44C8, DFE 0x44CC/0x44D0).
constexpr u32 kTrainingLog[] = {0x4B1C, 0x4B20, 0x4B24, 0x4B28, 0x4B2C, 0x4B30, 0x4B34, 0x4B38,
                                0x4B3C, 0x4B40, 0x4B44, 0x4B48, 0x4B68, 0x44B0, 0x4510, 0x44B8,
                                0x44BC, 0x44C0, 0x44C8, 0x44CC, 0x44D0};
// Bank (side) 2: the transmit registers and the mode and pattern registers.
constexpr u32 kMeroPhyRegisters[] = {0x4490, 0x4494, 0x4498, 0x449C, 0x4C, 0x100, 0x104, 0x10C, 0x110, 0x114};

} // namespace

RaveskTeskModel::RaveskTeskModel(u32 ports)
{
    for (u32 port = 0; port < ports; ++port)
        DefinePort(port, 0);
    for (const u32 reg : kMeroPhyRegisters)
        Define(kMeroPhyBank, reg, 0);
}

void RaveskTeskModel::DefinePort(u32 device, u32 base)
{
    const auto define = [&](const auto &table) {
        for (const ResetValue &reg : table)
            Define(device, base + reg.offset, reg.reset);
    };
    define(kPortRegisters);
    define(kTxLaneRegisters);
    define(kLinkRegisters);
    define(kFirmwareRegisters);
    define(kReceiveRegisters);
    for (const u32 reg : kTrainingLog)
        Define(device, base + reg, 0);
}

void RaveskTeskModel::DefineBlocks(u32 device, u32 copies)
{
    for (u32 port = 0; port < copies; ++port)
        DefinePort(device, port * kBlockStride);
}

} // namespace zkt::sim
