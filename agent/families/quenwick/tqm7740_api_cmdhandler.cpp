// The TQM7740 register layer and firmware mailbox: the current adapter,
// clause-45 reads and writes (access layer or MDIO frames), bit fields, and
// the three classes of mailbox command.
#include "tqm7740_api_cmdhandler.h"

#include <algorithm>
#include <iterator>

#include "adapter_quenwick.h"
#include "tqm7740_registers.h"
#include "zel/adapters/module5/ulvo_mdio_target.h"
#include "zel_adapter.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

Adapter_Quenwick *g_current = nullptr;

// MDIO command and data registers of interface i.
constexpr u32 kMdioCommand = 0x8818C, kMdioData = 0x8819C;
constexpr u32 kFrameStart = 0xC0000000u, kFrameBusy = 0x40000000u;
constexpr u32 kOpAddress = 0u << 26, kOpWrite = 1u << 26, kOpRead = 3u << 26;
constexpr u32 kPollReads = 1000, kPollWaitUs = 10;

// Mailbox status values and how long a wait may last.
constexpr u16 kStatusDone = 4, kStatusError = 8;
constexpr u64 kWaitLimitSeconds = 2;
constexpr u32 kStatusPauseUs = 1000;

constexpr u16 kSetCodes[] = {0x8005, 0x8007, 0x8009, 0x8010, 0x8011, 0x8017, 0x801A,
                             0x801C, 0x8020, 0x802C, 0x802E, 0x8032, 0x8034};
constexpr u16 kGetCodes[] = {0x8004, 0x8006, 0x8008, 0x800D, 0x801D, 0x801F, 0x802D, 0x802F, 0x8031, 0x8033, 0x8035};
constexpr u16 kMixedCodes[] = {0x801B, 0x802B, 0x8030};

template <size_t N> bool Among(const u16 (&codes)[N], u16 code)
{
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Where the frames of the current adapter go.
struct MdioTarget {
    ADAPTER_HANDLE handle;
    u32 command;
    u32 data;
    u32 phy;
};

MdioTarget TargetOf(Adapter_Quenwick *adapter)
{
    u8 port = 0;
    u32 address = 0;
    _ZelUlvoGetMdioTarget(adapter->Handle(), &port, &address);
    return {adapter->Handle(), kMdioCommand + 4u * port, kMdioData + 4u * port, address & 0x1F};
}

u32 Frame(const MdioTarget &target, u32 op, u16 mmd)
{
    return kFrameStart | op | (u32)(mmd & 0x1F) << 16 | target.phy << 21;
}

// Writes a frame and waits for its busy bit to clear: false on time-out.
bool Send(const MdioTarget &target, u32 frame)
{
    ZelWriteMacRegister32(target.handle, target.command, frame);
    for (u32 read = 0; read < kPollReads; read++) {
        u32 value = 0;
        // A read that failed tells nothing of the busy bit.
        if (ZelReadMacRegister32(target.handle, target.command, &value) == ZEL_SUCCESS && !(value & kFrameBusy))
            return true;
        ZelDelayMicroseconds(kPollWaitUs);
    }
    return false;
}

u64 NowSeconds()
{
    const u64 perMs = ZelGetTimeStampsPerMillisecond();
    return perMs ? ZelGetTimeStamp() / (perMs * 1000) : 0;
}

// Waits until the mailbox status shows done or error; false after more
// than two whole seconds. The last status read is left in `status`.
bool WaitMailbox(u16 *status)
{
    const u64 start = NowSeconds();
    *status = TQM7740::ReadReg16(0, tqm::kVendor, tqm::kMailboxStatus);
    while (*status != kStatusDone && *status != kStatusError) {
        ZelDelayMicroseconds(kStatusPauseUs);
        *status = TQM7740::ReadReg16(0, tqm::kVendor, tqm::kMailboxStatus);
        if (NowSeconds() - start > kWaitLimitSeconds)
            return false;
    }
    return true;
}

} // namespace

void TQM7740::SetCurrentAdapterQNWK(CAdapter *adapter)
{
    g_current = dynamic_cast<Adapter_Quenwick *>(adapter);
}

