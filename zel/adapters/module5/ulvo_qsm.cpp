// The QSM PHY of a 40-gigabit port: FEC per lane and side, line, PMA and
// PCS loopbacks with the forced link before them, transmit and receive
// faults, the counter banks and their collection, the temperature sensor and
// its alarm threshold.
#include <initializer_list>

#include "ulvo_ext_phy.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kUlvoQsmPrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr STATUS_CODE kBusy = 0xC86A0004u;
constexpr u32 kPma = 1, kPcs = 3, kXs = 4, kAn = 7, kVendor = 31;

STATUS_CODE UlvoQsmRead(ADAPTER_HANDLE handle, u32 mmd, u32 reg, u16 *value)
{
    return ZelReadPhyRegister16Ex(handle, mmd, reg, value);
}
STATUS_CODE UlvoQsmWrite(ADAPTER_HANDLE handle, u32 mmd, u32 reg, u16 value)
{
    return ZelWritePhyRegister16Ex(handle, mmd, reg, value);
}
// UlvoQsmRead-modify-write: clear, then set.
STATUS_CODE Modify(ADAPTER_HANDLE handle, u32 mmd, u32 reg, u16 clear, u16 set)
{
    u16 value = 0;
    const STATUS_CODE status = UlvoQsmRead(handle, mmd, reg, &value);
    if (status != ZEL_SUCCESS)
        return status;
    return UlvoQsmWrite(handle, mmd, reg, (u16)((value & ~clear) | set));
}

u32 LaneBase(u8 lane, u8 side) { return lane * 0x2000u + (side == 1 ? 0x1000u : 0); }

u32 PortOffset(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (ZelGetFlashProgrammingMode(handle) || interface->fw_debug_mode)
        return 0;
    return 4u * interface->hw.port;
}

// A loopback bit in a list of registers of one device, with the PHY debug
// mode around it; the PMA loopback waits for the MAC-PHY link. An enable that
// fails after the debug mode was taken is undone by the disable, and the
// disable gives the debug mode back even when the PHY will not take it: left
// on, the firmware would no longer manage the port's link.
u8 SetLoopbackBits(ADAPTER_HANDLE handle, u8 enable, u32 mmd, const u16 *regs, size_t count, u16 bit,
                   bool wait_link)
{
    if (enable == 1 && _ZelUlvoSetPhyDebugMode(handle, 1, 0) != ZEL_SUCCESS)
        return 0;
    const auto undo = [&] {
        if (enable == 1)
            SetLoopbackBits(handle, 0, mmd, regs, count, bit, wait_link);
        else if (enable == 0)
            _ZelUlvoSetPhyDebugMode(handle, 0, 0);
        return (u8)0;
    };
    if (enable == 1 && _ZelUlvoQsmForceLinkOnPhy(handle) != ZEL_SUCCESS)
        return undo();
    for (size_t i = 0; i < count; i++) {
        if (Modify(handle, mmd, regs[i], bit, enable == 1 ? bit : 0) != ZEL_SUCCESS)
            return undo();
    }
    if (enable) {
        if (!wait_link)
            return 1;
        for (int attempt = 0; attempt < 200; attempt++) {
            LINK_STATE state = {};
            if (_ZelUlvoGetLinkStateFromRegisters(handle, &state) != ZEL_SUCCESS)
                break;
            if (state.LinkEstablished)
                return 1;
            ulvo_msec_delay(200);
        }
        ZelMaskedDebugPrint(ZEL_DEBUG_TXRX_LOOP, "Link between MAC and PHY not estabilished.\n");
        return undo();
    }
    if (_ZelUlvoSetPhyDebugMode(handle, 0, 0) != ZEL_SUCCESS)
        return 0;
    LINK_SETTINGS settings = {};
    ZelGetLinkSettings(handle, &settings);
    settings.AutoNegEnabled = 1;
    settings.LoopbackMode = 0;
    ZelResetLink(handle, &settings, nullptr);
    return 1;
}

