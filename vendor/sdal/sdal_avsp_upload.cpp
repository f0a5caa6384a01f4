// The combined firmware upload of a chip: SerDes image, SBus-master image and
// the swap or SDI image appended to the SBus master, from words or from ROM
// files, with the rules that keep an SBus-master image from getting a second
// appended image.
#include <stdlib.h>
#include <string.h>

#include "sdal.h"
#include "sdal_scpu_util.h"

namespace {

struct Rom {
    int count = 0;
    int *words = nullptr;
    ~Rom() { free(words); }
    bool Load(Sdal_t *sdal, const char *name) { return kelvra_load_rom_from_file(sdal, name, &count, &words) == 0; }
    bool Present() const { return words && count > 0; }
};

// An SBus-master image that ends with 0x4E and the four bytes of its own
// checksum (least significant first) carries nothing appended.
bool HasCrcTrailer(const Rom &sbm)
{
    if (sbm.count < 5 || sbm.words[sbm.count - 5] != 0x4E)
        return false;
    const uint crc = sdal_crc_rom(sbm.words, sbm.count - 4);
    for (int i = 0; i < 4; i++) {
        if ((uint)sbm.words[sbm.count - 4 + i] != (crc >> (8 * i) & 0xFF))
            return false;
    }
    return true;
}

bool EndsWith(const Rom &sbm, const Rom &tail)
{
    return tail.count <= sbm.count &&
           memcmp(sbm.words + sbm.count - tail.count, tail.words, (size_t)tail.count * sizeof(int)) == 0;
}

bool SameRom(const Rom &a, const Rom &b)
{
    return a.count == b.count && memcmp(a.words, b.words, (size_t)a.count * sizeof(int)) == 0;
}

// Keeps an image the SBus-master image already ends with out of the upload;
// false for a different one.
bool DropAppended(Sdal_t *sdal, const Rom &sbm, Rom &image, const char *what)
{
    if (!image.Present())
        return true;
    if (!EndsWith(sbm, image)) {
        SDAL_FAIL(sdal, "%s ROM cannot be uploaded because SBM already has an appended SDI.\n", what);
        return false;
    }
    free(image.words);
    image.words = nullptr;
    image.count = 0;
    return true;
}

} // namespace

extern "C" {

int kelvra_firmware_upload(Sdal_t *sdal, uint addr, int serdes_count, const int *serdes, int sbm_count,
                           const int *sbm, int swap_count, const int *swap)
{
    const int before = sdal->return_code;
    kelvra_scpu_upload(sdal, addr, 0, serdes_count, serdes);
    const uint master = kelvra_make_sbus_master_addr(addr);
    if (kelvra_scpu_upload(sdal, master, 0, sbm_count, sbm) == 0 && swap && swap_count > 0) {
        const uint controller = kelvra_make_sbus_controller_addr(addr);
        if (sdal_get_ip_rev(sdal, controller) < 190 ||
            kelvra_scpu_int(sdal, master, 0x1C, 0) == (uint)sbm_count)
            kelvra_scpu_upload_swap_image(sdal, addr, swap_count, swap);
        else
            SDAL_LOG(sdal, SDAL_INFO,
                     "Skipping swap/SDI ROM upload because SBus Master image already contains an SDI image.\n");
    }
    return sdal->return_code == before ? 0 : -1;
}

int avsp_upload_firmware(Sdal_t *sdal, uint chip, int halve, int serdes_count, const int *serdes, int sbm_count,
                         const int *sbm, int swap_count, const int *swap)
{
    const int before = sdal->return_code;
    avsp_set_refclk_halve(sdal, chip, halve);
    kelvra_firmware_upload(sdal, kelvra_make_addr3((int)chip, 0, 0xFF), serdes_count, serdes, sbm_count, sbm,
                           swap_count, swap);
    return sdal->return_code == before ? 0 : -1;
}

int kelvra_firmware_upload_file(Sdal_t *sdal, uint addr, const char *serdes_file, const char *sbm_file,
                                const char *sdi_file)
{
    const int before = sdal->return_code;
    Rom serdes, sbm, sdi, swap;
    if (!serdes.Load(sdal, serdes_file) || !sbm_file || !sbm.Load(sdal, sbm_file))
        return -1;
    char *swap_name = kelvra_find_swap_file(sdal, serdes_file);
    if (sdi_file && !sdi.Load(sdal, sdi_file)) {
        free(swap_name);
        return -1;
    }
    if (swap_name)
        swap.Load(sdal, swap_name);
    free(swap_name);
    if (!HasCrcTrailer(sbm)) {
        if (!DropAppended(sdal, sbm, sdi, "SDI") || !DropAppended(sdal, sbm, swap, "SWAP"))
            return -1;
    }
    if (sdi.Present() && swap.Present() && !SameRom(sdi, swap)) {
        SDAL_FAIL(sdal, "SWAP and SDI ROM cannot both be uploaded!\n");
        return -1;
    }
    const Rom &appended = sdi.Present() ? sdi : swap;
    // Only a load that went through names its file, as the single-image file
    // upload does.
    if (kelvra_firmware_upload(sdal, addr, serdes.count, serdes.words, sbm.count, sbm.words, appended.count,
                               appended.words) == 0)
        sdal_scpu::RecordName(sdal, addr, serdes_file);
    return sdal->return_code == before ? 0 : -1;
}

int avsp_upload_firmware_file(Sdal_t *sdal, uint chip, int halve, const char *serdes_file, const char *sbm_file)
{
    const int before = sdal->return_code;
    avsp_set_refclk_halve(sdal, chip, halve);
    kelvra_firmware_upload_file(sdal, kelvra_make_addr3((int)chip, 0, 0xFF), serdes_file, sbm_file, nullptr);
    return sdal->return_code == before ? 0 : -1;
}

} // extern "C"
