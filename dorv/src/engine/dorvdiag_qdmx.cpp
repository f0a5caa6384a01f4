// The chipset DMA engine (QDMX) test: the engine's PCI function found among
// every function of the bus, its register window mapped (128 bytes, then
// the whole window once the channel count is known), and one descriptor's
// copy of random bytes between two DMA buffers on each channel, compared
// afterwards. The buffers are the engine's own DMA memory: under an IOMMU a
// block has a bus address only for the device it was mapped for.
#include "dorv_qdmx.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "dorv_register_tests.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

constexpr u16 kMakerVendor = 0x1E5A;
constexpr u16 kDeviceIds[] = DORV_QDMX_DEVICE_IDS;
constexpr u32 kLocate = 0x100200, kFailure = 0x900000, kInformation = 0x100000;
constexpr u32 kHeaderWindow = 128, kChannelStride = 128;
constexpr u32 kChannelCountRegister = 0x00, kTransferCapability = 0x01, kInterruptControl = 0x03, kVersion = 0x08;
constexpr u32 kChannelControl = 0x00, kChannelStatus = 0x04, kDescriptorCount = 0x06, kChainLow = 0x0C,
              kChainHigh = 0x10, kChannelCommand = 0x14, kChannelError = 0x28;
constexpr u16 kChannelInUse = 0x100;
constexpr u8 kStart = 1, kAbort = 8, kReset = 0x20;
constexpr u8 kDescriptorCountVersion = 0x20;
constexpr u32 kPolls = 100000, kPollWaitUs = 5;
constexpr u32 kDescriptorBytes = 64;
constexpr STATUS_CODE kBad = 1, kUnavailable = 0xC86A2014u, kAllocationFailed = 0xC86A2013u,
                      kValidationFailed = 0x486B701Au, kIoFailure = 0xC86A8002u, kTimeout = 0xC86A0004u,
                      kNotSupported = 0xC86B8014u, kRegisterTestFailed = 0xC86B8001u;

_DORV_QDMX_DEVICE *Record(_ADAPTER_NODE *node)
{
    return node ? static_cast<_DORV_QDMX_DEVICE *>(node->AdapterHandle) : nullptr;
}

u8 *Window(_ADAPTER_NODE *node)
{
    _DORV_QDMX_DEVICE *record = Record(node);
    return record ? record->Registers : nullptr;
}

// A channel's register at its offset; null for a channel the device lacks.
u8 *ChannelRegister(_ADAPTER_NODE *node, u32 channel, u32 offset)
{
    _DORV_QDMX_DEVICE *record = Record(node);
    if (!record || !record->Registers || channel >= record->ChannelCount)
        return nullptr;
    return record->Registers + kChannelStride * (channel + 1) + offset;
}

u8 TransferCapability(_ADAPTER_NODE *node)
{
    u8 *window = Window(node);
    return window ? (u8)(ZelReadRegister8(window + kTransferCapability) & 0x1F) : 0;
}

// The process and DMA buffers of one channel transfer, given back on every path.
struct Buffers {
    explicit Buffers(u64 device) : device(device) {}
    void *Dma(u32 length, u32 alignment, u64 *physical)
    {
        return _ZelAllocateMemoryNonPagedPci(device, length, alignment, physical, __FILE__, __LINE__);
    }
    ~Buffers()
    {
        for (void *block : {source, destination, descriptor}) {
            if (block)
                _ZelFreeMemoryNonPagedPci(device, block);
        }
        ZelFreeMemory(random);
        ZelFreeMemory(read_back);
    }
    u64 device;
    u8 *random = nullptr, *read_back = nullptr;
    void *source = nullptr, *destination = nullptr, *descriptor = nullptr;
    u64 source_physical = 0, destination_physical = 0, descriptor_physical = 0;
};

} // namespace

u8 _DorvIsQdmxSupportedDevice(u16 device_id)
{
    for (u16 id : kDeviceIds) {
        if (id == device_id)
            return 1;
    }
    return 0;
}

u8 DorvIsQdmxDevice(_ADAPTER_NODE *node)
{
    if (!node)
        return 0;
    const PCI_DEVICE *header = reinterpret_cast<const PCI_DEVICE *>(node->DeviceInfo);
    return header->VendorId == kMakerVendor && ZEL_LOCATION_FUNCTION(node->DeviceLocation) == 0 &&
           _DorvIsQdmxSupportedDevice(header->DeviceId);
}