constexpr u16 kFaultRegisters[] = {0x8001, 0x8003, 0x8005, 0x9001, 0x9002, 0x9003, 0xA000, 0xA001, 0xA002,
                                   0xA200, 0xA201, 0xA202, 0xA400, 0xA401, 0xA402, 0xA600, 0xA601, 0xA602};

// Counter bases by the link speed of the MAC link status register.
void Bases(u32 speed, u16 *pcs, u16 *xs)
{
    *pcs = speed == 0x20 ? 0xB010 : 0xA010;
    *xs = speed == 0x80 ? 0xA010 : speed == 0x20 ? 0xB010 : 0x9010;
}

STATUS_CODE Counting(ADAPTER_HANDLE handle, u32 mmd, u16 control)
{
    u16 value = 0;
    const STATUS_CODE status = UlvoQsmRead(handle, mmd, control, &value);
    if (status != ZEL_SUCCESS || (value & 3) == 1)
        return status;
    return UlvoQsmWrite(handle, mmd, control, (u16)((value & ~2u) | 1));
}

STATUS_CODE Accumulate(ADAPTER_HANDLE handle, u16 reg, u8 side, u64 *total)
{
    u64 value = 0;
    const STATUS_CODE status = _ZelUlvoQsmCalculateStatistic(handle, reg, side, &value);
    if (status == ZEL_SUCCESS)
        *total += value;
    return status;
}

