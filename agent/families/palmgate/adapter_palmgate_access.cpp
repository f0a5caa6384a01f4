// Adapter_PalmgateNS's low-level access: TESK registers over the on-chip
// OXBR side band, words of the Jastro firmware's memory through its command
// port, clause-45 PHY registers over the firmware's MDIO commands, and the
// debug-mode bit.
#include "adapter_palmgate.h"

#include "admin_queue_ctrl_status.h"
#include "jastro_cpi.h"
#include "reg_helper.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

constexpr u32 kBusyWord = 0xDEADBEEF;
constexpr int kSidebandReads = 5;
constexpr u32 kRetryWaitUs = 500;
constexpr u32 kPalmgateDebugModeRegister = 0x75750;

} // namespace

// A register that keeps answering 0xDEADBEEF after five reads is a time-out;
// its field is still delivered.
u32 Adapter_PalmgateNS::ReadTesk(u32 port, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    if (!value)
        return 1;
    u32 status = 0;
    for (int read = 0; read < kSidebandReads; read++) {
        status = ZelReadSideBandOxbrRegister32(Handle(), offset, port, value);
        if (*value != kBusyWord)
            break;
        ZelDelayMicroseconds(kRetryWaitUs);
    }
    const bool busy = *value == kBusyWord;
    *value = RegHelper::getField(*value, msb, lsb);
    return busy && status == 0 ? ZEL_TIMEOUT_ERROR : status;
}

u32 Adapter_PalmgateNS::WriteTesk(u32 port, u32 offset, u32, u32, u32 value)
{
    return ZelWriteSideBandOxbrRegister32(Handle(), offset, port, value);
}

u32 Adapter_PalmgateNS::ReadOXBR(u32 address, u32 *value)
{
    Phy *jastro = selectPhy("JASTRO");
    JastroCPI *cpi = jastro ? jastro->getCPIInterface() : nullptr;
    if (!cpi || !value)
        return ZEL_NOT_IMPLEMENTED;
    return cpi->ReadDram(address & 0xFFFF, value);
}

u16 Adapter_PalmgateNS::AQ_API_MDIO_Read(u32 port, u32 device, u32 reg)
{
    u16 value = 0;
    Adapter_PalmgateNS::AQ_API_MDIO_ReadStatus(port, device, reg, &value);
    return value;
}

// The same read with the firmware's status: a refused read reads 0 and
// answers the firmware's code.
u32 Adapter_PalmgateNS::AQ_API_MDIO_ReadStatus(u32 port, u32 device, u32 reg, u16 *value)
{
    *value = 0;
    AdminQueueCtrlStatus *queue = JastroQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    u16 read = 0;
    const u32 status = queue->ReadMDIO((u16)port, (u8)device, (u16)reg, read);
    if (status == 0)
        *value = read;
    return status;
}

void Adapter_PalmgateNS::AQ_API_MDIO_Write(u32 port, u32 device, u32 reg, u32 value)
{
    Adapter_PalmgateNS::AQ_API_MDIO_WriteStatus(port, device, reg, (u16)value);
}

// The same write with the firmware's status.
u32 Adapter_PalmgateNS::AQ_API_MDIO_WriteStatus(u32 port, u32 device, u32 reg, u16 value)
{
    AdminQueueCtrlStatus *queue = JastroQueue();
    return queue ? queue->WriteMDIO((u16)port, (u8)device, (u16)reg, value) : ZEL_NOT_IMPLEMENTED;
}

// The MDIO status reaches the caller: a refused read reads 0 and answers the
// firmware's code, so that the PHY drivers above see the failure.
u32 Adapter_PalmgateNS::ReadPhy(u32 device, u32 reg, u16 *value)
{
    if (!value)
        return 1;
    return Adapter_PalmgateNS::AQ_API_MDIO_ReadStatus(phyPort, device, reg, value);
}

u32 Adapter_PalmgateNS::WritePhy(u32 device, u32 reg, u16 value)
{
    AdminQueueCtrlStatus *queue = JastroQueue();
    return queue ? queue->WriteMDIO((u16)phyPort, (u8)device, (u16)reg, value) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::GetDebugMode(std::string &text)
{
    u32 value = 0;
    if (ReadMac(kPalmgateDebugModeRegister, &value) != 0)
        return 1;
    text = value & 1 ? "Enabled" : "Disabled";
    return 0;
}
