// Node accessors and status texts.
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_os.h"

ADAPTER_HANDLE DorvGetAdapterHandle(const _ADAPTER_NODE *node)
{
    return node ? node->AdapterHandle : nullptr;
}
u8 *DorvGetPermanentNetAddress(_ADAPTER_NODE *node)
{
    return node ? node->PermanentNetAddress : nullptr;
}
_DIAG_STATS *DorvGetDiagsStatsStruct(_ADAPTER_NODE *node)
{
    return node ? &node->DiagsStats : nullptr;
}
void *DorvGetHardwareStatsStruct(_ADAPTER_NODE *node)
{
    return node ? node->HardwareStats : nullptr;
}
DEVICE_LOCATION *DorvGetDeviceLocationStruct(_ADAPTER_NODE *node)
{
    return node ? &node->DeviceLocation : nullptr;
}
void *DorvGetDeviceInfoStruct(_ADAPTER_NODE *node)
{
    return node ? node->DeviceInfo : nullptr;
}
u32 DorvGetZelInitFlags(const _ADAPTER_NODE *node)
{
    return node ? node->ZelInitFlags : 0;
}
u32 DorvGetCurrentTestStatus(const _ADAPTER_NODE *node)
{
    return node ? node->CurrentTestStatus : 0;
}
_DORV_CORRUPTED_PACKET *DorvGetCorruptedPacketData(_ADAPTER_NODE *node)
{
    return node && node->CorruptedPacket.Stored == 1 ? &node->CorruptedPacket : nullptr;
}
LINK_STATE *DorvGetCachedLinkState(_ADAPTER_NODE *node)
{
    return node ? &node->CachedLinkState : nullptr;
}

const char *_DorvLookupStatusCodeString(STATUS_CODE status, u32 *length)
{
    const char *text = ZelGetStatusCodeDescription(status);
    if (!text)
        text = "";
    if (length)
        *length = static_cast<u32>(std::strlen(text));
    return text;
}

STATUS_CODE DorvGetStatusCodeString(STATUS_CODE status, char *buffer, u32 *length)
{
    if (!length)
        return ZEL_INVALID_PARAMETER;
    u32 text_length = 0;
    const char *text = _DorvLookupStatusCodeString(status, &text_length);
    const u32 size = *length;
    if (buffer && size > 0) {
        const u32 copied = text_length < size - 1 ? text_length : size - 1;
        std::memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    *length = text_length + 1;
    return size < text_length + 1 ? ZEL_NOT_ENOUGH_SPACE : ZEL_SUCCESS;
}
