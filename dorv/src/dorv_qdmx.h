/* The chipset DMA engine (QDMX) test: finding the engine's PCI function,
 * mapping its registers, and on each DMA channel copying a block of random
 * bytes between two DMA buffers through one descriptor, then comparing. The
 * device record hangs on the engine's adapter-list node in the place of an
 * opened adapter's handle. */
#ifndef DORV_QDMX_H
#define DORV_QDMX_H

#include "dorv.h"

/* The maker's chipset DMA engines. */
#define DORV_QDMX_DEVICE_IDS {0x3C20u, 0x3C21u, 0x3C22u, 0x3C23u, 0x3C24u}
#define DORV_QDMX_TEST_LENGTH 4096u

typedef struct _DORV_QDMX_DEVICE {
    u8 *Registers;      /* the mapped register window */
    u64 Physical;       /* its physical base */
    u32 WindowLength;   /* the bytes mapped */
    u32 ChannelCount;
    u8 FullControl;
    u64 DeviceReference; /* the kernel's device, whose DMA memory the engine reaches */
} _DORV_QDMX_DEVICE;

/* Encoded register addresses of the generic register operations. */
#define DORV_QDMX_REGISTER(width, offset) ((((u32)(width)) << 24) | ((u32)(offset) & 0xFFFFFFu))

u8 DorvIsQdmxDevice(_ADAPTER_NODE *node);
u8 _DorvIsQdmxSupportedDevice(u16 device_id);
u8 DorvIsQdmxAdapter(_ADAPTER_NODE *node);
_ADAPTER_NODE *DorvScanBusForJxDevice(_ADAPTER_NODE_LIST **list);
u8 DorvIsIvoryShoalDriverLoaded(void);
STATUS_CODE DorvQdmxInitializeDevice(u8 full_control, _ADAPTER_NODE *node);
STATUS_CODE _DorvQdmxStoreMemoryAddress(_ADAPTER_NODE *node);
STATUS_CODE DorvQdmxReleaseDevice(_ADAPTER_NODE *node);
STATUS_CODE DorvQdmxGetQdmxVersion(_ADAPTER_NODE *node, u8 *major, u8 *minor);
STATUS_CODE DorvQdmxGetQdmxChannelCount(_ADAPTER_NODE *node, u32 *count);
STATUS_CODE DorvQdmxGetMaxTransferSize(_ADAPTER_NODE *node, s32 *size);
u32 DorvQdmxReadRegister(_ADAPTER_NODE *node, u32 address);
void DorvQdmxWriteRegister(_ADAPTER_NODE *node, u32 address, u32 value);
STATUS_CODE DorvQdmxClaimDmaChannel(_ADAPTER_NODE *node, u32 channel);
STATUS_CODE DorvQdmxReleaseDmaChannel(_ADAPTER_NODE *node, u32 channel);
STATUS_CODE DorvQdmxResetDmaChannel(_ADAPTER_NODE *node, u32 channel);
STATUS_CODE DorvQdmxTestChannelDma(_ADAPTER_NODE *node, u32 length, u32 channel);
STATUS_CODE DorvQdmxPollChannelStatus(_ADAPTER_NODE *node, u32 channel, u32 *state);
STATUS_CODE DorvPreconfiguredChipsetDmaTest(_ADAPTER_NODE *adapter, _ADAPTER_NODE *device);

#endif