u8 DorvIsQdmxAdapter(_ADAPTER_NODE *node)
{
    if (!node || !node->AdapterHandle)
        return 0;
    const u32 mac = ZelGetMacType(node->AdapterHandle);
    return mac == 20 || mac == 40 || (mac >= 61 && mac <= 65534) || mac > 0x30000;
}

// A list that left out a function it could not read still holds the
// others: the engine is looked for among them.
_ADAPTER_NODE *DorvScanBusForJxDevice(_ADAPTER_NODE_LIST **list)
{
    if (!list)
        return nullptr;
    DorvGenerateAdapterList(DORV_CLASS_ALL, 0, list);
    for (_ADAPTER_NODE_LIST *element = *list; element; element = element->Next) {
        if (DorvIsQdmxDevice(&element->Node))
            return &element->Node;
    }
    return nullptr;
}

u8 DorvIsIvoryShoalDriverLoaded(void)
{
    return 1;
}

STATUS_CODE _DorvQdmxStoreMemoryAddress(_ADAPTER_NODE *node)
{
    _DORV_QDMX_DEVICE *record = Record(node);
    if (!record)
        return kBad;
    const u64 base = ZelGetMemoryResource(&node->ZelDevice, 0, ZEL_RESOURCE_MEMORY) & ~0xFull;
    if (base < 16)
        return ZEL_SUCCESS;
    void *mapped = nullptr;
    u32 length = kHeaderWindow;
    if (ZelMmapAddress(&mapped, base, &length) != ZEL_SUCCESS || !mapped)
        return ZEL_SUCCESS;
    const u8 channels = ZelReadRegister8(static_cast<u8 *>(mapped) + kChannelCountRegister);
    if (channels) {
        ZelUnmapAddress(mapped, base, length);
        mapped = nullptr;
        length = channels * kChannelStride + kHeaderWindow;
        if (ZelMmapAddress(&mapped, base, &length) != ZEL_SUCCESS || !mapped)
            return ZEL_SUCCESS;
    }
    record->Registers = static_cast<u8 *>(mapped);
    record->Physical = base;
    record->WindowLength = length;
    return ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxInitializeDevice(u8 full_control, _ADAPTER_NODE *node)
{
    if (!node)
        return kBad;
    auto *record = static_cast<_DORV_QDMX_DEVICE *>(ZelAllocateMemory(sizeof(_DORV_QDMX_DEVICE)));
    if (!record)
        return kBad;
    memset(record, 0, sizeof(*record));
    node->AdapterHandle = record;
    _ZelGetKernelDeviceReference(node->DeviceLocation, &record->DeviceReference);
    ZelMaskedDebugPrint(kLocate, "Locating Ivory Shoal (JX) memory address\n");
    _DorvQdmxStoreMemoryAddress(node);
    record->ChannelCount = record->Registers ? ZelReadRegister8(record->Registers + kChannelCountRegister) : 0;
    ZelMaskedDebugPrint(kLocate, "Located %d DMA channels on the JX device\n", (int)record->ChannelCount);
    if (full_control == 1) {
        ZelMaskedDebugPrint(kLocate, "Taking full control of the device\n");
        ZelMaskedDebugPrint(kLocate, "Disable JX interrupts.\n");
        if (record->Registers)
            ZelWriteRegister8(record->Registers + kInterruptControl, 0);
    }
    record->FullControl = full_control;
    return ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxReleaseDevice(_ADAPTER_NODE *node)
{
    _DORV_QDMX_DEVICE *record = Record(node);
    if (!record)
        return kBad;
    if (record->Registers)
        ZelUnmapAddress(record->Registers, record->Physical, record->WindowLength);
    record->FullControl = 0;
    ZelFreeMemory(record);
    node->AdapterHandle = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxGetQdmxVersion(_ADAPTER_NODE *node, u8 *major, u8 *minor)
{
    if (!node || !major || !minor)
        return kBad;
    u8 *window = Window(node);
    const u8 version = window ? ZelReadRegister8(window + kVersion) : 0;
    *major = (u8)(version >> 4);
    *minor = (u8)(version & 0xF);
    return ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxGetQdmxChannelCount(_ADAPTER_NODE *node, u32 *count)
{
    _DORV_QDMX_DEVICE *record = Record(node);
    if (!record || !count)
        return kBad;
    *count = record->ChannelCount;
    return ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxGetMaxTransferSize(_ADAPTER_NODE *node, s32 *size)
{
    if (!node || !size)
        return kBad;
    const u8 capability = TransferCapability(node);
    *size = capability ? (s32)(1u << capability) : -1;
    return ZEL_SUCCESS;
}

u32 DorvQdmxReadRegister(_ADAPTER_NODE *node, u32 address)
{
    u8 *window = Window(node);
    if (!window)
        return 0;
    u8 *at = window + (address & 0xFFFFFF);
    switch (address >> 24) {
    case 8:
        return ZelReadRegister8(at);
    case 16:
        return ZelReadRegister16(at);
    case 32:
        return ZelReadRegister32(at);
    default:
        return 0;
    }
}

void DorvQdmxWriteRegister(_ADAPTER_NODE *node, u32 address, u32 value)
{
    u8 *window = Window(node);
    if (!window)
        return;
    u8 *at = window + (address & 0xFFFFFF);
    switch (address >> 24) {
    case 8:
        ZelWriteRegister8(at, (u8)value);
        break;
    case 16:
        ZelWriteRegister16(at, (u16)value);
        break;
    case 32:
        ZelWriteRegister32(at, value);
        break;
    default:
        break;
    }
}

STATUS_CODE DorvQdmxClaimDmaChannel(_ADAPTER_NODE *node, u32 channel)
{
    u8 *control = ChannelRegister(node, channel, kChannelControl);
    if (!control)
        return kBad;
    return (ZelReadRegister16(control) & kChannelInUse) ? kUnavailable : ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxReleaseDmaChannel(_ADAPTER_NODE *node, u32 channel)
{
    u8 *control = ChannelRegister(node, channel, kChannelControl);
    if (!control)
        return kBad;
    ZelWriteRegister16(control, (u16)(ZelReadRegister16(control) & ~kChannelInUse));
    return ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxResetDmaChannel(_ADAPTER_NODE *node, u32 channel)
{
    u8 *command = ChannelRegister(node, channel, kChannelCommand);
    if (!command)
        return kBad;
    ZelWriteRegister8(command, kReset);
    return ZEL_SUCCESS;
}

STATUS_CODE DorvQdmxPollChannelStatus(_ADAPTER_NODE *node, u32 channel, u32 *state)
{
    u8 *status = ChannelRegister(node, channel, kChannelStatus);
    if (!status)
        return kBad;
    for (u32 poll = 0; poll < kPolls; poll++) {
        ZelDelayMicroseconds(kPollWaitUs);
        const u32 transfer = ZelReadRegister32(status) & 0x7;
        if (transfer == 0)
            continue;
        if (transfer == 1)
            return ZEL_SUCCESS;
        if (state)
            *state = transfer;
        ZelMaskedDebugPrint(kFailure, "The JX transfer operation did not complete successfully. CHANSTS = %d\n",
                            (int)transfer);
        ZelMaskedDebugPrint(kFailure, "ChanError = %d\n",
                            (int)ZelReadRegister32(ChannelRegister(node, channel, kChannelError)));
        return kIoFailure;
    }
    return kTimeout;
}

STATUS_CODE DorvQdmxTestChannelDma(_ADAPTER_NODE *node, u32 length, u32 channel)
{
    if (!ChannelRegister(node, channel, kChannelControl))
        return kBad;
    u8 *window = Window(node);
    const u8 version = ZelReadRegister8(window + kVersion);
    const u8 capability = TransferCapability(node);
    const u64 largest = capability ? 1ull << capability : ~0ull;
    if (length < DORV_QDMX_TEST_LENGTH || length > largest)
        return kBad;

    Buffers buffers(Record(node)->DeviceReference);
    buffers.random = static_cast<u8 *>(ZelAllocateMemory(length));
    buffers.read_back = static_cast<u8 *>(ZelAllocateMemory(length));
    if (!buffers.random || !buffers.read_back)
        return kAllocationFailed;
    _DorvSeedRandomNumberGenerator();
    for (u32 i = 0; i < length; i++)
        buffers.random[i] = (u8)rand();
    buffers.source = buffers.Dma(length, 0, &buffers.source_physical);
    if (!buffers.source)
        return kAllocationFailed;
    ZelUtoKMemcpy(buffers.source, buffers.random, length);
    buffers.destination = buffers.Dma(length, 0, &buffers.destination_physical);
    buffers.descriptor = buffers.Dma(kDescriptorBytes, kDescriptorBytes, &buffers.descriptor_physical);
    if (!buffers.destination || !buffers.descriptor)
        return kAllocationFailed;
    // Size, control 0, source and destination; no next descriptor.
    u8 descriptor[kDescriptorBytes] = {};
    memcpy(descriptor, &length, 4);
    memcpy(descriptor + 8, &buffers.source_physical, 8);
    memcpy(descriptor + 16, &buffers.destination_physical, 8);
    ZelUtoKMemcpy(buffers.descriptor, descriptor, sizeof(descriptor));

    ZelWriteRegister32(ChannelRegister(node, channel, kChainLow), (u32)buffers.descriptor_physical);
    ZelWriteRegister32(ChannelRegister(node, channel, kChainHigh), (u32)(buffers.descriptor_physical >> 32));
    if (version < kDescriptorCountVersion)
        ZelWriteRegister8(ChannelRegister(node, channel, kChannelCommand), kStart);
    else
        ZelWriteRegister16(ChannelRegister(node, channel, kDescriptorCount), 1);

    const STATUS_CODE polled = DorvQdmxPollChannelStatus(node, channel, nullptr);
    if (polled != ZEL_SUCCESS)
        return polled;
    ZelWriteRegister8(ChannelRegister(node, channel, kChannelCommand), kAbort);
    ZelKtoUMemcpy(buffers.read_back, buffers.destination, length);
    if (memcmp(buffers.read_back, buffers.random, length) != 0) {
        ZelMaskedDebugPrint(kFailure, "Memory comparison failed between source and dest buffers\n");
        return kValidationFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE DorvPreconfiguredChipsetDmaTest(_ADAPTER_NODE *adapter, _ADAPTER_NODE *device)
{
    if (adapter && !DorvIsQdmxAdapter(adapter)) {
        ZelMaskedDebugPrint(kFailure, "JX Test run in context of network adapter and this adapter does not support JX\n");
        return kNotSupported;
    }
    _ADAPTER_NODE_LIST *list = nullptr;
    const bool found_here = device == nullptr;
    if (found_here) {
        device = DorvScanBusForJxDevice(&list);
        if (!device) {
            ZelMaskedDebugPrint(kFailure, "The JX device was not located\n");
            DorvFreeAdapterList(&list);
            return kNotSupported;
        }
    }
    STATUS_CODE status = DorvQdmxInitializeDevice(1, device);
    u8 major = 0, minor = 0;
    u32 channels = 0;
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFailure, "JX failed init\n");
    } else {
        DorvQdmxGetQdmxChannelCount(device, &channels);
        DorvQdmxGetQdmxVersion(device, &major, &minor);
        if (channels == 0) {
            ZelMaskedDebugPrint(kFailure,
                                "The JX device reports no channels. The registerset is probably bad.\n");
            status = kRegisterTestFailed;
        } else if (major == 0) {
            ZelMaskedDebugPrint(kFailure,
                                "The device reports major version 0. The registerset is probably bad.\n");
            status = kRegisterTestFailed;
        }
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInformation, "JX Device has %d channels. JX ver: %d.%d\n", (int)channels, major, minor);
        s32 largest = -1;
        DorvQdmxGetMaxTransferSize(device, &largest);
        ZelMaskedDebugPrint(kInformation, "Max Transfer Size = %d bytes\n", largest);
        const u8 capability = TransferCapability(device);
        const u32 length = capability == 0 || capability > 11 ? DORV_QDMX_TEST_LENGTH : (u32)largest;
        for (u32 channel = 0; channel < channels; channel++) {
            status = DorvQdmxTestChannelDma(device, length, channel);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kFailure, "Channel %d failed DMA test\n", (int)channel);
                break;
            }
        }
    }
    if (found_here) {
        DorvQdmxReleaseDevice(device);
        DorvFreeAdapterList(&list);
    }
    return status;
}
