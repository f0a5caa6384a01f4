// SCPU firmware upload: the raw loads (10-bit and 12-bit bursts, the MDIO
// burst, word by word), the upload with its resets, readiness wait and CRC
// checks, the parallel upload, the SBus master's swap image, image files and
// their swap files, and the image checksum.
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "sdal_scpu_util.h"

using namespace sdal_scpu;

namespace {

uint Word(const int *words, int count, int i) { return i < count ? (uint)words[i] : 0; }

void Burst10(Sdal_t *sdal, uint addr, unsigned char reg, int count, const int *words)
{
    SDAL_LOG(sdal, SDAL_DEBUG7, "sbus=0x%02x, reg=0x%x, rom_size=%u\n", addr & 0xFF, reg, (uint)count);
    for (int j = 0; j < count; j += 3) {
        const int n = count - j < 3 ? count - j : 3;
        uint value = (uint)n << 30;
        for (int k = 0; k < n; k++)
            value |= ((uint)words[j + k] & 0x3FF) << (10 * k);
        kelvra_sbus_wr(sdal, addr, reg, value);
    }
}

// Groups of eight 12-bit words in three writes; words past the count are 0.
void Burst12(Sdal_t *sdal, uint addr, unsigned char reg, int count, const int *words)
{
    SDAL_LOG(sdal, SDAL_DEBUG7, "sbus=0x%02x, reg=0x%x, rom_size=%u\n", addr & 0xFF, reg, (uint)count);
    for (int g = 0; g < count; g += 8) {
        uint w[8];
        for (int k = 0; k < 8; k++)
            w[k] = Word(words, count, g + k) & 0xFFF;
        kelvra_sbus_wr(sdal, addr, reg, w[0] | w[1] << 12 | w[2] << 24);
        kelvra_sbus_wr(sdal, addr, reg, ((w[2] >> 8) & 0xF) | w[3] << 4 | w[4] << 16 | w[5] << 28);
        kelvra_sbus_wr(sdal, addr, reg, ((w[5] >> 4) & 0xFF) | w[6] << 8 | w[7] << 20);
    }
}

void MdioBurst(Sdal_t *sdal, uint addr, int count, const int *words)
{
    const uint port = (addr >> 12) & 0xF;
    uint enable;
    if ((addr & 0xFF) == 0xFD) {
        kelvra_mdio_wr(sdal, port, 8, 0x800B, 0x14FD);
        enable = 0x800A;
    } else {
        kelvra_mdio_wr(sdal, port, 8, 0x800D, (addr & 0xFF) | 0xA00);
        enable = 0x800C;
    }
    kelvra_mdio_wr(sdal, port, 8, enable, 1);
    kelvra_mdio(sdal, 0, port, 8, 0x8003);
    for (int j = 0; j < count; j += 3) {
        const int n = count - j < 3 ? count - j : 3;
        uint bits = 0;
        for (int k = 0; k < n; k++)
            bits |= ((uint)words[j + k] & 0x3FF) << (10 * k);
        kelvra_mdio(sdal, 1, port, 8, bits & 0xFFFF);
        kelvra_mdio(sdal, 1, port, 8, (bits | (n == 3 ? 0xC0000000u : (uint)n << 30)) >> 16);
    }
    kelvra_mdio_wr(sdal, port, 8, enable, 0);
}

bool IsSerdesBroadcast(uint addr)
{
    const uint sbus = addr & 0xFF;
    return sbus == 0xFF || sbus == 0xEE || sbus == 0xED;
}

// Calls fn(device, ignored) for every device the address selects for firmware.
template <typename Fn> void ForEachFirmwareDevice(Sdal_t *sdal, uint addr, Fn fn)
{
    if (!sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 0)) {
        fn(addr & 0xFFFF, false);
        return;
    }
    Kelvra_addr_t record, start, stop, device;
    kelvra_addr_init(&record);
    kelvra_addr_to_struct(addr, &record);
    for (int more = sdal_broadcast_first(sdal, &record, &start, &stop, &device, 1); more;
         more = sdal_broadcast_next(sdal, &device, &start, &stop, 1)) {
        int ignore = 0;
        const int selected = sdal_addr_selects_fw_device(sdal, &device, addr, &ignore);
        if (selected || ignore)
            fn(kelvra_make_addr3(device.chip, device.ring, device.sbus), ignore != 0);
    }
}