// Errors are counted in sixteenths: the stored value is 16 times the word.
STATUS_CODE Errors(ADAPTER_HANDLE handle, const u16 *regs, u16 *out, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        u16 value = 0;
        const STATUS_CODE status = UlvoQsmRead(handle, kVendor, regs[i], &value);
        if (status != ZEL_SUCCESS)
            return status;
        out[i] = (u16)(16 * value);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE Sum(ADAPTER_HANDLE handle, u16 first, u16 second, u32 *out)
{
    u16 a = 0, b = 0;
    STATUS_CODE status = UlvoQsmRead(handle, kVendor, first, &a);
    if (status == ZEL_SUCCESS)
        status = UlvoQsmRead(handle, kVendor, second, &b);
    if (status == ZEL_SUCCESS)
        *out = (u32)a + b;
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoQsmGetFecMode(ADAPTER_HANDLE handle, u8 lane, u8 side, u32 *mode)
{
    if (lane > 4 || !mode)
        return ZEL_INVALID_PARAMETER;
    const u32 base = LaneBase(lane, side);
    u16 control = 0, rs = 0, ability = 0;
    STATUS_CODE status = UlvoQsmRead(handle, kPma, base + 171, &control);
    if (status == ZEL_SUCCESS)
        status = UlvoQsmRead(handle, kPma, base + 200, &rs);
    if (status == ZEL_SUCCESS)
        status = UlvoQsmRead(handle, kPma, base + 170, &ability);
    if (status != ZEL_SUCCESS)
        return status;
    u32 word = 0;
    if (rs & 4)
        word = 1 | ((rs & 1) ? 2 : 0) | ((rs & 2) ? 0 : 4);
    if ((ability & 1) && (control & 1)) {
        word |= 8;
        if ((ability & 2) && (control & 2))
            word |= 0x10;
    }
    *mode = word;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmSetFecMode(ADAPTER_HANDLE handle, u8 lane, u8 side, u32 mode)
{
    if (lane > 4)
        return ZEL_INVALID_PARAMETER;
    const u32 base = LaneBase(lane, side);
    u16 ability = 0;
    STATUS_CODE status = UlvoQsmRead(handle, kPma, base + 170, &ability);
    if (status != ZEL_SUCCESS)
        return status;
    status = Modify(handle, kPma, 0xC100u + lane * 0x200u + (side == 1 ? 0x1000u : 0), 1, 0);
    if (status != ZEL_SUCCESS)
        return status;
    u16 base_r = 0;
    if ((mode & 8) && (ability & 1))
        base_r = ((mode & 0x10) && (ability & 2)) ? 3 : 1;
    status = UlvoQsmWrite(handle, kPma, base + 171, base_r);
    if (status != ZEL_SUCCESS)
        return status;
    const u16 rs = (mode & 1) ? (u16)(((mode & 4) ? 4 : 6) | ((mode & 2) ? 1 : 0)) : 0;
    return UlvoQsmWrite(handle, kPma, base + 200, rs);
}

STATUS_CODE _ZelUlvoQsmSetLineLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    return Modify(handle, kPcs, 0xF010, 0xF000, enable == 1 ? 0xF000 : 0);
}

STATUS_CODE _ZelUlvoQsmForceLinkOnPhy(ADAPTER_HANDLE handle)
{
    if (!_ZelUlvoInterfaceFromHandle(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = Modify(handle, kXs, 0xF085, 0x8000, 0);
    if (status == ZEL_SUCCESS)
        status = Modify(handle, kVendor, 0xF003, 0x4040, 0);
    if (status != ZEL_SUCCESS)
        return status;
    const struct {
        u32 mmd;
        u16 reg;
    } kTransmitEnables[] = {{kPcs, 0x2000}, {kXs, 0x2000}, {kXs, 0x2200}, {kXs, 0x2400}, {kXs, 0x2600}};
    for (const auto &r : kTransmitEnables) {
        u16 value = 0;
        UlvoQsmRead(handle, r.mmd, r.reg, &value); // a failed read leaves 0 to write
        if ((status = UlvoQsmWrite(handle, r.mmd, r.reg, (u16)(value & ~0x800u))) != ZEL_SUCCESS)
            return status;
    }
    const struct {
        u32 mmd;
        u16 reg, value;
    } kSequence[] = {{kAn, 0x0000, 0x0200}, {kAn, 0x1011, 0x0100}, {kAn, 0x0000, 0x0000}, {kPcs, 0xF000, 0x8024},
                     {kAn, 0x1000, 0x1200}};
    for (const auto &w : kSequence) {
        if ((status = UlvoQsmWrite(handle, w.mmd, w.reg, w.value)) != ZEL_SUCCESS)
            return status;
    }
    const u32 link_control = 0x8C260 + PortOffset(handle);
    u32 value = 0;
    _ZelUlvoReadMacRegister32Aq(handle, link_control, &value);
    _ZelUlvoWriteMacRegister32Aq(handle, link_control, (value & 0xFF40FFFCu) | 0xA0080002u);
    return ZEL_SUCCESS;
}

u8 _ZelUlvoQsmSetPmaLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    static constexpr u16 kRegs[] = {0x0000, 0x2000, 0x4000, 0x6000};
    return SetLoopbackBits(handle, enable, kPma, kRegs, 4, 0x0001, true);
}

u8 _ZelUlvoQsmSetPcsLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    static constexpr u16 kRegs[] = {0x0000, 0x1000, 0x2000, 0x2200, 0x2400, 0x2600, 0x3000, 0x3200, 0x3400, 0x3600};
    return SetLoopbackBits(handle, enable, kPcs, kRegs, 10, 0x4000, false);
}

STATUS_CODE _ZelUlvoQsmGetTxRxFaults(ADAPTER_HANDLE handle, u64 *faults)
{
    if (!faults)
        return ZEL_INVALID_PARAMETER;
    u64 mask = 0;
    for (u32 i = 0; i < 19; i++) {
        u16 value = 0;
        const STATUS_CODE status = i == 0 ? UlvoQsmRead(handle, kPma, 0x0008, &value)
                                          : UlvoQsmRead(handle, kPcs, kFaultRegisters[i - 1], &value);
        if (status != ZEL_SUCCESS) {
            *faults = 0;
            return status;
        }
        mask |= (u64)((value >> 11) & 1) << (2 * i);
        mask |= (u64)((value >> 10) & 1) << (2 * i + 1);
    }
    *faults = mask;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmCalculateStatistic(ADAPTER_HANDLE handle, u16 reg, u8 side, u64 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    const u32 mmd = side == 1 ? kXs : kPcs;
    u64 total = 0;
    for (u32 part = 0; part < 3; part++) {
        u16 word = 0;
        const STATUS_CODE status = UlvoQsmRead(handle, mmd, reg + part, &word);
        if (status != ZEL_SUCCESS)
            return status;
        total |= (u64)word << (16 * part);
    }
    *value = total;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmResetStatiscs(ADAPTER_HANDLE handle, u16 control)
{
    STATUS_CODE status = Modify(handle, kPcs, control, 0, 0x4040);
    if (status != ZEL_SUCCESS)
        return status;
    for (int read = 0; read < 20; read++) {
        u16 value = 0;
        if ((status = UlvoQsmRead(handle, kPcs, control, &value)) != ZEL_SUCCESS)
            return status;
        if (!(value & 0x40))
            return ZEL_SUCCESS;
    }
    return kBusy;
}

STATUS_CODE _ZelUlvoQsmClearStatiscs(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = _ZelUlvoQsmResetStatiscs(handle, 0x8100);
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoQsmResetStatiscs(handle, 0x9010);
    if (status != ZEL_SUCCESS)
        return status;
    // A failing pair ends the pairs; the vendor sums are cleared still.
    for (u16 bank = 0xA010; bank <= 0xA610; bank += 0x200) {
        if (_ZelUlvoQsmResetStatiscs(handle, bank) != ZEL_SUCCESS ||
            _ZelUlvoQsmResetStatiscs(handle, (u16)(bank + 0x1000)) != ZEL_SUCCESS)
            break;
    }
    for (u16 reg : {0xF644, 0xF645, 0xF646, 0xF685, 0xF684}) {
        if ((status = UlvoQsmWrite(handle, kVendor, reg, 0)) != ZEL_SUCCESS)
            return status;
    }
    ULVO_QSM_STATISTICS &s = interface->qsm_statistics;
    s.side1_a = s.side0_a = s.side1_b = s.side0_b = s.side0_c = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmGetTxRxStatistics(ADAPTER_HANDLE handle, u8 side1, u8 side0)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    LINK_STATE state = {};
    STATUS_CODE status = _ZelUlvoGetLinkStateFromRegisters(handle, &state);
    if (status != ZEL_SUCCESS)
        return status;
    u16 pcs = 0, xs = 0;
    Bases(state.SpeedDuplex, &pcs, &xs);
    if ((status = Counting(handle, kPcs, pcs)) != ZEL_SUCCESS || (status = Counting(handle, kXs, xs)) != ZEL_SUCCESS)
        return status;
    ULVO_QSM_STATISTICS &s = interface->qsm_statistics;
    if (side1) {
        static constexpr u16 kErrors[] = {0xF60A, 0xF603, 0xF604, 0xF607};
        if ((status = Accumulate(handle, (u16)(xs + 0x11), 1, &s.side1_a)) != ZEL_SUCCESS ||
            (status = Accumulate(handle, (u16)(xs + 0x14), 1, &s.side1_b)) != ZEL_SUCCESS ||
            (status = Errors(handle, kErrors, s.side1_errors, 4)) != ZEL_SUCCESS ||
            (status = Sum(handle, 0xF644, 0xF645, &s.side1_sum)) != ZEL_SUCCESS ||
            (status = UlvoQsmRead(handle, kVendor, 0xF646, &s.side1_raw)) != ZEL_SUCCESS)
            return status;
    }
    if (side0) {
        static constexpr u16 kErrors[] = {0xF60B, 0xF605};
        if ((status = Accumulate(handle, (u16)(pcs + 0x11), 0, &s.side0_a)) != ZEL_SUCCESS ||
            (status = Accumulate(handle, (u16)(pcs + 0x14), 0, &s.side0_b)) != ZEL_SUCCESS ||
            (status = Accumulate(handle, (u16)(pcs + 0x17), 0, &s.side0_c)) != ZEL_SUCCESS ||
            (status = Errors(handle, kErrors, s.side0_errors, 2)) != ZEL_SUCCESS ||
            (status = Sum(handle, 0xF684, 0xF685, &s.side0_sum)) != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmGetPhyTemperature(ADAPTER_HANDLE handle, s8 *celsius)
{
    if (!celsius)
        return ZEL_INVALID_PARAMETER;
    const char *cant_read = "Can't read temperature configuration register.\n";
    const char *cant_write = "Can't write temperature configuration register.\n";
    u16 value = 0, mode = 0, trigger = 0;
    STATUS_CODE status = UlvoQsmRead(handle, kVendor, 0xF006, &value);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "%s", cant_read);
        return status;
    }
    if ((status = UlvoQsmWrite(handle, kVendor, 0xF006, value | 0x8000)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "%s", cant_write);
        return status;
    }
    if ((status = UlvoQsmRead(handle, kVendor, 0xF706, &mode)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "%s", cant_read);
        return status;
    }
    if ((status = UlvoQsmWrite(handle, kVendor, 0xF706, (u16)((mode & 0x3FFF) | 0x8000))) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "%s", cant_write);
        return status;
    }
    if ((status = UlvoQsmRead(handle, kVendor, 0xF705, &trigger)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "%s", cant_read);
        return status;
    }
    if ((status = UlvoQsmWrite(handle, kVendor, 0xF705, trigger | 0x20)) == ZEL_SUCCESS) {
        ulvo_msec_delay(50);
        status = UlvoQsmWrite(handle, kVendor, 0xF705, (u16)(trigger & ~0x20u));
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't write temperature configuration register, trigering failed.\n");
        return status;
    }
    u16 reading = 0;
    if ((status = UlvoQsmRead(handle, kVendor, 0xF707, &reading)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't read temperature.\n");
        return status;
    }
    *celsius = (s8)((reading & 0xFF) - 75);
    if ((status = UlvoQsmWrite(handle, kVendor, 0xF706, mode)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't reconfigure PHY.\n");
    return status;
}

STATUS_CODE _ZelUlvoQsmGetPhyTemperatureThreshold(ADAPTER_HANDLE handle, s8 *celsius)
{
    if (!celsius)
        return ZEL_INVALID_PARAMETER;
    u16 value = 0;
    const STATUS_CODE status = UlvoQsmRead(handle, kVendor, 0xF707, &value);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't read threshold.\n");
        return status;
    }
    *celsius = (s8)((value >> 8) - 75);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmSetPhyTemperatureThreshold(ADAPTER_HANDLE handle, s32 celsius)
{
    // The register's byte holds -75 to 180 degrees; a threshold past them
    // would wrap to another one.
    if (celsius < -75 || celsius > 180)
        return ZEL_INVALID_PARAMETER;
    u16 value = 0;
    STATUS_CODE status = UlvoQsmRead(handle, kVendor, 0xF707, &value);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't read temperature configuration register.\n");
        return status;
    }
    status = UlvoQsmWrite(handle, kVendor, 0xF707, (u16)(((u32)(celsius + 75) << 8) | (value & 0xFF)));
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't set threshold.\n");
    return status;
}

STATUS_CODE _ZelUlvoQsmReadThermalData(ADAPTER_HANDLE handle, void *data)
{
    if (!data)
        return ZEL_INVALID_PARAMETER;
    s8 *bytes = static_cast<s8 *>(data);
    STATUS_CODE status = _ZelUlvoQsmGetPhyTemperature(handle, &bytes[1]);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't read temperature for thermal data.\n");
        return status;
    }
    status = _ZelUlvoQsmGetPhyTemperatureThreshold(handle, &bytes[2]);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoQsmPrint, "Can't read threshold for thermal data.\n");
    return status;
}
