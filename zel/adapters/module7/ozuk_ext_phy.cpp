// The external PHY behind a 100-gigabit port: its node in the link topology
// (and its ID EEPROM's), the search at adapter start, the ID EEPROM over the
// firmware's I2C commands, the PHY interface and PHY flash ownerships, and
// the cached PHY ID.
#include <initializer_list>

#include "ozuk_common.h"
#include "ozuk_ext_phy.h"
#include "ozuk_i2c_tlv.h"
#include "ozuk_i_reset.h"
#include "ozuk_link.h"
#include "../module5/ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukExtPhyTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kOzukExtPhyError = ZEL_DEBUG_FLASH;
constexpr u8 kPhyNodeType = 0x20, kIdEepromNodeType = 8, kSubstituteNodeType = 7;
constexpr u32 kTopologyIndices = 20;
constexpr u8 kI2cOneByte = 0x11;

OZUK_EXT_PHY *ExtPhyOf(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block ? &block->ExtPhy : nullptr;
}

// The logical port a command is addressed to: one that cannot be read is
// no port 0, whose PHY the command would reach instead.
STATUS_CODE LogicalPort(ADAPTER_HANDLE handle, u8 *port)
{
    u32 value = 0;
    const STATUS_CODE read = _ZelOzukReadLanPort(handle, &value);
    *port = (u8)value;
    return read;
}

STATUS_CODE TakeToolsQueue(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = _ZelOzukAcquireToolsAq(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukExtPhyError, "ERROR: Could not acquire Tools Q \n");
    return status;
}

void ReleaseTools(ADAPTER_HANDLE handle)
{
    _ZelOzukReleaseToolsAq(handle);
    ZelMaskedDebugPrint(kOzukExtPhyError, "Releasing Tools Q\n");
}

// The PHY interface is the PHY debug mode: on while the host holds it.
STATUS_CODE PhyDebugMode(ADAPTER_HANDLE handle, bool take)
{
    const STATUS_CODE status = _ZelOzukSetPhyDebugMode(handle, 0, take ? 1 : 0);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukExtPhyTrace, take ? "Error %x during acquiring Phy Interface \n"
                                         : "Error %x during releasing Phy Interface \n",
                            status);
    return status;
}

// One byte of the ID EEPROM each way.
STATUS_CODE IdEepromBytes(ADAPTER_HANDLE handle, u8 *bytes, u32 size, ZEL_PROGRESS_CALLBACK progress, bool write)
{
    OZUK_EXT_PHY *phy = ExtPhyOf(handle);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!phy || !hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE tools = _ZelOzukAcquireToolsAq(handle);
    if (tools != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "Error during acquiring Tools Q.\n");
        return tools;
    }
    STATUS_CODE status = ZelAcquirePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(write ? ZEL_DEBUG_PHY_WRITES : ZEL_DEBUG_PHY_READS,
                            "ERROR: Failed to acquire PHY NVM ownership\n");
    if (status == ZEL_SUCCESS && !phy->IdEepromHandle) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "There is no PHY reference handle available.\n");
        status = ZEL_INVALID_PARAMETER;
    } else if (status == ZEL_SUCCESS && write && size > phy->IdEepromSize) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "EEPROM ID image is to big.");
        status = ZEL_INVALID_PARAMETER;
    } else if (status == ZEL_SUCCESS && size && !bytes) {
        status = ZEL_INVALID_PARAMETER;
    }
    u8 port = 0;
    if (status == ZEL_SUCCESS)
        status = LogicalPort(handle, &port);
    if (status == ZEL_SUCCESS) {
        ozuk_link_topo_addr topo = {};
        topo.bytes[0] = port;
        topo.bytes[2] = write && !phy->IdEepromProgrammed ? kSubstituteNodeType : kIdEepromNodeType;
        topo.bytes[4] = (u8)phy->IdEepromHandle;
        topo.bytes[5] = (u8)(phy->IdEepromHandle >> 8);
        const u32 step = size < 20 ? 1 : size / 10;
        for (u32 i = 0; i < size; i++) {
            const s32 shared = write ? ozuk_aq_write_i2c(hw, topo, 0, (u16)i, kI2cOneByte, &bytes[i], nullptr)
                                     : ozuk_aq_read_i2c(hw, topo, 0, (u16)i, kI2cOneByte, &bytes[i], nullptr);
            if (shared != OZUK_SUCCESS) {
                ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, write ? "ERROR: i2c aq writing failed.\n"
                                                            : "ERROR: i2c aq reading failed.\n");
                status = write ? OZUK_MPHY_WRITE_FAILED : OZUK_MPHY_READ_FAILED;
                break;
            }
            if (progress && i % step == 0)
                progress((u8)((u64)i * 100 / size));
            ZelDelayMilliseconds(5);
        }
    }
    ZelReleasePhyInterfaceOwnership(handle);
    _ZelOzukReleaseToolsAq(handle);
    return status;
}

} // namespace