void WaitReadyForInterrupt(Sdal_t *sdal, uint addr)
{
    if (!IsSerdesType(sdal_get_ip_type(sdal, addr)))
        return;
    int pauses = 0;
    for (int reads = 0; reads < 50; reads++) {
        if (kelvra_serdes_mem_rd(sdal, addr, KELVRA_LSB_DIRECT, 0x27) & 0x20)
            break;
        ms_sleep(1);
        pauses++;
    }
    SDAL_LOG(sdal, SDAL_DEBUG1, "SBus %s wait %d ms for interrupts to be enabled.\n", sdal_addr_to_str(addr), pauses);
}

// The SDI part of an SBus master image, checked after its load.
void CheckSdi(Sdal_t *sdal, uint addr, int count)
{
    const uint start = kelvra_scpu_int(sdal, addr, 0x1C, 0) & 0xFFFF;
    RunningFlag(sdal, addr) = 1;
    if (start >= (uint)count)
        return;
    const uint value = kelvra_scpu_int(sdal, addr, 0x1A, 0);
    if (value != 0)
        SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s, SDI CRC passed.\n", sdal_addr_to_str(addr));
    else
        SDAL_FAIL(sdal, "SBus %s, SDI CRC failed. CRC interrupt returned 0x%04x\n", sdal_addr_to_str(addr), value);
}

// The swap image of one SBus master; 1 when its CRC passed.
int SwapToMaster(Sdal_t *sdal, uint master, int count, const int *words)
{
    kelvra_firmware_get_rev(sdal, master);
    if (!RunningFlag(sdal, master)) {
        SDAL_LOG(sdal, SDAL_WARNING, "Swap image can not be uploaded because the SCPU at address %s is not running.\n",
                 sdal_addr_to_str(master));
        return -1;
    }
    SDAL_LOG(sdal, SDAL_DEBUG1, "SBus %s, Uploading %d bytes of SerDes swap machine code.\n", sdal_addr_to_str(master),
             count);
    kelvra_sbus_rmw(sdal, master, 7, 0, 2);
    int crc_code;
    uint mask;
    if (sdal_get_ip_rev(sdal, kelvra_make_sbus_controller_addr(master)) < 0xBE) {
        SDAL_LOG(sdal, SDAL_DEBUG1, "SBus %s, Loading Swap Image to test chip SBM, base_addr=0x%x \n",
                 sdal_addr_to_str(master), 0x400u);
        kelvra_sbus_wr(sdal, master, 5, 1);
        kelvra_sbus_rmw(sdal, master, 1, 0xC00, 0xC00);
        for (int i = 0; i < count; i++)
            kelvra_sbus_wr(sdal, master, 4, ((uint)words[i] & 0xFFFF) << 16 | 0x8000 | (0x400 + (uint)i));
        crc_code = 0x04;
        mask = 0xC00;
    } else {
        const uint base = kelvra_scpu_int(sdal, master, 0x1C, 0) & 0xFFFF;
        SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s, Loading Swap Image to production SBM, base_addr=0x%x \n",
                 sdal_addr_to_str(master), base);
        kelvra_sbus_wr(sdal, master, 5, 1);
        kelvra_sbus_rmw(sdal, master, 1, 0x200, 0x200);
        kelvra_sbus_wr(sdal, master, 3, base);
        kelvra_sbus_wr(sdal, master, 3, base | 0x80000000);
        Burst10(sdal, master, 0x14, count, words);
        kelvra_sbus_wr(sdal, master, 3, 0);
        crc_code = 0x1A;
        mask = 0x200;
    }
    kelvra_sbus_rmw(sdal, master, 1, 0, mask);
    kelvra_sbus_wr(sdal, master, 5, 0);
    const uint answer = kelvra_scpu_int(sdal, master, crc_code, 0);
    if (answer == 1) {
        SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s, Swap CRC passed\n", sdal_addr_to_str(master));
        return 1;
    }
    SDAL_FAIL(sdal, "SBus %s, Swap CRC failed, interrupt returned %04x\n", sdal_addr_to_str(master), answer);
    return 0;
}

// The swap image that goes with an image file, when there is one.
void UploadSwapFor(Sdal_t *sdal, uint addr, const char *name)
{
    char *swap = kelvra_find_swap_file(sdal, name);
    if (!swap)
        return;
    int count = 0;
    int *words = nullptr;
    if (kelvra_load_rom_from_file(sdal, swap, &count, &words) == 0) {
        SDAL_LOG(sdal, SDAL_DEBUG5, "Uploading swap image: %s\n", swap);
        if (kelvra_scpu_upload_swap_image(sdal, addr, count, words) == 0)
            SDAL_FAIL(sdal, "CRC of swap image failed (%s)\n.", swap);
    }
    free(words);
    free(swap);
}

