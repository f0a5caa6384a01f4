// The module's DDP package operations over the shared code's package load:
// each takes the tools queue, translates the shared code's result to an
// access-layer status and ends with a debug line of its name and status.
#include "ozuk_i_ddp.h"

#include <string.h>

#include "ozuk.h"
#include "ozuk_common.h"
#include "ozuk_ddp_load.h"
#include "ozuk_ddp_pkg.h"
#include "ozuk_ddp_update.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kDdpDebug = 0x40;
constexpr STATUS_CODE kRefused = 1;
constexpr STATUS_CODE kNotLoaded = 0xC86A1020u;
constexpr STATUS_CODE kNoWork = 0x086A1021u;
constexpr STATUS_CODE kSecurity = 0xC86A1022u;
constexpr STATUS_CODE kNoInformation = 0xC86A1023u;
constexpr STATUS_CODE kBadPackage = 0xC86A1024u;
constexpr STATUS_CODE kCannotRead = 0xC86A1025u;
constexpr STATUS_CODE kNoGlobalLock = 0xC86A1026u;
constexpr STATUS_CODE kNoMemory = 0xC86A2013u;
constexpr u32 kMetadataSection = 0x80000000u;

u32 OzukIDdpGet32(const u8 *at)
{
    return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24;
}
u16 OzukIDdpGet16(const u8 *at)
{
    return (u16)(at[0] | at[1] << 8);
}

bool SecurityCode(u32 code)
{
    return code >= 24 && code <= 28;
}

// The access-layer status of a download's shared-code result. The
// firmware's security-manifest codes arrive as its return code of a refused
// download command, kept in the download status.
STATUS_CODE DownloadStatus(const hw_100g *hw, s32 result)
{
    if (result == OZUK_SUCCESS)
        return ZEL_SUCCESS;
    if (SecurityCode((u32)result) || (result == OZUK_ERR_AQ_ERROR && SecurityCode(hw->download_status)))
        return kSecurity;
    if (result == OZUK_ERR_AQ_NO_WORK)
        return kNoWork;
    if (result == OZUK_ERR_BUF_TOO_SHORT || result == OZUK_ERR_PARAM)
        return kRefused;
    return kNotLoaded;
}

STATUS_CODE OzukIDdpDownload(hw_100g *hw, const char *name, const u8 *package, u32 size)
{
    const s32 result = ozuk_copy_and_init_pkg(hw, package, size);
    ZelMaskedDebugPrint(kDdpDebug, "%s: %s\n", name, _ZelOzukGetStatusString(result));
    return DownloadStatus(hw, result);
}

// The type of a buffer's first section; 0 when it has none.
u32 OzukIDdpFirstSectionType(const u8 *buf)
{
    return OzukIDdpGet16(buf) ? OzukIDdpGet32(buf + 4) : 0;
}

// Replaces the image's buffers with the sections the device holds, under
// the global configuration lock taken for reading.
STATUS_CODE ReadBack(hw_100g *hw, const char *name, u8 *image, u32 size)
{
    const s32 verified = ozuk_verify_pkg(image, size);
    if (verified != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kDdpDebug, "%s: failed to verify pkg (err: %d)\n", name, verified);
        return kBadPackage;
    }
    u8 *seg = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_OZUK, image);
    if (!seg)
        return kBadPackage;
    u8 *table = ozuk_find_buf_table(seg);
    const u32 count = OzukIDdpGet32(table);
    u8 *bufs = table + 4;
    if (count && (OzukIDdpFirstSectionType(bufs) & kMetadataSection))
        return kBadPackage;
    const s32 locked = ozuk_acquire_global_cfg_lock(hw, OZUK_RES_READ);
    if (locked != OZUK_SUCCESS && locked != OZUK_ERR_AQ_NO_WORK)
        return kNoGlobalLock;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < count; i++) {
        u8 *buf = bufs + (size_t)OZUK_PKG_BUF_SIZE * i;
        const u32 type = OzukIDdpFirstSectionType(buf);
        if (type & kMetadataSection)
            break;
        // The length sent is the buffer's data end: one past the buffer is
        // refused rather than read.
        const u16 end = OzukIDdpGet16(buf + 2);
        const s32 sent = end <= OZUK_PKG_BUF_SIZE ? ozuk_aq_upload_section(hw, buf, end, nullptr) : OZUK_ERR_PARAM;
        ZelMaskedDebugPrint(kDdpDebug, "%s: Buffer %d, Section Type: %x %s\n", name, (int)i, type,
                            _ZelOzukGetStatusString(sent));
        if (sent != OZUK_SUCCESS) {
            status = kCannotRead;
            break;
        }
    }
    ozuk_release_global_cfg_lock(hw);
    return status;
}

// Runs an operation inside the tools-queue bracket and logs its result.
template <typename Operation> STATUS_CODE Bracketed(ADAPTER_HANDLE handle, Operation &&operation)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = HwOf(adapter);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = _ZelOzukAcquireToolsAq(adapter);
    if (status != ZEL_SUCCESS)
        return status;
    status = operation(hw);
    _ZelOzukReleaseToolsAq(adapter);
    return status;
}

