// The PalmGateNS SerDes control and status: lane addressing, transmit FFE,
// transmitter and pattern through the test programs, and the receive
// equaliser read-out as one table of register fields.
#include "phy_ctrl_status_palmgate_ns.h"

#include <cstdio>
#include <map>

#include "adapter.h"
#include "jastro_bit_prog.h"

namespace {

constexpr u32 kSpace = 2;

struct RxField {
    const char *name;
    u32 offset;
    u16 msb, lsb;
    bool isSigned;
};

// The equaliser fields in reading and reporting order.
constexpr RxField kRxFields[] = {
    {"DFE-EVEN-0", 0x20, 8, 0, true},    {"DFE-ODD-0", 0x20, 17, 9, true},    {"DFE-EVEN-1", 0x20, 26, 18, true},
    {"DFE-ODD-1", 0x24, 8, 0, true},     {"DFE-EVEN-2", 0x24, 17, 9, true},   {"DFE-ODD-2", 0x24, 26, 18, true},
    {"DFE-EVEN-3", 0x28, 8, 0, true},    {"DFE-ODD-3", 0x28, 17, 9, true},    {"DFE-EVEN-4", 0x2C, 7, 0, true},
    {"DFE-ODD-4", 0x2C, 15, 8, true},    {"DFE-EVEN-5", 0x2C, 23, 16, true},  {"DFE-ODD-5", 0x2C, 31, 24, true},
    {"TDFE-ODD-0", 0x50, 28, 21, true},  {"TDFE-ODD-1", 0x54, 7, 0, true},    {"TDFE-ODD-2", 0x54, 15, 8, true},
    {"TDFE-ODD-3", 0x54, 23, 16, true},  {"TDFE-ODD-4", 0x54, 31, 24, true},  {"TDFE-ODD-5", 0x58, 7, 0, true},
    {"TDFE-ODD-6", 0x58, 15, 8, true},   {"TDFE-ODD-7", 0x58, 23, 16, true},  {"TDFE-EVEN-0", 0x58, 31, 24, true},
    {"TDFE-EVEN-1", 0x5C, 7, 0, true},   {"TDFE-EVEN-2", 0x5C, 15, 8, true},  {"TDFE-EVEN-3", 0x5C, 23, 16, true},
    {"TDFE-EVEN-4", 0x5C, 31, 24, true}, {"TDFE-EVEN-5", 0x60, 7, 0, true},   {"TDFE-EVEN-6", 0x60, 15, 8, true},
    {"TDFE-EVEN-7", 0x60, 23, 16, true}, {"TDFE-DLY-1", 0x40, 9, 5, false},   {"TDFE-DLY-2", 0x40, 14, 10, false},
};

u32 Bits(u32 value, u16 msb, u16 lsb)
{
    const u32 width = msb - lsb + 1u;
    return width >= 32 ? value >> lsb : (value >> lsb) & ((1u << width) - 1);
}

// Transmit FFE fields: pre-cursor, main cursor, post-cursor.
struct TxField {
    u16 msb, lsb;
};
constexpr TxField kTxFields[] = {{3, 1}, {9, 4}, {13, 10}};

} // namespace

u32 PhyCtrlStatusPalmGateNS::GetRegisterAddressBasedOnLane(u16 lane, u32 base)
{
    const u32 serdesLane = adapter_->GetPortAsLane(lane);
    if (serdesLane < 4)
        return base + serdesLane * 0x2000;
    return base + 0x80000 + (7 - serdesLane) * 0x2000;
}

// A port without a SerDes lane of its own (lane 255 when no mapping was
// found) has no lane registers: the address would wrap to a register of
// something else.
u32 PhyCtrlStatusPalmGateNS::LaneRegister(u16 lane, u32 base, u32 &address)
{
    if (adapter_->GetPortAsLane(lane) > kLastLane)
        return ZEL_NOT_IMPLEMENTED;
    address = GetRegisterAddressBasedOnLane(lane, base);
    return 0;
}