bool HasSuffix(const char *name, const char *suffix)
{
    const size_t n = strlen(name), m = strlen(suffix);
    return n >= m && strcmp(name + n - m, suffix) == 0;
}

} // namespace

// Notes the image file each firmware device of the address was loaded from.
void sdal_scpu::RecordName(Sdal_t *sdal, uint addr, const char *name)
{
    ForEachFirmwareDevice(sdal, addr, [&](uint device, bool ignored) {
        Kelvra_addr_t a;
        kelvra_addr_to_struct(device, &a);
        if (ignored || a.chip > 1 || a.ring > 1)
            return;
        char *&slot = sdal->addr_buffers[a.chip][a.ring][a.sbus];
        free(slot);
        slot = sdal_strdup(sdal, name);
        SDAL_LOG(sdal, SDAL_DEBUG4, "Uploaded firmware to %s from file: %s.\n", sdal_addr_to_str(device), name);
    });
}

extern "C" {

int scpu_upload_image(Sdal_t *sdal, uint addr, int count, const int *words)
{
    const int before = sdal->return_code;
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F))
        return -1;
    const bool mdio = sdal_is_mdio_communication_method(sdal) != 0;
    const uint process = ChipProcess(sdal, addr);
    const uint type = IsSerdesBroadcast(addr) || (addr & 0xFF) == 0xFD ? 0 : sdal_get_ip_type(sdal, addr);
    if (IsSerdesBroadcast(addr) || IsSerdesType(type)) {
        kelvra_sbus_wr(sdal, addr, 7, 0x11);
        kelvra_sbus_wr(sdal, addr, 7, 0x10);
        kelvra_sbus_wr(sdal, addr, 8, 0x30);
        kelvra_sbus_wr(sdal, addr, 0, 0xC0000000);
        if (mdio) {
            MdioBurst(sdal, addr, count, words);
        } else if (process == PROCESS_E) {
            Burst12(sdal, addr, 0x0A, count, words);
        } else if (process == PROCESS_F && sdal_get_lsb_rev(sdal, addr) <= 2) {
            for (int i = 0; i < count; i++)
                kelvra_sbus_wr(sdal, addr, 0, ((uint)words[i] & 0xFFF) << 16 | 0xC0000000 | (uint)i);
        } else {
            Burst10(sdal, addr, 0x0A, count, words);
        }
        kelvra_sbus_wr(sdal, addr, 0, 0);
        kelvra_sbus_wr(sdal, addr, 0x0B, 0xC0000);
        kelvra_sbus_wr(sdal, addr, 0x0C, 0xC0000000);
        kelvra_sbus_wr(sdal, addr, 7, 2);
        kelvra_sbus_wr(sdal, addr, 8, 0);
    } else if ((addr & 0xFF) == 0xFD || type == 3) {
        kelvra_sbus_wr(sdal, addr, 1, 0xC0);
        kelvra_sbus_wr(sdal, addr, 1, 0x40);
        kelvra_sbus_wr(sdal, addr, 1, 0x240);
        if (mdio) {
            MdioBurst(sdal, addr, count, words);
        } else if (sdal_get_ip_rev(sdal, kelvra_make_sbus_controller_addr(addr)) >= 0xBE) {
            kelvra_sbus_wr(sdal, addr, 3, 0);
            kelvra_sbus_wr(sdal, addr, 3, 0x80000000);
            if (process == PROCESS_E)
                Burst12(sdal, addr, 0x14, count, words);
            else
                Burst10(sdal, addr, 0x14, count, words);
        } else {
            for (int i = 0; i < count; i++)
                kelvra_sbus_wr(sdal, addr, 3, ((uint)words[i] & 0xFFF) << 16 | 0x80000000 | (uint)i);
        }
        if (!mdio) {
            for (int k = 0; k < 4; k++)
                kelvra_sbus_wr(sdal, addr, 3, 0x80000000 | (uint)(count + k));
        }
        kelvra_sbus_wr(sdal, addr, 1, 0x40);
        kelvra_sbus_wr(sdal, addr, 0x16, 0xC0000);
        kelvra_sbus_wr(sdal, addr, 1, 0x140);
    } else {
        ReportType(sdal, addr, type, __func__, __LINE__);
    }
    return sdal->return_code == before ? 0 : -1;
}

