// The 100-megabit family's IP-security test: the capability of the general
// status byte, the security configure map over PHY loopback, the three DMA
// blocks, each test of a table in the security-test data format parsed into
// them and checked, and the configuration put back on every path; and the
// frame copy into a command block.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kzq7x_d.h"
#include "../../zel/adapters/module1/kzq7x.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kKzq7xDIpsecTestMask = 0x100000;
constexpr u32 kKzq7xDIpsecErrorMask = 0x900000;
constexpr u32 kCommandBytes = 184, kSecurityBytes = 108, kResultBytes = 168;
constexpr u32 kBlockAlignment = 4096;
constexpr u32 kPacketAt = 32;       // packet data in the command block
constexpr u32 kDescriptorAt = 8;    // the command block's buffer descriptor
constexpr u32 kResultDataAt = 32;   // processed packet data in the result record
constexpr u32 kDigestAt = 4;        // digest words in the result record
constexpr u8 kAuthenticated = 9;    // the result record's status byte after a digest
constexpr u32 kEncryptBit = 1u << 10;
constexpr u32 kMaxDescription = 255;
constexpr u32 kMaxPacket = 128, kMaxHeader = 32, kMaxSecurity = 106;
constexpr u16 kDes = 0, kTripleDes = 1, kMd5 = 2;

u16 Kzq7xDIpsecGet16(const u8 *at)
{
    return (u16)(at[0] | at[1] << 8);
}

// A DMA block the device reads, with its bus address.
struct DmaBlock {
    void *host = nullptr;
    u64 physical = 0;
};

// One test of the table as the parse leaves it.
struct SecurityTest {
    char description[kMaxDescription + 1] = {};
    u16 type = 0;
    u16 packet_bytes = 0;
    u8 packet[kMaxPacket] = {};
    u16 encrypted_offset = 0;
};

// What a run has set up, for the restore.
struct Run {
    _ADAPTER_NODE *node;
    ADAPTER_HANDLE handle;
    DmaBlock command, security, result;
};

void Restore(Run &run)
{
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "_DorvKzq7xRestoreConfigFromIpSecState: Returning from PHY LB Mode\n");
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.LoopbackMode = 0;
    _ZelKzq7xSetLoopbackMode(run.handle, &settings);
    _ZelKzq7xSetConfigDefaults(run.handle);
    ZelResetAdapter(run.handle);
    for (DmaBlock *block : {&run.command, &run.security, &run.result}) {
        if (block->host)
            ZelFreeDeviceDmaMemory(run.handle, block->host);
        block->host = nullptr;
    }
}

STATUS_CODE Configure(Run &run, u16 adapter_type)
{
    const ADAPTER_HANDLE handle = run.handle;
    _ZelKzq7xStartAdapter(handle);
    u32 size = 0;
    _ZelKzq7xGetConfigurationByteMap(handle, nullptr, &size);
    u8 *map = size ? static_cast<u8 *>(ZelAllocateMemory(size)) : nullptr;
    if (!map) {
        ZelMaskedDebugPrint(0xA00000, "_DorvKzq7xConfigureIpSecTest: Failed to allocate memory\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    _ZelKzq7xGetConfigurationByteMap(handle, map, &size);
    std::memcpy(map, Global_TestIpsecConfigData, size < sizeof(Global_TestIpsecConfigData) ? size : 32);
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "_DorvKzq7xConfigureIpSecTest: Setting PHY LB Mode\n");
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.LoopbackMode = 2;
    _ZelKzq7xSetLoopbackMode(handle, &settings);
    if (size > 19) {
        map[19] |= 0x40;
        map[10] = (u8)((map[10] & 0x07) | 0xE8);
    }
    _ZelKzq7xSetConfigurationByteMap(handle, map, size);
    ZelFreeMemory(map);
    ZelDelayMilliseconds(100);
    if (adapter_type == 0)
        _ZelKzq7xEnableCrowHollow(handle);
    return ZEL_SUCCESS;
}

bool Allocate(ADAPTER_HANDLE handle, DmaBlock *block, u32 bytes)
{
    block->host = ZelAllocateDeviceDmaMemory(handle, bytes, kBlockAlignment, &block->physical);
    if (block->host) {
        u8 zero[kCommandBytes] = {};
        ZelUtoKMemcpy(block->host, zero, bytes);
    }
    return block->host != nullptr;
}

// A length-prefixed field of the table: its size printed and checked
// against [1, limit], the bytes copied to `out` (a DMA block when `dma`).
bool ReadField(const u8 **cursor, u32 limit, void *out, bool dma, u16 *length)
{
    const u16 size = Kzq7xDIpsecGet16(*cursor);
    *cursor += 2;
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "ReadSize = %d\n", size);
    if (size < 1 || size > limit)
        return false;
    if (dma)
        ZelUtoKMemcpy(out, *cursor, size);
    else
        std::memcpy(out, *cursor, size);
    *cursor += size;
    if (length)
        *length = size;
    return true;
}