void OzukIDdpFill(OZUK_DDP_PACKAGE_INFO *info, const u8 *version, const void *name)
{
    memcpy(info->Version, version, 4);
    memcpy(info->Name, name, sizeof(info->Name));
    memcpy(info->NameTail, info->Name + 28, sizeof(info->NameTail));
}

// Checks an image's header and segment table against its size, then fills
// the record from its metadata segment or, without one, its ozuk segment.
STATUS_CODE InfoFromImage(hw_100g *hw, u8 *image, u32 size, OZUK_DDP_PACKAGE_INFO *info)
{
    constexpr u64 kMetadataEnd = 84;
    if (size < 12)
        return kRefused;
    const u32 segments = OzukIDdpGet32(image + 4);
    if (!segments)
        return kBadPackage;
    if ((u64)size < 12 + 4 * ((u64)segments - 1))
        return kRefused;
    for (u32 i = 0; i < segments; i++) {
        const u64 offset = OzukIDdpGet32(image + 8 + 4 * (size_t)i);
        if (size < offset + OZUK_SEG_HEADER_SIZE || size < offset + OzukIDdpGet32(image + offset + 8))
            return kRefused;
        // The metadata fields are read from the image only when it holds them.
        if (OzukIDdpGet32(image + offset) == OZUK_SEG_TYPE_METADATA && size < offset + kMetadataEnd)
            return kRefused;
    }
    if (const u8 *meta = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_METADATA, image)) {
        OzukIDdpFill(info, meta + 44, meta + 52);
        return ZEL_SUCCESS;
    }
    if (const u8 *seg = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_OZUK, image)) {
        OzukIDdpFill(info, seg + 4, seg + 12);
        ZelMaskedDebugPrint(kDdpDebug, "Ozuk Pkg: %d.%d.%d.%d, %s\n", seg[4], seg[5], seg[6], seg[7],
                            info->Name);
        return ZEL_SUCCESS;
    }
    return kBadPackage;
}

void LogStatus(const char *name, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kDdpDebug, "%s: %s\n", name, ZelGetStatusCodeDescription(status));
}

} // namespace

STATUS_CODE _ZelOzukWriteDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size)
{
    const char *name = __func__;
    return Bracketed(handle, [&](hw_100g *hw) { return OzukIDdpDownload(hw, name, package, size); });
}

STATUS_CODE _ZelOzukReadDdpPackageSelected(ADAPTER_HANDLE handle, u32 *buffer, u32 size)
{
    const char *name = __func__;
    return Bracketed(handle, [&](hw_100g *hw) {
        const STATUS_CODE status = ReadBack(hw, name, reinterpret_cast<u8 *>(buffer), size);
        LogStatus(name, status);
        return status;
    });
}

STATUS_CODE _ZelOzukGetDdpPackageInfo(ADAPTER_HANDLE handle, void *information)
{
    const char *name = __func__;
    return Bracketed(handle, [&](hw_100g *hw) {
        STATUS_CODE status = kRefused;
        if (information) {
            status = kNoInformation;
            if (ozuk_get_pkg_info(hw) == OZUK_SUCCESS) {
                OzukIDdpFill(static_cast<OZUK_DDP_PACKAGE_INFO *>(information), hw->loaded_version, hw->loaded_name);
                status = ZEL_SUCCESS;
            }
        }
        LogStatus(name, status);
        return status;
    });
}

STATUS_CODE _ZelOzukGetDdpPackageInfoFromBuffer(ADAPTER_HANDLE handle, u8 *package, u32 size, void *information)
{
    const char *name = __func__;
    return Bracketed(handle, [&](hw_100g *hw) {
        STATUS_CODE status = kRefused;
        if (information) {
            auto *info = static_cast<OZUK_DDP_PACKAGE_INFO *>(information);
            memset(info, 0, sizeof(*info));
            status = package ? InfoFromImage(hw, package, size, info) : kRefused;
        }
        LogStatus(name, status);
        return status;
    });
}

STATUS_CODE _ZelOzukTestDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size)
{
    const char *name = __func__;
    return Bracketed(handle, [&](hw_100g *hw) {
        u8 *copy = package && size ? static_cast<u8 *>(ZelAllocateMemory(size)) : nullptr;
        if (!copy)
            return kNoMemory;
        memcpy(copy, package, size);
        STATUS_CODE status = OzukIDdpDownload(hw, name, package, size);
        if (status != ZEL_SUCCESS && status != kNoWork) {
            ZelMaskedDebugPrint(kDdpDebug, "%s: failed to write pkg - err: %x\n", name, status);
        } else if ((status = ReadBack(hw, name, copy, size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDdpDebug, "%s: failed to read pkg - err: %x\n", name, status);
        } else {
            for (u32 i = 0; i < size; i++) {
                if (copy[i] != package[i]) {
                    ZelMaskedDebugPrint(kDdpDebug, "%s: failed on %d byte\n", name, (int)i);
                    status = kCannotRead;
                    break;
                }
            }
        }
        ZelFreeMemory(copy);
        LogStatus(name, status);
        return status;
    });
}