STATUS_CODE _ZelOzukGetTopologyHandle(ADAPTER_HANDLE handle, u8 node_type, u8 index, u8 port, u8 as_id_eeprom,
                                      u8 *part)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    OZUK_EXT_PHY *phy = ExtPhyOf(handle);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!phy || !hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_LINK_TOPO);
    u8 *bytes = ozuk_desc_bytes(&desc);
    bytes[16] = port;
    bytes[18] = node_type;
    bytes[19] = index;
    const s32 shared = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
    if (shared != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "AQ failed with error %x \n", hw->cq[OZUK_CQ_ADMIN].sq_last_retval);
        return OZUK_RDA_FAILED;
    }
    if (part)
        *part = bytes[22];
    const u16 node = ozuk_desc_get16(&desc, 20);
    if (as_id_eeprom) {
        phy->IdEepromHandle = node;
    } else {
        phy->PhyHandle = node;
        phy->PhyNodeIndex = index;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukDiscoverPhyHandle(ADAPTER_HANDLE handle, u8 wanted_part, u8 node_type, u8 as_id_eeprom)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    OZUK_EXT_PHY *phy = ExtPhyOf(handle);
    if (!phy)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = TakeToolsQueue(handle);
    if (status != ZEL_SUCCESS)
        return status;
    status = ZelAcquirePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "Error during acquiring PHY Flash ownership.\n");
    } else {
        // Each topology answer stores its node's handle; only the wanted
        // part's is kept. Nodes of other parts alone are no find: the search
        // answers as for a node that is not there.
        const OZUK_EXT_PHY before = *phy;
        bool found = false;
        u8 port = 0;
        status = LogicalPort(handle, &port);
        for (u32 index = 0; status == ZEL_SUCCESS && index < kTopologyIndices && !found; index++) {
            u8 part = 0;
            status = _ZelOzukGetTopologyHandle(handle, node_type, (u8)index, port, as_id_eeprom, &part);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kOzukExtPhyError, "Error %x during discovering PHY handle %x \n", status, part);
                break;
            }
            if (part == wanted_part) {
                ZelMaskedDebugPrint(kOzukExtPhyError, "Link topology was found for Node Part Number %x \n", part);
                if (!as_id_eeprom)
                    phy->NodePartNumber = part;
                found = true;
            }
        }
        if (!found) {
            phy->PhyHandle = before.PhyHandle;
            phy->PhyNodeIndex = before.PhyNodeIndex;
            phy->IdEepromHandle = before.IdEepromHandle;
            if (status == ZEL_SUCCESS)
                status = OZUK_RDA_FAILED;
        }
        ZelReleasePhyInterfaceOwnership(handle);
    }
    ReleaseTools(handle);
    return status;
}

STATUS_CODE _ZelOzukDiscoverPhyNvmHandle(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = TakeToolsQueue(handle);
    if (status != ZEL_SUCCESS)
        return status;
    status = ZelAcquirePhyFlashOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "Error during acquiring PHY Flash ownership.\n");
    } else {
        status = _ZelNeridaDetectPhyFlash(handle);
        if (status == ZEL_PHY_FLASH_NOT_FOUND)
            ZelMaskedDebugPrint(kOzukExtPhyError, "Can't detect PHY flash\n");
        else if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukExtPhyError, "Error during searching for PHY flash.\n");
        else if (adapter->PhyFlash.Detected)
            ZelMaskedDebugPrint(kOzukExtPhyError, "PHY flash found.\n");
        ZelReleasePhyFlashOwnership(handle);
    }
    ReleaseTools(handle);
    return status;
}

u8 _ZelOzukIsPhyIdNvmSupported(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    OZUK_EXT_PHY *phy = ExtPhyOf(handle);
    if (!phy)
        return 0;
    if (_ZelOzukAcquireToolsAq(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "Error during acquiring Tools Q.\n");
        return 0;
    }
    if (ZelAcquirePhyInterfaceOwnership(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "ERROR: Failed to acquire PHY NVM ownership\n");
        _ZelOzukReleaseToolsAq(handle);
        return 0;
    }
    if (phy->IdEepromSearchDone) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "Phy Id handle already found.\n");
    } else {
        const STATUS_CODE status = _ZelOzukDiscoverPhyHandle(handle, OZUK_PART_ID_EEPROM, kIdEepromNodeType, 1);
        if (status == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukExtPhyError, "PHY Id is programmed!\n");
            phy->IdEepromSupported = 1;
            phy->IdEepromProgrammed = 1;
        } else if (status == OZUK_RDA_FAILED) {
            ZelMaskedDebugPrint(kOzukExtPhyError, "Could not discover PHY handle.\nProbably PHY ID is not present.\n");
            phy->IdEepromProgrammed = 0;
            if (_ZelOzukDiscoverPhyHandle(handle, OZUK_PART_ID_EEPROM_SUBSTITUTE, kSubstituteNodeType, 1) ==
                ZEL_SUCCESS) {
                phy->IdEepromSupported = 1;
            } else {
                ZelMaskedDebugPrint(kOzukExtPhyError, "Could not discover PHY handle 2nd time.\nProbably NETLIST in board NVM "
                                            "is improper.\n");
                phy->IdEepromSupported = 0;
            }
        } else {
            ZelMaskedDebugPrint(kOzukExtPhyError, "Discovering PHY handle failed.\n");
            phy->IdEepromProgrammed = 0;
        }
        if (phy->IdEepromSupported || phy->IdEepromProgrammed) {
            phy->IdEepromSize = OZUK_ID_EEPROM_SIZE;
            phy->IdEepromSearchDone = 1;
        }
    }
    ZelReleasePhyInterfaceOwnership(handle);
    _ZelOzukReleaseToolsAq(handle);
    return phy->IdEepromSupported;
}