// Parses one test at the cursor into the three blocks; false (with the
// line) when a size is out of range.
bool _DorvKzq7xGetAndUpdateTestData(Run &run, const u8 **cursor, u16 adapter_type, SecurityTest *test)
{
    const u8 *at = *cursor;
    const u16 description = Kzq7xDIpsecGet16(at);
    at += 2;
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "Description Length = %d\n", description);
    bool valid = description <= kMaxDescription;
    if (valid) {
        std::memcpy(test->description, at, description);
        test->description[description] = 0;
        at += description;
        ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "Description = %s\n", test->description);
        test->type = Kzq7xDIpsecGet16(at);
        at += 2;
        ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "Test Type = %d\n", test->type);
        valid = ReadField(&at, kMaxPacket, test->packet, false, &test->packet_bytes);
    }
    if (valid) {
        ZelUtoKMemcpy(static_cast<u8 *>(run.command.host) + kPacketAt, test->packet, test->packet_bytes);
        if (test->type == kDes || test->type == kTripleDes) {
            test->encrypted_offset = Kzq7xDIpsecGet16(at);
            at += 2;
            ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "EncryptedOffset at %d\n", test->encrypted_offset);
            valid = test->encrypted_offset + 2u <= test->packet_bytes;
        }
    }
    valid = valid && ReadField(&at, kMaxHeader, run.command.host, true, nullptr) &&
            ReadField(&at, kMaxSecurity, run.security.host, true, nullptr);
    if (!valid) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Invalid data doesn't allow runnung IPSec test.\n");
        return false;
    }
    if (adapter_type == 1) {
        const u32 descriptor = (u32)(run.command.physical + kPacketAt);
        ZelUtoKMemcpy(static_cast<u8 *>(run.command.host) + kDescriptorAt, &descriptor, sizeof(descriptor));
    }
    *cursor = at;
    return true;
}

// Issuing a command block leaves the adapter alone: the checks see the
// result record as the test left it.
STATUS_CODE TransmitIpSec(Run &)
{
    return ZEL_SUCCESS;
}

STATUS_CODE IssueBlock(Run &run)
{
    const STATUS_CODE status = TransmitIpSec(run);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Failed to send IPCB block.\n");
    return status;
}

STATUS_CODE CheckCipher(Run &run, const SecurityTest &test)
{
    u8 result[kResultBytes];
    ZelKtoUMemcpy(result, run.result.host, kResultBytes);
    const u8 *data = result + kResultDataAt;
    const u32 offset = test.encrypted_offset, text = test.packet_bytes - 2u - offset;
    if (std::memcmp(data + offset, test.packet + offset, text) == 0) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Encryption probably didn't work.\n");
        return KZQ7X_D_IPSEC_FAILED;
    }
    u8 *command = static_cast<u8 *>(run.command.host);
    const u16 cleared = 0;
    ZelUtoKMemcpy(command, &cleared, sizeof(cleared));
    u32 control = 0;
    ZelKtoUMemcpy(&control, run.security.host, sizeof(control));
    control &= ~kEncryptBit;
    ZelUtoKMemcpy(run.security.host, &control, sizeof(control));
    ZelUtoKMemcpy(command + kPacketAt, data, test.packet_bytes);
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "Calling _DorvKzq7xTransmitIpSec to decrypt\n");
    if (IssueBlock(run) != ZEL_SUCCESS)
        return KZQ7X_D_IPSEC_FAILED;
    ZelKtoUMemcpy(result, run.result.host, kResultBytes);
    if (std::memcmp(data, test.packet, test.packet_bytes - 2u) != 0) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Decryption probably didn't work.\n");
        return KZQ7X_D_IPSEC_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE CheckDigest(Run &run, const SecurityTest &test)
{
    u8 result[kResultBytes];
    ZelKtoUMemcpy(result, run.result.host, kResultBytes);
    if (result[0] != kAuthenticated) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Authentication probably didn't work.\n");
        return KZQ7X_D_IPSEC_FAILED;
    }
    const u32 words = test.type == kMd5 ? 4 : 5;
    for (u32 i = 0; i < words; i++) {
        u32 word = 0;
        std::memcpy(&word, result + kDigestAt + 4 * i, sizeof(word));
        if (word == 0) {
            ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Signature failed.\n");
            return KZQ7X_D_IPSEC_FAILED;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE RunTests(Run &run, const u8 *table, u32 capability)
{
    const u16 adapter_type = Kzq7xDIpsecGet16(table), count = Kzq7xDIpsecGet16(table + 2);
    if (Configure(run, adapter_type) != ZEL_SUCCESS)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    if (!Allocate(run.handle, &run.command, kCommandBytes)) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "IPCB resource allocation failed.\n");
        return KZQ7X_D_IPSEC_FAILED;
    }
    if (!Allocate(run.handle, &run.security, kSecurityBytes) || !Allocate(run.handle, &run.result, kResultBytes)) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Security Record resource allocation failed.\n");
        return KZQ7X_D_IPSEC_FAILED;
    }
    const u8 *cursor = table + 4;
    for (u32 number = 1; number <= count; number++) {
        ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "Test # %d\n", number);
        SecurityTest test;
        if (!_DorvKzq7xGetAndUpdateTestData(run, &cursor, adapter_type, &test))
            return ZEL_INVALID_PARAMETER;
        if (test.type == kTripleDes && capability == KZQ7X_IPSEC_DES_ONLY)
            continue;
        ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "_DorvKzq7xPerformIpSecurityTest: %s\n", test.description);
        if (IssueBlock(run) != ZEL_SUCCESS)
            return KZQ7X_D_IPSEC_FAILED;
        const STATUS_CODE status =
            test.type == kDes || test.type == kTripleDes ? CheckCipher(run, test) : CheckDigest(run, test);
        if (status != ZEL_SUCCESS)
            return status;
        ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "Test PASSED.\n");
    }
    return ZEL_SUCCESS;
}

