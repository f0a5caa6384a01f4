// The adapter interface's own behaviour: construction, the defaults that do
// more than answer "not implemented", the packet-setting accessors and the
// admin-queue stubs.
#include "adapter.h"
#include "hss_base.h"

#include <cstdio>
#include <cstdlib>

#include "hal_matrix.h"
#include "io_controller.h"
#include "json_writer.h"

CAdapter::CAdapter()
{
    addJsonObj(new JSONWriter("DEFAULT"));
}

CAdapter::~CAdapter()
{
    delete testMatrix;
    phyList.clear();
    ownedPhys_.clear();
    macList.clear();
    ownedMacs_.clear();
    jsonObjList.clear();
    ownedJson_.clear();
    currentHss = internalHss = externalHss = nullptr;
    ownedHss_.clear();
}

bool CAdapter::getAdminqStatus()
{
    return false;
}

void CAdapter::AQ_API_MDIO_Write(u32, u32, u32, u32) {}

u16 CAdapter::AQ_API_MDIO_Read(u32, u32, u32)
{
    return 0;
}

u32 CAdapter::setPhySide(std::string side)
{
    const u32 type = getCurrentPhyType();
    phySide = 0;
    if (side == "LINE") {
        switch (type) {
        case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
            return 0;
        default:
            return 1;
        }
    }
    if (side == "HOST") {
        if (type == 7 || type == 10) {
            phySide = 1;
            return 0;
        }
        return 1;
    }
    return 0;
}

u32 CAdapter::setPacketSrcAddress(u64)
{
    vexasend("setPacketSrcAddress() is not supported.\r\n", PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

u32 CAdapter::setPacketDestAddress(u64)
{
    vexasend("setPacketDestAddress() is not supported.\r\n", PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

u32 CAdapter::showPacket()
{
    vexasend("showPacket() is not supported.\r\n", PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

std::string CAdapter::AQVer()
{
    std::fputs("CAdapter Class\r\n", stdout);
    std::fflush(stdout);
    return "Zel_Not_Implemented";
}

u32 CAdapter::EMPReset()
{
    return ZelResetAdapterEx(adapterNode.AdapterHandle, 4);
}

u32 CAdapter::GlobalReset()
{
    return ZelResetAdapterEx(adapterNode.AdapterHandle, 5);
}

u32 CAdapter::processMatrix()
{
    if (testMatrix)
        testMatrix->processMatrix();
    return 0;
}

std::vector<u32> CAdapter::getMatrix()
{
    return testMatrix ? testMatrix->values() : std::vector<u32>{};
}

void *CAdapter::GetRegObj()
{
    return nullptr;
}

bool CAdapter::IsSimulation()
{
    return true;
}

u32 CAdapter::GetPortAsLane(u32)
{
    return 0xFFFFFFFFu;
}

void CAdapter::GetErrorString(u32) {}

u32 CAdapter::GetBERTestStatus(u32 *)
{
    return 0;
}

u32 CAdapter::GetDFXTestStatus(u32 *)
{
    return 0;
}

i32 CAdapter::TwosComplement(u32 value, u8 lowBit, u8 highBit)
{
    const int width = static_cast<int>(highBit) - static_cast<int>(lowBit);
    if (width < 0 || width >= 31 || lowBit >= 32)
        return 0;  // fields of 32 bits or more are not asked for
    const u32 top = 1u << width;
    const u32 mask = (top << 1) - 1;
    const u32 field = static_cast<u32>(static_cast<i32>(value) >> lowBit) & mask;
    if ((field & top) == 0)
        return static_cast<i32>(field);
    return static_cast<i32>(field) - static_cast<i32>(top << 1);
}

namespace bitOperations {
i32 twosComplement(u32 value, u16 msb, u16 lsb)
{
    if (msb < lsb || msb - lsb >= 31 || msb >= 32)
        return 0;
    const u32 width = msb - lsb + 1u;
    const u32 field = (value >> lsb) & ((1u << width) - 1);
    if (field & (1u << (width - 1)))
        return static_cast<i32>(field) - static_cast<i32>(1u << width);
    return static_cast<i32>(field);
}
} // namespace bitOperations

u32 CAdapter::getPacketSize(u32 *size)
{
    *size = ieeeSettings.PacketSize;
    return 0;
}
u32 CAdapter::setPacketSize(u32 size)
{
    ieeeSettings.PacketSize = size == 0 ? static_cast<u32>(std::rand() % 1518 + 64) : size;
    return 0;
}
u32 CAdapter::getPacketsCount(u32 *count)
{
    *count = ieeeSettings.PacketsCount;
    return 0;
}
u32 CAdapter::setPacketsCount(u32 count)
{
    ieeeSettings.PacketsCount = count;
    packetsCountSet = true;
    return 0;
}
u32 CAdapter::getPacketHeader(_DORV_PACKET_HEADER *kind)
{
    *kind = static_cast<_DORV_PACKET_HEADER>(ieeeSettings.PacketHeader);
    return 0;
}
u32 CAdapter::setPacketHeader(_DORV_PACKET_HEADER kind)
{
    ieeeSettings.PacketHeader = kind;
    return 0;
}
u32 CAdapter::getPacketData(_DORV_PACKET_DATA *kind)
{
    *kind = static_cast<_DORV_PACKET_DATA>(ieeeSettings.PacketData);
    return 0;
}
u32 CAdapter::setPacketData(_DORV_PACKET_DATA kind)
{
    ieeeSettings.PacketData = kind;
    return 0;
}
u32 CAdapter::getPatternSize(u16 *size)
{
    *size = ieeeSettings.PatternSize;
    return 0;
}
u32 CAdapter::setPatternSize(u16 size)
{
    ieeeSettings.PatternSize = size;
    return 0;
}
u32 CAdapter::getPattern(u8 *)
{
    return 0;
}
u32 CAdapter::getTxRxState(_IEEE_TXRX_STATE *state)
{
    *state = static_cast<_IEEE_TXRX_STATE>(ieeeSettings.TxRxState);
    return 0;
}
u32 CAdapter::setTxRxState(_IEEE_TXRX_STATE state)
{
    ieeeSettings.TxRxState = state;
    return 0;
}
u32 CAdapter::getTestMode(_DORV_IEEE_CONFORMANCE_TEST_SETTING *mode)
{
    *mode = static_cast<_DORV_IEEE_CONFORMANCE_TEST_SETTING>(ieeeSettings.TestMode);
    return 0;
}
u32 CAdapter::setTestMode(_DORV_IEEE_CONFORMANCE_TEST_SETTING mode)
{
    ieeeSettings.TestMode = mode;
    return 0;
}
u32 CAdapter::getFifoPattern(u32 *first, u32 *second)
{
    *first = ieeeSettings.FifoPattern[0];
    *second = ieeeSettings.FifoPattern[1];
    return 0;
}
u32 CAdapter::setFifoPattern(u32 first, u32 second)
{
    ieeeSettings.FifoPattern[0] = first;
    ieeeSettings.FifoPattern[1] = second;
    return 0;
}

u32 CAdapter::ResetAdapter() { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::showAdminQ() { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::initAdminQ(u32) { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AdminQCommand(char *) { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AQDevID() { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AQDebugMode(u8) { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AQReadReg(u32) { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AQWriteReg(u32, u64) { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AQDmpPhy(u32, u32) { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AQModInternal(u8, u16, u16) { return ZEL_NOT_IMPLEMENTED; }
u32 CAdapter::AQGetLinkStatus(CFunctionInfo *) { return ZEL_NOT_IMPLEMENTED; }
void CAdapter::AQPhyAbility(CFunctionInfo *) {}