STATUS_CODE _ZelOzukWritePhyIdNvmImage(ADAPTER_HANDLE handle, const u8 *image, u32 size,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    // The transfer loop writes from the caller's bytes without changing them.
    return IdEepromBytes(handle, const_cast<u8 *>(image), size, progress, true);
}

STATUS_CODE _ZelOzukReadPhyIdNvmImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    return IdEepromBytes(handle, buffer, size, progress, false);
}

STATUS_CODE _ZelOzukAcquirePhyInterface(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    return PhyDebugMode(handle, true);
}

STATUS_CODE _ZelOzukReleasePhyInterface(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    return PhyDebugMode(handle, false);
}

STATUS_CODE _ZelOzukAcquirePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = TakeToolsQueue(handle);
    if (status != ZEL_SUCCESS)
        return status;
    status = ZelAcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
    } else if ((status = ZelAcquirePhyInterfaceOwnership(handle)) != ZEL_SUCCESS) {
        ZelReleaseFlashOwnership(handle);
        ZelMaskedDebugPrint(kOzukExtPhyError, "ERROR: Failed to turn off FW link management.\n");
    }
    if (status != ZEL_SUCCESS) {
        ReleaseTools(handle);
        return status;
    }
    // All three stay held until the release.
    adapter->PhyFlash.OwnershipHeld = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReleasePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZelReleasePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukExtPhyError, "ERROR: Failed to turn on FW link management.\n");
    status = ZelReleaseFlashOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "ERROR: Failed to release NVM ownership (to arbitrate PHY flash access).\n");
        return status;
    }
    status = _ZelOzukReleaseToolsAq(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukExtPhyError, "ERROR: Failed during releasing tools Q\n");
    adapter->PhyFlash.OwnershipHeld = 0;
    return status;
}

STATUS_CODE _ZelOzukGetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!id)
        return ZEL_INVALID_PARAMETER;
    if (adapter->ExternalPhyId != 0 && adapter->ExternalPhyId != OZUK_PHY_ID_UNREAD) {
        *id = adapter->ExternalPhyId;
    } else {
        u16 high = 0, low = 0;
        STATUS_CODE status = ZelReadPhyRegister16Ex(handle, 1, 2, &high);
        if (status == ZEL_SUCCESS)
            status = ZelReadPhyRegister16Ex(handle, 1, 3, &low);
        if (status != ZEL_SUCCESS)
            return status;
        adapter->ExternalPhyId = *id = (u32)high << 16 | low;
    }
    ZelMaskedDebugPrint(kOzukExtPhyTrace, "%s returns PHY ID = 0x%X\n", __func__, *id);
    return ZEL_SUCCESS;
}

void _ZelOzukDiscoverExternalPhy(ADAPTER_HANDLE handle)
{
    OZUK_EXT_PHY *phy = ExtPhyOf(handle);
    if (!phy)
        return;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT,
                        _ZelOzukIsPhyIdNvmSupported(handle) ? "Id Eeprom supported!\n" : "Id Eeprom not supported!\n");
    phy->NodePartNumber = 0;
    for (u8 part : {(u8)OZUK_PART_QUILLANE, (u8)OZUK_PART_LODREVAN}) {
        const STATUS_CODE status = _ZelOzukDiscoverPhyHandle(handle, part, kPhyNodeType, 0);
        if (status == ZEL_SUCCESS && phy->NodePartNumber) {
            ZelMaskedDebugPrint(kOzukExtPhyError, "PHY Handle discovered for Node Type Number %x.\n", kPhyNodeType);
            break;
        }
        if (status != ZEL_SUCCESS && status != OZUK_RDA_FAILED)
            ZelMaskedDebugPrint(kOzukExtPhyError, "Error during looking for a link topology for Node Part Number %x.\n", part);
    }
}

void _ZelOzukDetectExternalPhyNvm(ADAPTER_HANDLE handle)
{
    OZUK_EXT_PHY *phy = ExtPhyOf(handle);
    if (!phy)
        return;
    STATUS_CODE status = ZEL_SUCCESS;
    if (phy->NodePartNumber == OZUK_PART_QUILLANE) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "Node Part Number %x - Quillane detected", phy->NodePartNumber);
        status = _ZelUlvoQsmDetectPhyEeprom(handle);
    } else if (phy->NodePartNumber == OZUK_PART_LODREVAN) {
        ZelMaskedDebugPrint(kOzukExtPhyError, "Node Part Number %x - Lodrevan detected", phy->NodePartNumber);
        status = _ZelOzukDiscoverPhyNvmHandle(handle);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukExtPhyError, "Error during discovering PHY NVM handle \n");
}