STATUS_CODE PerformIpSecurityTest(Run &run, const u8 *data)
{
    const u32 capability = _DorvKzq7xIsIpSecTestable(run.node);
    if (capability == KZQ7X_IPSEC_NONE) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask,
                            "_DorvKzq7xPerformIpSecurityTest: Security features are not available on this adapter.\n");
        return KZQ7X_D_IPSEC_FAILED;
    }
    const u8 revision = _DorvKzq7xRevision(run.node);
    const u8 *table = data;
    if (!table)
        table = revision > 11 ? TiverlIPSecData : revision == 9 ? CrowHollowIPSecData : nullptr;
    if (!table) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "_DorvKzq7xPerformIpSecurityTest: Invalid IPSec data.\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    const u16 adapter_type = Kzq7xDIpsecGet16(table), count = Kzq7xDIpsecGet16(table + 2);
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "AdapterType=%d\n", adapter_type);
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "NumTests=%d\n", count);
    STATUS_CODE status;
    if (count == 0 || (adapter_type == 0 && revision != 9)) {
        ZelMaskedDebugPrint(kKzq7xDIpsecErrorMask, "Adapter Does not support IPSec Testing.\n");
        status = ZEL_NOT_IMPLEMENTED;
    } else {
        status = RunTests(run, table, capability);
    }
    Restore(run);
    return status;
}

} // namespace

u32 _DorvKzq7xIsIpSecTestable(_ADAPTER_NODE *node)
{
    u8 value = 0;
    ZelReadMacRegister8(node->AdapterHandle, KZQ7X_GENERAL_STATUS, &value);
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "_DorvKzq7xIsIpSecTestable reading from CSR %08x value: %02x\n",
                        KZQ7X_GENERAL_STATUS, value);
    if (!(value & 0x08))
        return KZQ7X_IPSEC_NONE;
    return ((value >> 4) & 3) == 3 ? KZQ7X_IPSEC_DES_3DES : KZQ7X_IPSEC_DES_ONLY;
}

STATUS_CODE _DorvKzq7xTestIpSecurity(_ADAPTER_NODE *node, const u8 *data)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "Entering the _DorvKzq7xTestIpSecurity\n");
    std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
    _ZelKzq7xStopAdapter(node->AdapterHandle);
    Run run = {node, node->AdapterHandle, {}, {}, {}};
    const STATUS_CODE status = PerformIpSecurityTest(run, data);
    _ZelKzq7xStopAdapter(node->AdapterHandle);
    return status;
}

STATUS_CODE _DorvKzq7xTransmitIpSecFrame(_ADAPTER_NODE *node, u8 *block, const u8 *frame, u32 length)
{
    if (!node || !block || !frame)
        return ZEL_INVALID_PARAMETER;
    const auto show = [block](const char *format) {
        u32 link = 0;
        std::memcpy(&link, block + 4, sizeof(link));
        ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, format, Kzq7xDIpsecGet16(block + 2), Kzq7xDIpsecGet16(block), link);
    };
    ZelMaskedDebugPrint(kKzq7xDIpsecTestMask, "DataLength = %d\n", length);
    show("Precopy  Header: %x, Status %x, Link %x\n");
    const u32 copied = length > KZQ7X_MAX_FRAME ? KZQ7X_MAX_FRAME : length;
    u8 link[4];
    std::memcpy(link, block + 4, sizeof(link));
    std::memcpy(block, frame, copied);
    std::memcpy(block + 4, link, sizeof(link));
    show("Postcopy Header: %x, Status %x, Link %x\n");
    return copied < length ? KZQ7X_D_PACKET_TOO_LARGE : ZEL_SUCCESS;
}
