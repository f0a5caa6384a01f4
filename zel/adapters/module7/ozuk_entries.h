/* The module-table entry bodies modules 7 and 8 share: each module passes its
 * classification (PCI header to MAC type code) and its device-name table. */
#ifndef ZEL_MODULE7_OZUK_ENTRIES_H
#define ZEL_MODULE7_OZUK_ENTRIES_H

#include "module_table.h"
#include "zel_adapter.h"
#include "zel_branding.h"
#include "zel_pci.h"

namespace zel::ozuk {

using Classify = MAC_TYPE_CODE (*)(const PCI_DEVICE *header);

/* A zeroed block of the access layer's allocator, freed on scope exit. */
class ScratchBlock {
public:
    explicit ScratchBlock(u32 size);
    ~ScratchBlock();
    ScratchBlock(const ScratchBlock &) = delete;
    ScratchBlock &operator=(const ScratchBlock &) = delete;
    template <typename T> T *As() const { return static_cast<T *>(data_); }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void *data_;
};

/* The MAC type code of a device by the classification of its identity. */
MAC_TYPE_CODE ClassifyIdentity(Classify classify, u16 vendor, u16 device, u16 subsystem_vendor, u16 subsystem,
                               u8 revision);
u8 IsSupportedDevice(Classify classify, const DEVICE_LOCATION *location);
u8 IsSupportedFromVendorInfo(Classify classify, const VENDOR_INFORMATION *information);
STATUS_CODE MacTypeFromLocation(Classify classify, const DEVICE_LOCATION *location, u64 *mac_type);
STATUS_CODE BrandingFromVendorInfo(const DEVICE_NAME_ROW *table, u32 rows, const VENDOR_INFORMATION *information,
                                   char *buffer, u32 *length);

} // namespace zel::ozuk

#endif