u32 PhyCtrlStatusPalmGateNS::SetDfxTxffeValues(u16 lane, TXFFE_COEF coefficients)
{
    const s16 values[3] = {coefficients.pre, coefficients.main, coefficients.post};
    for (int i = 0; i < 3; i++)
        if (values[i] < 0 || Bits(static_cast<u32>(values[i]), kTxFields[i].msb - kTxFields[i].lsb, 0) !=
                                 static_cast<u32>(values[i]))
            return 1;
    u32 address = 0;
    if (const u32 status = LaneRegister(lane, kTxffeBase, address))
        return status;
    u32 reg = 0;
    if (const u32 status = adapter_->ReadTesk(kSpace, address, 31, 0, &reg))
        return status;
    reg = (reg & 0xFFFFC000u) | 1u;
    for (int i = 0; i < 3; i++)
        reg |= static_cast<u32>(values[i]) << kTxFields[i].lsb;
    return adapter_->WriteTesk(kSpace, address, 31, 0, reg);
}

u32 PhyCtrlStatusPalmGateNS::GetDfxTxffeDataAll(u16 lane, std::list<s32> &values)
{
    u32 address = 0;
    if (const u32 status = LaneRegister(lane, kTxffeBase, address))
        return status;
    u32 reg = 0;
    if (const u32 status = adapter_->ReadTesk(kSpace, address, 31, 0, &reg))
        return status;
    for (const TxField &f : kTxFields)
        values.push_back(static_cast<s32>(Bits(reg, f.msb, f.lsb)));
    return 0;
}

u32 PhyCtrlStatusPalmGateNS::SetDfxEnableTXSerdes(u16 lane, bool enable)
{
    if (!bitProg_)
        return ZEL_NOT_IMPLEMENTED;
    return bitProg_->SetTxEnable(lane, enable);
}

u32 PhyCtrlStatusPalmGateNS::SetDfxPattern(u16 lane, std::string pattern, u32 mode)
{
    if (!bitProg_)
        return ZEL_NOT_IMPLEMENTED;
    const bool enable = mode == 1;
    const std::string laneText = std::to_string(lane);
    bitProg_->SetTxPRBSConfig("PRBS31", laneText, enable);
    return bitProg_->SetTxPRBSConfig(pattern, laneText, enable);
}

u32 PhyCtrlStatusPalmGateNS::GetDfxRxffeDataAll(u16 lane, std::list<std::pair<std::string, s32>> &values)
{
    u32 block = 0;
    if (const u32 status = LaneRegister(lane, kRxEqBase, block))
        return status;
    CAdapter *adapter = GetCurrentAdapter();
    u32 delay1 = 0, delay2 = 0;
    std::map<u32, u32> read; // each register once
    for (const RxField &f : kRxFields) {
        if (!read.count(f.offset)) {
            u32 reg = 0;
            if (const u32 status = adapter->ReadTesk(kSpace, block + f.offset, 31, 0, &reg))
                return status;
            read[f.offset] = reg;
        }
        const u32 reg = read[f.offset];
        const s32 value = f.isSigned ? bitOperations::twosComplement(reg, f.msb, f.lsb)
                                     : static_cast<s32>(Bits(reg, f.msb, f.lsb));
        values.emplace_back(f.name, value);
        if (f.offset == 0x40)
            (f.lsb == 5 ? delay1 : delay2) = static_cast<u32>(value);
    }
    for (u32 n = 1; n <= 8; n++) {
        const u32 position = n <= 4 ? 2 * delay1 + 6 + n : 2 * delay1 + 2 * delay2 + 6 + n;
        values.emplace_back("TDFE-POSITION-" + std::to_string(n), static_cast<s32>(position));
    }
    return 0;
}

u32 PhyCtrlStatusPalmGateNS::extractValue(u32 value, u16 msb, u16 lsb)
{
    const u32 field = Bits(value, msb, lsb);
    std::printf("\nextracting .. %u : %u", value, field);
    return field;
}