int kelvra_scpu_upload(Sdal_t *sdal, uint addr, int bist, int count, const int *words)
{
    const int before = sdal->return_code;
    // A refused address has been reported: it answers -1 like any other
    // failure, so that the file upload loads no swap image and records no
    // image name for it.
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 8, 3u, 1u, 255u, 0xFDu, 21u, 0xEEu, 22u, 0xEDu) ||
        !sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_E, PROCESS_F, PROCESS_B))
        return -1;
    if (count <= 0 || !words) {
        SDAL_LOG(sdal, SDAL_DEBUG1, "0 byte image specified. Skipping upload to %s.\n", sdal_addr_to_str(addr));
        return 0;
    }
    ForEachFirmwareDevice(sdal, addr, [&](uint device, bool ignored) {
        if (ignored) {
            SDAL_LOG(sdal, SDAL_DEBUG2,
                     "Skipping reset of SBus address %s because an upload was requested to %s and the ignore broadcast "
                     "bit on this SerDes was set.\n",
                     sdal_addr_to_str(device), sdal_addr_to_str(addr));
            return;
        }
        kelvra_sbus_reset(sdal, device, 0);
        RunningFlag(sdal, device) = 0;
        if (bist)
            kelvra_scpu_ram_bist(sdal, device);
    });
    SDAL_LOG(sdal, SDAL_DEBUG1, "Uploading %d bytes of SCPU machine code to SBus address %s.\n", count,
             sdal_addr_to_str(addr));
    scpu_upload_image(sdal, addr, count, words);
    ForEachFirmwareDevice(sdal, addr, [&](uint device, bool ignored) {
        if (ignored) {
            SDAL_LOG(sdal, SDAL_DEBUG2,
                     "Skipping CRC check of SBus address %s because an upload was requested to %s and the ignore "
                     "broadcast bit on this SerDes was set.\n",
                     sdal_addr_to_str(device), sdal_addr_to_str(addr));
            return;
        }
        WaitReadyForInterrupt(sdal, device);
        RunningFlag(sdal, device) = 1;
        if (kelvra_scpu_crc(sdal, device))
            sdal_set_ip_type(sdal, device);
        if (!(sdal->capabilities & 0x10) && sdal_get_ip_type(sdal, device) == 3)
            CheckSdi(sdal, device, count);
    });
    return sdal->return_code == before ? 0 : -1;
}

int kelvra_parallel_scpu_upload(Sdal_t *sdal, Kelvra_addr_t *list, int bist, int count, const int *words)
{
    const int before = sdal->return_code;
    if (count <= 0 || !words) {
        SDAL_LOG(sdal, SDAL_DEBUG1, "0 byte image specified. Skipping upload.\n");
        return 0;
    }
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint addr = kelvra_struct_to_addr(r);
        if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 4, 3u, 1u, 21u, 22u) ||
            !sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_F, PROCESS_B, PROCESS_E))
            return -1;
    }
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint addr = kelvra_struct_to_addr(r);
        kelvra_sbus_reset(sdal, addr, 0);
        RunningFlag(sdal, addr) = 0;
        if (bist)
            kelvra_scpu_ram_bist(sdal, addr);
    }
    kelvra_group_clear(sdal, list);
    kelvra_group_setup(sdal, list);
    Kelvra_addr_t *last = nullptr;
    for (Kelvra_addr_t *r = list; r; r = kelvra_group_get_next(r)) {
        const uint group = kelvra_group_get_addr(r);
        SDAL_LOG(sdal, SDAL_DEBUG1, "Uploading %d bytes of SCPU machine code to SBus address %s.\n", count,
                 sdal_addr_to_str(group));
        scpu_upload_image(sdal, group, count, words);
    }
    for (Kelvra_addr_t *r = list; r; r = r->next)
        last = r;
    if (last)
        WaitReadyForInterrupt(sdal, kelvra_struct_to_addr(last));
    kelvra_parallel_serdes_crc(sdal, list);
    return sdal->return_code == before ? 0 : -1;
}

int kelvra_scpu_upload_swap_image(Sdal_t *sdal, uint addr, int count, const int *words)
{
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 4, 1u, 0xFFu, 21u, 22u) ||
        !sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F))
        return 0;
    int result = 0;
    ForEachDevice(sdal, kelvra_make_sbus_master_addr(addr), [&](uint master) {
        const int served = SwapToMaster(sdal, master, count, words);
        if (served >= 0)
            result = served;
        return true;
    });
    return result;
}