Adapter_Quenwick *TQM7740::GetCurrentAdapterQNWK()
{
    return g_current;
}

void TQM7740::ForgetAdapterQNWK(const Adapter_Quenwick *adapter)
{
    if (g_current == adapter)
        g_current = nullptr;
}

bool TQM7740::ReadReg16Checked(u32, u16 mmd, u16 reg, u16 *value)
{
    *value = 0;
    Adapter_Quenwick *adapter = g_current;
    if (!adapter)
        return false;
    // A read the access layer failed is no register holding 0.
    if (adapter->adminqAccess)
        return ZelReadPhyRegister16Ex(adapter->Handle(), mmd, reg, value) == ZEL_SUCCESS;
    const MdioTarget target = TargetOf(adapter);
    if (!Send(target, Frame(target, kOpAddress, mmd) | reg) || !Send(target, Frame(target, kOpRead, mmd)))
        return false;
    u32 data = 0;
    if (ZelReadMacRegister32(target.handle, target.data, &data) != ZEL_SUCCESS)
        return false;
    *value = (u16)(data >> 16);
    return true;
}

bool TQM7740::WriteReg16Checked(u32, u16 mmd, u16 reg, u16 value)
{
    Adapter_Quenwick *adapter = g_current;
    if (!adapter)
        return false;
    if (adapter->adminqAccess) {
        ZelWritePhyRegister16Ex(adapter->Handle(), mmd, reg, value);
        return true;
    }
    const MdioTarget target = TargetOf(adapter);
    if (!Send(target, Frame(target, kOpAddress, mmd) | reg))
        return false;
    ZelWriteMacRegister32(target.handle, target.data, value);
    return Send(target, Frame(target, kOpWrite, mmd));
}

u16 TQM7740::ReadReg16(u32 port, u16 mmd, u16 reg)
{
    u16 value = 0;
    ReadReg16Checked(port, mmd, reg, &value);
    return value;
}

void TQM7740::WriteReg16(u32 port, u16 mmd, u16 reg, u16 value)
{
    WriteReg16Checked(port, mmd, reg, value);
}

u16 TQM7740::ReadRegBits16(u32 port, u16 mmd, u16 reg, u16 mask, u16 shift)
{
    return (u16)((ReadReg16(port, mmd, reg) & mask) >> shift);
}

// A register that could not be read is not written: the field set into the
// 0 the failed read gives would clear the register's other bits.
void TQM7740::WriteRegBits16(u32 port, u16 mmd, u16 reg, u16 mask, u16 shift, u16 value)
{
    u16 old = 0;
    if (!ReadReg16Checked(port, mmd, reg, &old))
        return;
    WriteReg16(port, mmd, reg, (u16)((old & ~mask) | (u32)value << shift));
}

int TQM7740::CommandClass(u16 command)
{
    if (Among(kSetCodes, command))
        return 0;
    if (Among(kGetCodes, command))
        return 1;
    if (Among(kMixedCodes, command))
        return 2;
    return -1;
}

u32 TQM7740::cmdHandler(u32 port, u16 command, u16 *arg1, u16 *arg2, u16 *arg3, u16 *arg4, u16 *arg5)
{
    if (!g_current)
        return kMailboxTimeout;
    u16 status = 0;
    if (!WaitMailbox(&status))
        return kMailboxTimeout;
    u16 *args[] = {arg1, arg2, arg3, arg4, arg5};
    const int kind = CommandClass(command);
    if (kind >= 0) {
        // Set: every argument goes in; mixed: the first only.
        for (int k = 0; k < 5 && kind != 1; k++) {
            if (args[k] && (kind == 0 || k == 0))
                WriteReg16(port, tqm::kVendor, (u16)(tqm::kMailboxArgs + k), *args[k]);
        }
        WriteReg16(port, tqm::kVendor, tqm::kMailboxCommand, command);
        if (!WaitMailbox(&status))
            return kMailboxTimeout;
        for (int k = kind == 2 ? 1 : 0; k < 5 && kind != 0; k++) {
            if (args[k])
                *args[k] = ReadReg16(port, tqm::kVendor, (u16)(tqm::kMailboxArgs + k));
        }
    }
    return status == kStatusError ? kFirmwareError : kDone;
}
