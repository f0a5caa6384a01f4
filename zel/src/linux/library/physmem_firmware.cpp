// The real road to the physical memory that holds the firmware's tables: the
// memory device mapped read-only, page by page as needed; and the seam that
// lets simulated memory stand in its place. Nothing is ever written there.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "os_platform.h"
#include "os_settings.h"
#include "zel_bios.h"

namespace zel::os {
namespace {

class RealFirmwareMemoryDevice final : public FirmwareMemory {
public:
    const void *Map(u64 physical, u64 length) override
    {
        if (length == 0 || physical + length < physical) {
            errno = EINVAL;
            return nullptr;
        }
        const u64 page = PageSize();
        const u64 start = physical & ~(page - 1);
        const u64 span = physical - start + length;
        const int descriptor = open(Settings().memory_device.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return nullptr;
        void *mapped = mmap(nullptr, span, PROT_READ, MAP_SHARED, descriptor, (off_t)start);
        const int saved = errno;
        close(descriptor); // the mapping stays valid without the descriptor
        if (mapped == MAP_FAILED) {
            errno = saved;
            return nullptr;
        }
        return (const u8 *)mapped + (physical - start);
    }
    void Unmap(const void *address, u64 length) override
    {
        if (!address)
            return;
        const u64 page = PageSize();
        const uintptr_t at = (uintptr_t)address;
        const uintptr_t start = at & ~(uintptr_t)(page - 1);
        munmap((void *)start, at - start + length);
    }

private:
    static u64 PageSize()
    {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? (u64)size : 4096;
    }
};

std::atomic<FirmwareMemory *> g_memory{nullptr};

} // namespace

FirmwareMemory &RealFirmwareMemory()
{
    static RealFirmwareMemoryDevice memory;
    return memory;
}

FirmwareMemory &CurrentFirmwareMemory()
{
    FirmwareMemory *memory = g_memory.load(std::memory_order_acquire);
    return memory ? *memory : RealFirmwareMemory();
}

void SetFirmwareMemory(FirmwareMemory *memory)
{
    g_memory.store(memory, std::memory_order_release);
}

} // namespace zel::os

// The access layer's view: mappings of firmware memory and the kernel's
// firmware files ("firmware/..." below the sysfs root).
namespace {

constexpr u64 kMaxFirmwareFile = 1u << 20;

bool ReadFirmwareFile(const std::string &name, std::string *bytes)
{
    std::unique_ptr<zel::os::SysfsFile> file = zel::os::CurrentSysfs().Open("firmware/" + name, false);
    if (!file)
        return false;
    bytes->clear();
    char chunk[4096];
    while (bytes->size() < kMaxFirmwareFile) {
        const long got = file->ReadAt(bytes->size(), chunk, sizeof(chunk));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes->append(chunk, (size_t)got);
    }
    return true;
}

} // namespace

const void *_ZelMapFirmwareMemory(u64 physical, u32 length)
{
    return zel::os::CurrentFirmwareMemory().Map(physical, length);
}

void _ZelUnmapFirmwareMemory(const void *address, u32 length)
{
    if (address)
        zel::os::CurrentFirmwareMemory().Unmap(address, length);
}

STATUS_CODE _ZelReadOsFirmwareFile(const char *name, u8 *buffer, u32 *size)
{
    if (!name || !size)
        return ZEL_INVALID_PARAMETER;
    std::string bytes;
    if (!ReadFirmwareFile(name, &bytes))
        return ZEL_NO_SUCH_FILE;
    const u32 room = *size;
    *size = (u32)bytes.size();
    if (!buffer || room < bytes.size())
        return ZEL_NOT_ENOUGH_SPACE;
    memcpy(buffer, bytes.data(), bytes.size());
    return ZEL_SUCCESS;
}

u8 _ZelOsShowsAcpiTables(void)
{
    std::vector<std::string> names;
    return zel::os::CurrentSysfs().List("firmware/acpi/tables", &names) ? 1 : 0;
}

const char *_ZelIbftOemId(void)
{
    return zel::os::Settings().ibft_oem_id.c_str();
}