int kelvra_load_rom_from_file(Sdal_t *sdal, const char *name, int *count, int **words)
{
    *count = 0;
    *words = nullptr;
    FILE *file = name ? fopen(name, "r") : nullptr;
    if (!file) {
        SDAL_FAIL(sdal, "## ERROR opening file %s: %s\n", name ? name : "(null)", strerror(name ? errno : EINVAL));
        return -1;
    }
    struct stat info;
    const long size = fstat(fileno(file), &info) == 0 ? (long)info.st_size : 0;
    if (size / 4 < 50) {
        fclose(file);
        SDAL_FAIL(sdal, "## ERROR: invalid file: %s\n", name);
        return -1;
    }
    // Bounded by the largest instruction memory: a huge file is not an image.
    if (size / 4 + 7 > SDAL_MAX_IMAGE_WORDS + 7) {
        fclose(file);
        SDAL_FAIL(sdal, "## ERROR: invalid file: %s\n", name);
        return -1;
    }
    const long capacity = size / 4 + 7;
    int *buffer = (int *)sdal_malloc(sdal, (size_t)capacity * sizeof(int), "kelvra_load_rom_from_file");
    if (!buffer) {
        fclose(file);
        return -1;
    }
    long used = 0;
    char line[8];
    while (used < capacity && fgets(line, 6, file)) {
        // Exactly three hexadecimal digits, then the line end: no sign, no
        // "0x" and no blanks, which a number parser would take.
        const bool digits = isxdigit((unsigned char)line[0]) && isxdigit((unsigned char)line[1]) &&
                            isxdigit((unsigned char)line[2]);
        if (!digits || (line[3] != '\n' && line[3] != '\r')) {
            free(buffer);
            fclose(file);
            SDAL_FAIL(sdal, "## ERROR: %s has invalid file format\n", name);
            return -1;
        }
        buffer[used++] = (int)strtol(line, nullptr, 16);
    }
    fclose(file);
    for (long i = used; i < capacity; i++)
        buffer[i] = 0;
    *count = (int)used;
    *words = buffer;
    return 0;
}

char *kelvra_find_swap_file(Sdal_t *sdal, const char *name)
{
    if (!name)
        return nullptr;
    const size_t n = strlen(name);
    char *swap = (char *)sdal_malloc(sdal, n + 6, "kelvra_find_swap_file");
    if (!swap)
        return nullptr;
    if (HasSuffix(name, ".rom"))
        snprintf(swap, n + 6, "%.*s.swap", (int)(n - 4), name);
    else
        snprintf(swap, n + 6, "%s.swap", name);
    FILE *file = fopen(swap, "r");
    if (!file) {
        free(swap);
        return nullptr;
    }
    fclose(file);
    return swap;
}

int kelvra_scpu_upload_file(Sdal_t *sdal, uint addr, int bist, const char *name)
{
    const int before = sdal->return_code;
    int count = 0;
    int *words = nullptr;
    if (kelvra_load_rom_from_file(sdal, name, &count, &words) != 0)
        return -1;
    SDAL_LOG(sdal, SDAL_DEBUG5, "Uploading SCPU machine code: %s\n", name);
    if (kelvra_scpu_upload(sdal, addr, bist, count, words) == 0) {
        UploadSwapFor(sdal, addr, name);
        RecordName(sdal, addr, name);
    }
    free(words);
    return sdal->return_code == before ? count : -1;
}

int kelvra_parallel_scpu_upload_file(Sdal_t *sdal, Kelvra_addr_t *list, int bist, const char *name)
{
    const int before = sdal->return_code;
    int count = 0;
    int *words = nullptr;
    if (kelvra_load_rom_from_file(sdal, name, &count, &words) != 0)
        return -1;
    SDAL_LOG(sdal, SDAL_DEBUG5, "Uploading SCPU machine code: %s\n", name);
    if (kelvra_parallel_scpu_upload(sdal, list, bist, count, words) == 0 && list)
        UploadSwapFor(sdal, kelvra_struct_to_addr(list), name);
    free(words);
    return sdal->return_code == before ? count : -1;
}

uint sdal_crc_rom(const int *words, int count)
{
    if (count <= 0 || !words)
        return 0xDEADBEEF;
    uint c = 0;
    for (int i = 0; i < count; i++) {
        uint x = c + (uint)words[i];
        x ^= 0xD8; // the low 8 bits only
        c = 2 * x + ((int)x < 0 ? 0xE5 : 0);
    }
    return c ^ 0xDEADBEEF;
}

} // extern "C"
