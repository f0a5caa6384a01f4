// The gigabit controller model: register behaviour through the register
// file's hooks, the EEPROM and PHY behind their registers, and the
// manageability firmware peer.
#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"

#include <stdlib.h>

#include <sstream>

#include "sim/blocks/interrupt_causes.h"
#include "sim/blocks/model_log.h"
#include "sim/core/machine.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {

namespace {

constexpr u8 kFirstSizeFieldMacType = 29; // the ZV15 generation and later
constexpr u32 kSerdesControl = 0x0024, kSerdesLoopback = 0x400;
// ReadEecd takes over exactly the bits in kEecdHostBits from the stored register and computes the
// rest, so the header's constant must stay equal to the four bits the driver drives. A mismatch
// stops the build here.
static_assert(GigabitModel::kEecdHostBits == (TAVO_EECD_SK | TAVO_EECD_CS | TAVO_EECD_DI | TAVO_EECD_REQ));
constexpr u32 kHostInterfaceDwords = TAVO_HOST_IF_BYTES / 4;
// One page is 256 dwords, or 1 KB of the host interface window. Dword i of page n is stored at
// index n * 256 + i of the captured firmware.
constexpr u32 kLoadPageDwords = 256;
// A byte offset into the host interface window; the 16-byte cookie fills 0x6F0 to 0x6FF.
constexpr u32 kCookieOffset = 0x6F0;
constexpr u64 kAutoReadNs = 500000;     // 0.5 ms after a reset or reload
// The reset and ready delays are both counted from StartFirmwareLoad, so the ready state follows
// the in-reset flag by 1 ms. kFirmwareStartNs is counted from the host's start command instead.
constexpr u64 kFirmwareResetNs = 1000000;
constexpr u64 kFirmwareReadyNs = 2000000;
constexpr u64 kFirmwareStartNs = 1000000;
// A word index. The longest part number, 12 characters, needs one length word and six text words,
// 0x30 to 0x36, which ends just below the word at 0x37 that DefaultImage also sets.
constexpr u16 kPbaSection = 0x30;
constexpr u32 kMdicConfig = 0x00E04;        // MDICNFG
constexpr u32 kMdicPhyAddress = 0x03E00000u; // bits 25:21
// The packet-buffer allocation register: the receive share in KB in bits
// 0-15, written by the driver; the transmit share in bits 16-31 is what the
// 64 KB buffer leaves and is read-only. At reset 48 KB receive, 16 KB transmit.
constexpr u32 kPacketBufferAllocation = 0x01000;
constexpr u32 kResetReceiveKb = 48;


// Accepts exactly six hexadecimal groups. The trailing %c catches leftover text:
// "00:11:22:33:44:55" converts six items, while "00:11:22:33:44:55x" converts seven and is
// refused.
bool ParseMac(const std::string &text, u8 mac[6])
{
    unsigned parts[6];
    char tail;
    if (sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5],
               &tail) != 6)
        return false;
    for (int i = 0; i < 6; i++) {
        if (parts[i] > 0xFF)
            return false;
        mac[i] = (u8)parts[i];
    }
    return true;
}


} // namespace

// The starting state before any setting is applied: a 16-bit-address SPI EEPROM and a 1000 Mb/s
// full-duplex link. Configure can replace both later.
GigabitModel::GigabitModel()
{
    eeprom_.ConfigureByName("spi16");
    phy_.SetLink(true, 1000, true);
}

namespace {

// What a board of each MAC type carries: its PHY (0: the model's own) and
// the NVM, pin and firmware settings that differ from the model's ("key
// value" pairs separated by ";").
struct BoardRow {
    // Both ends of the range are inclusive.
    u8 first, last;
    u32 phy;
    const char *settings;
};

// Scans the table in order and returns the first row whose range holds the type. The rows cover 2
// to 36 without gaps or overlaps; for other types the result is null and Defaults keeps the common
// network settings. The table is static, so the returned pointer stays valid after the call.
const BoardRow *BoardOf(u8 mac_type)
{
    static constexpr BoardRow kRows[] = {
        {2, 2, 0x01410C50, "nvm microwire6;nvm-grant none;mdio pins;firmware none"}, // ZQ63
        {3, 3, 0x01410C30, ""},                                                         // ZQ64
        {4, 6, 0x01410C20, ""},                                                         // ZQ60, ZQ65
        {7, 8, 0x01410C20, "nvm microwire8;control-alias on;firmware none"},            // ZQ66
        {9, 12, 0x0E5A0D10, "firmware none"},                                           // ZQ61, ZQ67
        {13, 14, 0x0E5A0D10, "config-done on"},                                         // ZV11
        {15, 15, 0x01410CC0, ""},                                                       // ZV13
        {16, 17, 0x01410CD0, ""},                                                       // ZV14
        {18, 18, 0x0E5A0D20, "config-done on;interconnect on"},                         // TV3LAN
        {19, 21, 0x0E5A0D30, ""},                                                       // YKH8LAN to YKH10LAN
        {22, 28, 0x0E5A0D60, ""},                                                       // the later chipset LANs
        {29, 30, 0x01410CC0, ""},                                                       // ZV15, ZV16
        {31, 31, 0x0E5A0DA0, ""},                                                       // ZV20
        {32, 33, 0x01410CC0, ""},                                                       // JQ80, JQ84
        {34, 35, 0x0E5A0DB0, ""},                                                       // JQ40, JQ41
        {36, 36, 0x0E5A0DC0, ""},                                                       // JQ63
    };
    for (const BoardRow &row : kRows) {
        if (mac_type >= row.first && mac_type <= row.last)
            return &row;
    }
    return nullptr;
}

} // namespace

// Starts from the common network defaults and adds the board's own pairs as text, in the same key
// and value form that Configure reads. For example, "nvm microwire8;control-alias on;firmware
// none" adds three settings after phy-id. An empty settings string adds none.
ModelDefaults GigabitModel::Defaults(u16 /*vendor*/, u16 device) const
{
    ModelDefaults defaults =
        NetworkDefaults("bar 0 mem32 128K\nbar 2 io 32\nbar 3 mem32 16K\ncapability pm\ncapability msi 1 64\n"
                        "capability msix 10 3 0x0 3 0x2000\ncapability pcie endpoint speed 1 width 1\nextended aer\n",
                        0x01);
    const BoardRow *board = BoardOf(zel::gbe::MacTypeOf(device));
    if (!board)
        return defaults;
    char phy[16];
    snprintf(phy, sizeof(phy), "0x%08x", board->phy);
    defaults.settings.emplace_back("phy-id", phy);
    std::istringstream pairs(board->settings);
    for (std::string pair; std::getline(pairs, pair, ';');) {
        // The first space parts the key from the value, so a value may itself hold spaces. A table
        // entry needs that space: without it, find returns npos and the whole text would become
        // both key and value.
        const size_t space = pair.find(' ');
        defaults.settings.emplace_back(pair.substr(0, space), pair.substr(space + 1));
    }
    return defaults;
}

// Gathers names alone; the values are interpreted in Configure. A setting added to one of these
// tables therefore also needs code that accepts its key there or in one of the parts asked there.
std::vector<std::string> GigabitModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, GbeDmaEngine::kSettings);
    AppendSettings(&names, SentFrameFaults::kSettings);
    AppendSettings(&names, GbeOtp::kSettings);
    AppendSettings(&names, GbeFlash::kSettings);
    AppendSettings(&names, GbeOldMac::kSettings);
    AppendSettings(&names, GbeMphy::kSettings);
    AppendSettings(&names, GbeRvm::kSettings);
    AppendSettings(&names, GbePhy::kSettings);
    AppendSettings(&names, CableTdr::kSettings);
    AppendSettings(&names, GbeFaults::kSettings);
    AppendSettings(&names, GbeRegisterLayout::kSettings);
    AppendSettings(&names, GbePowerUnit::kSettings);
    AppendSettings(&names, GbeCircuitBreaker::kSettings);
    return names;
}

// Offers the key to one part after another. A part sets its flag when the key is its own, and its
// result is then final, whether it took or refused the value. Keys that no part claims are
// compared with the model's own names and finally go to the base class. If two parts knew the same
// key, the earlier one would get it.
bool GigabitModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u64 number = 0;
    bool dma_setting = false;
    if (const bool ok = dma_.Configure(key, value, error, &dma_setting); dma_setting)
        return ok;
    bool nvm_setting = false;
    // Unlike the other parts, a failure here ends the search even if the flag is clear. The call
    // must therefore return true for keys it does not know, or the settings below would be out of
    // reach. It also gets the EEPROM to work on.
    if (const bool ok = otp_.Configure(key, value, eeprom_, &nvm_setting, error); nvm_setting || !ok)
        return ok;
    bool flash_setting = false;
    if (const bool ok = mac_flash_.Configure(key, value, error, &flash_setting); flash_setting)
        return ok;
    bool oldmac_setting = false;
    if (const bool ok = oldmac_.Configure(key, value, &oldmac_setting, error); oldmac_setting)
        return ok;
    bool mphy_setting = false;
    if (const bool ok = mphy_.Configure(key, value, error, &mphy_setting); mphy_setting)
        return ok;
    bool rvm_setting = false;
    if (const bool ok = rvm_.Configure(key, value, error, &rvm_setting); rvm_setting)
        return ok;
    bool cb_setting = false;
    if (const bool ok = circuit_breaker_.Configure(key, value, error, &cb_setting); cb_setting)
        return ok;
    bool power_setting = false;
    if (const bool ok = power_.Configure(key, value, error, &power_setting); power_setting)
        return ok;
    bool phy_setting = false;
    if (const bool ok = phy_.Configure(key, value, error, &phy_setting); phy_setting)
        return ok;
    bool layout_setting = false;
    if (const bool ok = layout_.Configure(key, value, error, &layout_setting); layout_setting)
        return ok;
    bool fault_setting = false;
    if (const bool ok = faults_.Configure(key, value, error, &fault_setting); fault_setting)
        return ok;
    if (key == "nvm") {
        if (!eeprom_.ConfigureByName(value))
            return RefuseSetting(error, "nvm must be spi8, spi16, microwire6 or microwire8, not \"" + value + "\"");
        return true;
    }
    // The address is just stored here. Attach puts it into the default EEPROM image and into the
    // receive address registers.
    if (key == "mac-address") {
        if (!ParseMac(value, mac_))
            return RefuseSetting(error, "mac-address must be six hexadecimal bytes with colons, not \"" + value + "\"");
        return true;
    }
    if (key == "pba") {
        // Twelve characters is what DefaultImage has room for in the part number section, which it
        // also cuts to that length.
        if (value.empty() || value.size() > 12)
            return RefuseSetting(error, "pba must be 1 to 12 characters");
        pba_ = value;
        return true;
    }
    if (key == "phy-address") {
        if (!ParseSettingU64(value, &number) || number > 31)
            return RefuseSetting(error, "phy-address must be 0 to 31");
        phy_.SetAddress((u32)number);
        return true;
    }
    if (key == "phy-id") {
        if (!ParseSettingU64(value, &number) || number > 0xFFFFFFFFull)
            return RefuseSetting(error, "phy-id must be a 32-bit number");
        phy_.SetId((u32)number);
        return true;
    }
    if (key == "link") {
        if (value == "down") {
            phy_.SetLink(false);
            return true;
        }
        // The text before the dash is the speed and the text after it the duplex: "100-half" gives
        // 100 and "half". Without a dash the value is refused, and so is 1000-half although both
        // of its halves are valid by themselves.
        const size_t dash = value.find('-');
        const std::string duplex = dash == std::string::npos ? "" : value.substr(dash + 1);
        if (dash == std::string::npos || !ParseSettingU64(value.substr(0, dash), &number) ||
            (number != 10 && number != 100 && number != 1000) || (duplex != "half" && duplex != "full") ||
            (number == 1000 && duplex == "half"))
            return RefuseSetting(error, "link must be down, 10-half, 10-full, 100-half, 100-full or 1000-full");
        phy_.SetLink(true, (u32)number, duplex == "full");
        return true;
    }
    if (key == "firmware") {
        if (value != "none" && value != "present")
            return RefuseSetting(error, "firmware must be none or present");
        // This sets the field without touching the registers. They follow when WriteFirmwareState
        // next runs, as it does in DeviceReset. SetFirmwarePresent is the way to change both at
        // once.
        firmware_present_ = value == "present";
        return true;
    }
    if (key == "firmware-mode") {
        if (!ParseSettingU64(value, &number) || number > 7)
            return RefuseSetting(error, "firmware-mode must be 0 to 7");
        firmware_mode_ = (u32)number;
        return true;
    }
    if (key == "memory-window" || key == "port-io" || key == "config-window") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, key + " must be on or off");
        // The three switches share one parser; the reference picks the field that belongs to the
        // key, with config-window as the remaining case.
        bool &flag = key == "memory-window" ? memory_window_ : key == "port-io" ? port_io_ : config_window_;
        flag = value == "on";
        return true;
    }
    if (key == "flash") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "flash must be yes or no");
        flash_present_ = value == "yes";
        return true;
    }
    if (key == "lost-interrupts") {
        if (!ParseSettingU64(value, &number) || number > 0xFFFFFFFFull)
            return RefuseSetting(error, "lost-interrupts is a 32-bit mask of EICR causes");
        extended_causes_.SetLostMessages((u32)number);
        return true;
    }
    return DeviceModel::Configure(key, value, error);
}

// Builds the contents of a blank board's EEPROM: address, identification words, part number and
// checksum. Attach uses it when the EEPROM has no file of its own. FixChecksum has to come after
// the last change to the first 0x40 words.
std::vector<u16> GigabitModel::DefaultImage(unsigned words, const u8 mac[6], const std::string &pba)
{
    // The image has at least 0x40 words even for a smaller request, since the fixed words and the
    // checksum need them. Words from 0x40 on stay 0xFFFF, and the first 0x40 start at zero.
    std::vector<u16> image(words < 0x40 ? 0x40 : words, 0xFFFF);
    for (u32 i = 0; i < 0x40; i++)
        image[i] = 0x0000;
    // The address is stored with the earlier byte in the low half: 12:34:56:78:9A:BC becomes
    // 0x3412, 0x7856, 0xBC9A. AutoRead relies on this order when it fills the receive address
    // registers.
    for (u32 i = 0; i < 3; i++)
        image[i] = (u16)(mac[2 * i] | (mac[2 * i + 1] << 8));
    image[0x04] = 0x8911; // LED settings
    image[0x05] = 0x2050; // NVM version 2.05
    image[0x0A] = 0x4000; // the layout's signature (bits 15:14 01) of the first generations
    image[0x0F] = 0x3000; // flow control: pause in both directions
    image[0x12] = 0x4000; // and of the later ones
    image[0x37] = 0xFFFF; // no alternate addresses
    image[0x3D] = 0xFFFF; // no option ROM
    // The part number as a string section.
    const std::string text = pba.size() > 12 ? pba.substr(0, 12) : pba;
    // The length counts its own word, and an odd last character takes a full word. Twelve
    // characters give 1 + 6 = 7, five give 1 + 3 = 4.
    const u16 length = (u16)(1 + (text.size() + 1) / 2);
    image[0x08] = 0xFAFA;
    // Word 0x09 holds the word offset at which the section starts.
    image[0x09] = kPbaSection;
    image[kPbaSection] = length;
    for (u16 i = 1; i < length; i++) {
        const size_t at = 2 * (i - 1);
        // Text is stored with the earlier character in the high byte, the reverse of the address
        // words: "AB" becomes 0x4142. The missing partner of an odd last character is zero.
        const u8 high = (u8)text[at];
        const u8 low = at + 1 < text.size() ? (u8)text[at + 1] : 0;
        image[kPbaSection + i] = (u16)((high << 8) | low);
    }
    // The smallest image ends at word 0x3F and has no such words. They lie beyond the range that
    // the checksum covers.
    if (image.size() > 0x43) {
        image[0x42] = 0x0012; // eTrack 0x80000012, high half in word 0x43
        image[0x43] = 0x8000;
    }
    FixChecksum(image);
    return image;
}

// For 16384 words the loop finds exponent 8, because 64 << 8 is 16384. With 16 address bits and
// the default 0x4000, a code below 20 gets 0x4000 | 7 << 10 | 0x200 = 0x5E00, and code 20 gets
// 0x4000 | 8 << 10 = 0x6000. The masks spare the signature in bits 15:14.
void GigabitModel::SetSpiSizeWord(std::vector<u16> &image) const
{
    // The SPI parts of codes 13 to 20 keep the part's size in word 0x12, as
    // their driver writes it (log2(words) - 6 in bits 10-13; below code 20
    // one less in bits 10-12, with bit 9 for 16 address bits), and a part
    // whose EECD reports SPI has it checked against the size.
    if (!host_.function || eeprom_.kind() != GbeEeprom::Kind::Spi || image.size() <= 0x12)
        return;
    const u32 code = zel::gbe::MacTypeCodeOf((u16)host_.function->config().Read(2, 2));
    if (code < 13 || code > 20)
        return;
    u16 exponent = 0;
    while ((64u << exponent) < eeprom_.word_count() && exponent < 15)
        exponent++;
    u16 &word = image[0x12];
    if (code < 20) {
        // The smallest size stays at zero; an unsigned 16-bit value would wrap to 0xFFFF here.
        if (exponent != 0)
            exponent--;
        word = (u16)((word & ~0x1E00u) | (exponent << 10) | (eeprom_.address_bits() >= 16 ? 0x200u : 0u));
    } else {
        word = (u16)((word & ~0x3C00u) | (exponent << 10));
    }
    // Word 0x12 is part of the checksummed range, so the sum made by DefaultImage no longer fits.
    FixChecksum(image);
}

// Sets word 0x3F so that words 0 to 0x3F add up to 0xBABA modulo 65536. If the first 63 words sum
// to 0x1234, the word becomes 0xA886. An image too short to have that word is left alone.
void GigabitModel::FixChecksum(std::vector<u16> &image)
{
    if (image.size() < 0x40)
        return;
    u16 sum = 0;
    for (u32 i = 0; i < 0x3F; i++)
        sum = (u16)(sum + image[i]);
    image[0x3F] = (u16)(0xBABA - sum);
}

// Does the work of FixChecksum directly on the EEPROM's current words. WriteEewr stores a word
// without calling it, so the sum changes with such a write unless it is corrected afterwards.
void GigabitModel::FixNvmChecksum()
{
    u16 sum = 0;
    for (u32 i = 0; i < 0x3F; i++)
        sum = (u16)(sum + eeprom_.Word(i));
    eeprom_.SetWord(0x3F, (u16)(0xBABA - sum));
}

// The sum here includes word 0x3F itself, so a matching image gives exactly 0xBABA. ReadEecd uses
// the result for parts whose NVM is the flash.
bool GigabitModel::NvmChecksumHolds() const
{
    u16 sum = 0;
    for (u32 i = 0; i < 0x40; i++)
        sum = (u16)(sum + eeprom_.Word(i));
    return sum == 0xBABA;
}

// Wires the parts together, and the order matters. The base class goes first because the rest
// works on the register file and the host. The hooks and the parts come next, and DeviceReset runs
// after them because it resets most of these parts and writes registers they use. The address is
// loaded last, since the reset wipes it.
void GigabitModel::Attach(const DeviceHost &host)
{
    RegisterFileModel::Attach(host);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    eeprom_.SetClock(host.clock);
    // An EEPROM backed by a file keeps the contents of that file; a default image is made for the
    // others.
    if (!eeprom_.has_file()) {
        std::vector<u16> image = DefaultImage(eeprom_.word_count(), mac_, pba_);
        SetSpiSizeWord(image);
        eeprom_.SetImage(image);
    }
    phy_.SetClock(host.clock);
    // A link change is an interrupt cause (link status change, bit 2).
    phy_.OnLinkChange([this] {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        RegisterFile &bar = registers();
        // The bit is added to the causes already pending. Writing the bare value would lose those
        // the driver has not read yet.
        bar.Poke(TAVO_ICR, bar.Peek(TAVO_ICR) | 0x4u);
    });
    phy_.SetCablePartner([this] { return dma_.CablePeerPhy(); });
    // The Odrin PHY hands its capture to the receiver as two frames.
    phy_.SetPulseSink([this](const std::vector<u8> &capture) {
        // With an odd size the second frame is the longer one: 5 bytes split into 2 and 3.
        const size_t half = capture.size() / 2;
        dma_.Receive(Frame(capture.begin(), capture.begin() + (long)half));
        dma_.Receive(Frame(capture.begin() + (long)half, capture.end()));
    });
    phy_.Reset();
    phy_.Settle(); // the link has been negotiated since power-on
    // The value -1 matches no BAR number, so a function without an I/O BAR has no port path in
    // Read and Write. If there were several, the last one would count.
    io_bar_ = -1;
    for (int i = 0; i < 6 && host.function; i++) {
        if (host.function->bar(i).kind == BarKind::Io)
            io_bar_ = i;
    }
    InstallHooks();
    if (host.function) {
        const u16 device_id = (u16)host.function->config().Get(0x02, 2);
        const u32 code = zel::gbe::MacTypeCodeOf(device_id);
        layout_.Attach(registers(), code, device_id);
        // Codes 1 to 60 and code 63 have the window; code 0 and the remaining codes do not. For
        // those, the same offsets go to the ordinary register file.
        direct_fifo_window_ = code != 0 && (code <= 60 || code == 63);
    }
    dma_.Attach(&registers(), host.memory, &phy_, host.clock);
    power_.Attach(&registers(), host.clock);
    dma_.SetReceiveObserver([this](const Frame &frame) {
        RegisterFile &bar = registers();
        // The station address is taken from the receive address registers at the moment a frame
        // arrives, so the power unit sees what the driver last wrote there. The low register holds
        // the first four bytes, lowest byte first.
        const u32 low = bar.Peek(TAVO_RA), high = bar.Peek(TAVO_RA + 4);
        const u8 station[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
        power_.FrameReceived(frame, station);
        power_.NoteActivity();
    });
    // Loopback counts as a working link for the power unit, even when the PHY has no partner.
    power_.SetLinkProbe([this] { return phy_.link_up() || phy_.loopback(); });
    phy_.SetLinkHold([this] { return LinkHeldDown(); });
    offloads_.Attach(&registers(), host, dma_);
    otp_.Attach(registers(), host.clock, mutex_, eeprom_, mac_);
    // The older MAC part can trigger a full device reset itself, through the same path as the
    // reset bit in the control register.
    oldmac_.Attach(registers(), mutex_, host.clock, [this] { DeviceReset(); });
    mac_flash_.Attach(registers(), host.clock, mutex_);
    mphy_.Attach(registers(), mutex_);
    rvm_.Attach(registers(), host.clock);
    // A fibre or SerDes port also loops its frames back in the SerDes
    // itself: the SerDes control register's loopback bit (0x24 bit 10,
    // written 0x410 by the older parts' transceiver loopback).
    dma_.SetLoopbackProbe([this] {
        return mphy_.Loopback() ||
               (oldmac_.media() != GbeOldMac::Media::Copper && (registers().Peek(kSerdesControl) & kSerdesLoopback) != 0);
    });
    faults_.Attach(registers(), host);
    // The parts below depend on the device ID, which is read from the function's configuration
    // space. Without a function they stay unattached.
    if (host.function) {
        const u32 code = zel::gbe::MacTypeCodeOf((u16)host.function->config().Get(0x02, 2));
        extended_causes_.Attach(*this, host, code);
        circuit_breaker_.Attach(registers(), code);
        // The filters are installed just for devices that have the circuit breaker; one decides
        // which sent frames are blocked, the other which received frames are diverted.
        if (circuit_breaker_.present())
            dma_.SetManageabilityFilter([this](const Frame &frame) { return circuit_breaker_.BlocksTransmit(frame); },
                                        [this](const Frame &frame) { return circuit_breaker_.DivertsReceive(frame); });
        if (code == 31)
            zv14_ivar_.Attach(registers(), faults_, host);
        // On this code the other causes get a vector of their own. The observer turns a message on
        // that vector into the matching cause in the extended cause block, so both views agree.
        if (code == 61 && faults_.causes()) {
            faults_.causes()->Route(GbeExtendedCauses::kOtherCauses, GbeExtendedCauses::kOtherVector);
            faults_.ObserveVectors([this](unsigned vector) {
                if (vector == GbeExtendedCauses::kOtherVector)
                    extended_causes_.Raise(GbeExtendedCauses::kOtherExtended);
            });
        }
    }
    dma_.SetFifoReadFilter([this](u32 dword, u32 value) { return faults_.FifoRead(dword, value); });
    dma_.SetFifoWriteObserver([this](u32 dword) { faults_.FifoWritten(dword); });
    DeviceReset();
    // At power-on the EEPROM has been read already.
    RegisterFile &bar = registers();
    // DeviceReset has cleared these registers and marked the EEPROM read as pending. Writing the
    // address and the flag afterwards lets a driver find both in place right after power-on,
    // without waiting out the 0.5 ms delay.
    bar.Poke(TAVO_RA, (u32)mac_[0] | (u32)mac_[1] << 8 | (u32)mac_[2] << 16 | (u32)mac_[3] << 24);
    bar.Poke(TAVO_RA + 4, (u32)mac_[4] | (u32)mac_[5] << 8 | TAVO_RAH_AV);
    auto_read_done_ = true;
}

void GigabitModel::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DeviceReset();
}

// The order of the checks decides who answers: a closed memory window, the flash window, the I/O
// BAR, the direct FIFO window and lastly the register file. Accesses that nobody decodes return
// all ones.
u64 GigabitModel::Read(int bar, u64 offset, unsigned width)
{
    if (bar == 0 && !memory_window_)
        return ~0ull;
    if (u64 at = 0; mac_flash_.InWindow(bar, offset, &at)) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return mac_flash_.WindowRead(at, width);
    }
    // The I/O BAR is an address and data pair: the register address is written at offset 0 and the
    // data moved at offset 4. While the address lies in the flash range, the data port belongs to
    // the flash at whatever width; registers need 4-byte accesses.
    if (bar == io_bar_) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!port_io_)
            return ~0ull;
        if (offset >= 4 && GbeFlash::InIoWindow(io_address_))
            return mac_flash_.IoRead(io_address_, offset - 4, width);
        if (offset == 0 && width == 4)
            return io_address_;
        // The mask keeps the address dword-aligned and inside 128 KB, so 0x20008 reaches register
        // 0x8. This is a full register read, with the hooks and clear-on-read effects that a
        // memory read has.
        if (offset == 4 && width == 4)
            return registers().Read(io_address_ & 0x1FFFC, 4);
        return ~0ull;
    }
    if (InDirectFifoWindow(bar, offset, width))
        return dma_.DirectWindowRead((u32)(offset - GbeDmaEngine::kDirectWindow));
    const u64 value = RegisterFileModel::Read(bar, offset, width);
    // The layout part may change the value of a 32-bit register read after the hooks have run;
    // other widths and BARs pass through as they are.
    if (bar == 0 && width == 4) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return layout_.AfterRead(offset, (u32)value);
    }
    return value;
}

// Follows the same order of checks as Read, so an offset reaches the same part in both directions.
// Writes that nobody decodes are dropped without a trace.
void GigabitModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    if (bar == 0 && !memory_window_)
        return;
    if (u64 at = 0; mac_flash_.InWindow(bar, offset, &at)) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        mac_flash_.WindowWrite(at, width, value);
        return;
    }
    if (bar == io_bar_) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The flash check comes before the width check because flash data may be written in other
        // widths than 4 bytes.
        if (port_io_ && offset >= 4 && GbeFlash::InIoWindow(io_address_)) {
            mac_flash_.IoWrite(io_address_, offset - 4, width, value);
            return;
        }
        if (!port_io_ || width != 4)
            return;
        if (offset == 0)
            io_address_ = (u32)value;
        else if (offset == 4)
            registers().Write(io_address_ & 0x1FFFC, 4, (u32)value);
        return;
    }
    if (InDirectFifoWindow(bar, offset, width)) {
        dma_.DirectWindowWrite((u32)(offset - GbeDmaEngine::kDirectWindow), (u32)value);
        return;
    }
    RegisterFileModel::Write(bar, offset, width, value);
}

// Other access widths are not taken here and fall through to the register file. The end of the
// window is exclusive.
bool GigabitModel::InDirectFifoWindow(int bar, u64 offset, unsigned width) const
{
    return direct_fifo_window_ && bar == 0 && width == 4 && offset >= GbeDmaEngine::kDirectWindow &&
           offset < GbeDmaEngine::kDirectWindow + GbeDmaEngine::kDirectWindowBytes;
}

// A result of false leaves the access to the caller. When the window is on, its two dwords give
// access to the registers through configuration space: one holds the address, the other moves the
// data. With the enable bit clear in the address, the data dword reads as all ones.
bool GigabitModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    if (!config_window_ || width != 4 || (offset != kConfigAddressOffset && offset != kConfigDataOffset))
        return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (offset == kConfigAddressOffset)
        *value = config_address_;
    else
        *value = (config_address_ & kConfigEnable) ? registers().Read32(config_address_ & 0x1FFFC) : 0xFFFFFFFFu;
    return true;
}

bool GigabitModel::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    // A swallowed write reports success, so the caller treats it as done although nothing changed.
    // This comes before the window check and so applies to writes outside the window as well.
    if (faults_.SwallowConfigWrite(offset, width))
        return true;
    if (!config_window_ || width != 4 || (offset != kConfigAddressOffset && offset != kConfigDataOffset))
        return false;
    // From here on the write counts as handled. A data write without the enable bit in the address
    // is dropped but still returns true.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (offset == kConfigAddressOffset)
        config_address_ = value;
    else if (config_address_ & kConfigEnable)
        registers().Write32(config_address_ & 0x1FFFC, value);
    return true;
}

// Defines the special registers and binds the behaviour behind them. Registers computed on reading
// have a write mask of zero, and the model changes them with Poke. Hooks that alter their own
// register also use Poke, as another Write would enter the same hook again. The hooks that touch
// shared model state take the mutex themselves.
void GigabitModel::InstallHooks()
{
    RegisterFile &bar = registers();
    bar.Define({.offset = TAVO_STATUS, .write_mask = 0}, nullptr);
    bar.Define({.offset = TAVO_ICR, .read_to_clear = 0xFFFFFFFF}, nullptr);
    bar.Define({.offset = TAVO_FWSM, .write_mask = 0}, nullptr);
    bar.Define({.offset = TAVO_FW_LOAD_STATUS, .write_mask = 0}, nullptr);
    // The driver can read and thereby clear the counters but not set them; Count raises them from
    // the model's side.
    for (u32 offset = TAVO_STATISTICS_FIRST; offset <= TAVO_STATISTICS_LAST; offset += 4)
        bar.Define({.offset = offset, .write_mask = 0, .read_to_clear = 0xFFFFFFFF}, nullptr);
    for (u32 i = 0; i < TAVO_ONVM_DWORDS; i++)
        bar.Define({.offset = TAVO_ONVM + 4 * i, .write_mask = 0}, nullptr);
    bar.Define({.offset = kPacketBufferAllocation,
                .reset = PacketBufferSplit(kResetReceiveKb, packet_buffer_kb_),
                .write_mask = 0xFFFF},
               nullptr);
    // The mask lets the receive share through and this hook renews the other half. With a 64 KB
    // buffer, writing 32 leaves 0x00200020.
    bar.OnWrite(kPacketBufferAllocation, [this](u64, u32, u32 after) {
        registers().Poke(kPacketBufferAllocation, PacketBufferSplit(after & 0xFFFF, packet_buffer_kb_));
    });

    bar.OnWrite(TAVO_CTRL, [this](u64, u32 before, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        oldmac_.ControlWritten(before, after);
        phy_.SetMacPowerDown((after & kCtrlPhyPowerDown) != 0);
        // A reset ends the handling of this write, so a PHY reset edge in the same write has no
        // effect. With an injected stuck reset, DeviceReset is skipped and the register keeps the
        // value the driver wrote, reset bit included.
        if (after & TAVO_CTRL_RST) {
            if (!faults_.ResetStuck())
                DeviceReset();
            return;
        }
        // The PHY is reset when the driver clears the bit again, not when it sets it.
        if ((before & TAVO_CTRL_PHY_RST) && !(after & TAVO_CTRL_PHY_RST))
            phy_.Reset();
    });
    bar.OnRead(TAVO_STATUS, [this](u64, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return ReadStatus();
    });
    bar.OnRead(TAVO_EECD, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return ReadEecd(stored);
    });
    bar.OnWrite(TAVO_EECD, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        WriteEecd(after);
    });
    bar.OnWrite(TAVO_EERD, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        WriteEerd(after);
    });
    bar.OnWrite(TAVO_EEWR, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        WriteEewr(after);
    });
    bar.OnWrite(TAVO_CTRL_EXT, [this](u64, u32 before, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        oldmac_.ExtendedControlWritten(before, after);
        // The bit clears itself and starts a new EEPROM load, whose end shows in the EECD
        // register.
        if (after & TAVO_CTRL_EXT_EE_RST) {
            registers().Poke(TAVO_CTRL_EXT, after & ~TAVO_CTRL_EXT_EE_RST);
            AutoRead();
        }
    });
    bar.OnWrite(TAVO_MDIC, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        WriteMdic(after);
    });
    bar.OnRead(TAVO_EXTCNF_CTRL, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // While the firmware has the flag, the host reads it as set no matter what it wrote
        // itself.
        return software_flag_ == SoftwareFlag::HeldByFirmware ? stored | TAVO_EXTCNF_CTRL_SWFLAG : stored;
    });
    bar.OnWrite(TAVO_EXTCNF_CTRL, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (software_flag_ != SoftwareFlag::Free)
            registers().Poke(TAVO_EXTCNF_CTRL, after & ~TAVO_EXTCNF_CTRL_SWFLAG); // the host's bit does not stick
    });
    // The software semaphore is taken by the read that finds it clear.
    bar.OnRead(TAVO_SWSM, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // With the semaphore held by someone else, the stored bit is left alone, so it is still
        // free for the host once the other holder lets go.
        if (smbi_held_elsewhere_)
            return stored | TAVO_SWSM_SMBI;
        // The caller gets the old value, in which the bit is clear, and owns the semaphore from
        // then on. The next read finds the bit set. Writing it back to zero releases it.
        if (!(stored & TAVO_SWSM_SMBI))
            registers().Poke(TAVO_SWSM, stored | TAVO_SWSM_SMBI);
        return stored;
    });
    bar.OnWrite(TAVO_SWSM, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The driver claims this bit by writing it and reading it back. Clearing it here makes the
        // claim fail for as long as the firmware holds it.
        if (firmware_holds_swesmbi_)
            registers().Poke(TAVO_SWSM, after & ~TAVO_SWSM_SWESMBI);
    });
    bar.OnRead(TAVO_SW_FW_SYNC, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The firmware's claims appear in the upper half on reading and are not stored, so the
        // host's own bits are unaffected by them.
        return stored | ((u32)firmware_sync_bits_ << 16);
    });
    bar.OnRead(TAVO_MANC, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return flex_busy_ ? stored | TAVO_MANC_FLEX_BUSY : stored & ~TAVO_MANC_FLEX_BUSY;
    });
    bar.OnRead(TAVO_HICR, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        u32 value = stored & ~(TAVO_HICR_EN | TAVO_HICR_MEMORY_BASE_EN);
        // The interface also counts as enabled during a load, because the host needs it to hand
        // over the image before firmware is present.
        if (firmware_present_ || loading_)
            value |= TAVO_HICR_EN;
        if (firmware_loadable_)
            value |= TAVO_HICR_MEMORY_BASE_EN;
        return value;
    });
    bar.OnWrite(TAVO_HICR, [this](u64, u32 before, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        WriteHicr(before, after);
    });
    bar.OnWrite(TAVO_HIBBA, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        AppendToLog(page_selects_, after);
        // Bits 10 and up number the 1 KB pages, and the load area begins at page 0x40. The value
        // 0x10400 gives 0x41 and thus page 1; values below the area select page 0 instead of
        // wrapping.
        load_page_ = (after >> 10) >= 0x40 ? (after >> 10) - 0x40 : 0;
    });
    for (u32 i = 0; i < kLoadPageDwords; i++) {
        bar.OnWrite(TAVO_HOST_IF + 4 * i, [this, i](u64, u32, u32 after) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (!loading_)
                return;
            // Pages may arrive in whatever order, so the store grows to the highest dword seen and
            // gaps are filled with zeros. Page 2, dword 3 is index 515 and makes the store at
            // least 516 dwords long. Outside a load these writes are ordinary window writes.
            const size_t at = (size_t)load_page_ * kLoadPageDwords + i;
            if (loaded_firmware_.size() <= at)
                loaded_firmware_.resize(at + 1, 0);
            loaded_firmware_[at] = after;
        });
    }
}

// Returns the device to its reset state. Values that must survive are saved before the register
// file is cleared, and whatever the model shows in registers, such as the firmware state and the
// address, is written after it. The PHY is not reset here, just released from power-down. The lock
// is recursive, because Reset and the hooks call this with the mutex held.
void GigabitModel::DeviceReset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The EEE control and set-up registers belong to the power-up domain:
    // a software reset leaves them as they were.
    const u32 eee_control = registers().Peek(GbePowerUnit::kEeeControl);
    const u32 eee_setup = registers().Peek(GbePowerUnit::kEeeSetup);
    registers().Reset();
    // The control bits return but the state bits start cleared, as they describe a condition from
    // before the reset.
    registers().Poke(GbePowerUnit::kEeeControl, eee_control & ~GbePowerUnit::kEeeStateBits);
    registers().Poke(GbePowerUnit::kEeeSetup, eee_setup);
    dma_.Reset();
    extended_causes_.Reset();
    circuit_breaker_.Reset();
    offloads_.Reset();
    eeprom_.Release();
    // A firmware load in progress is given up. WriteFirmwareState then restores the status
    // register and the cookie, which the clearing above removed.
    loading_ = false;
    WriteFirmwareState();
    otp_.Reset();
    oldmac_.Reset();
    mac_flash_.Reset();
    phy_.SetMacPowerDown(false);
    AutoRead();
}

// A receive share as large as the buffer or larger leaves zero for transmit instead of wrapping:
// 48 of 64 gives 0x00100030, 70 of 64 gives 0x00000046.
u32 GigabitModel::PacketBufferSplit(u32 receive_kb, u32 total_kb)
{
    const u32 transmit_kb = receive_kb < total_kb ? total_kb - receive_kb : 0;
    return transmit_kb << 16 | (receive_kb & 0xFFFF);
}

// Clears the done flag, then loads the receive address from EEPROM words 0 to 2 after the delay.
// The words are read when the load runs, so an EEPROM change during the delay still counts.
// ReadEecd shows the flag to a driver waiting for the load.
void GigabitModel::AutoRead()
{
    auto_read_done_ = false;
    auto load = [this] {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        RegisterFile &bar = registers();
        const u16 w0 = eeprom_.Word(0), w1 = eeprom_.Word(1), w2 = eeprom_.Word(2);
        // Word 0 goes into the low half: 0x3412 and 0x7856 become 0x78563412. The second register
        // also gets the address valid bit.
        bar.Poke(TAVO_RA, (u32)w0 | (u32)w1 << 16);
        bar.Poke(TAVO_RA + 4, (u32)w2 | TAVO_RAH_AV);
        auto_read_done_ = true;
    };
    if (host_.clock)
        host_.clock->ScheduleAfter(kAutoReadNs, load);
    else
        load();
}

// Peek and Poke leave the clear-on-read behaviour and the write mask of the counter out of play.
// The sum wraps at 32 bits.
void GigabitModel::Count(u32 offset, u32 amount)
{
    RegisterFile &bar = registers();
    bar.Poke(offset, bar.Peek(offset) + amount);
}

// Tells whether an injected fault keeps the link down at the present virtual time. Without a clock
// the answer is no. The status register and the PHY's link hold both ask here, so they agree.
bool GigabitModel::LinkHeldDown()
{
    return host_.clock && injected_faults().LinkDropped(0, host_.clock->Peek());
}

// Builds the value afresh from the PHY, the PCI function and the control register on each read.
// Duplex and speed appear just while the link is up, and 10 Mb/s is shown by leaving both speed
// bits clear.
u32 GigabitModel::ReadStatus()
{
    u32 status = 0;
    if (phy_.link_up() && !LinkHeldDown()) {
        status |= TAVO_STATUS_LU;
        if (phy_.full_duplex())
            status |= TAVO_STATUS_FD;
        if (phy_.speed() == 1000)
            status |= TAVO_STATUS_SPEED_1000;
        else if (phy_.speed() == 100)
            status |= TAVO_STATUS_SPEED_100;
    }
    if (host_.function)
        status |= ((u32)host_.function->address().function << TAVO_STATUS_FUNC_SHIFT) & TAVO_STATUS_FUNC_MASK;
    // The bit goes away once the driver has disabled bus mastering, which is what it waits for
    // before a reset. The stuck flag keeps it set to imitate requests that never finish.
    if (master_stuck_ || !(registers().Peek(TAVO_CTRL) & TAVO_CTRL_GIO_MASTER_DISABLE))
        status |= TAVO_STATUS_GIO_MASTER_ENABLE;
    return oldmac_.AdjustStatus(status);
}

// Chooses between the two layouts of the EECD register from the device ID. Without a function the
// older layout with the type bit applies.
bool GigabitModel::SizeFieldInEecd() const
{
    if (!host_.function)
        return false;
    const u16 device_id = (u16)host_.function->config().Read(2, 2);
    return zel::gbe::MacTypeOf(device_id) >= kFirstSizeFieldMacType;
}

// Starts from the bits the host drives and adds what the hardware reports: the grant, the data
// pin, presence, the load flag and the size. The older MAC part gets the last word on the result.
u32 GigabitModel::ReadEecd(u32 stored)
{
    u32 value = stored & kEecdHostBits;
    // The grant follows the request at once, unless a test withholds it.
    const bool granted = (stored & TAVO_EECD_REQ) && !grant_withheld_;
    if (granted)
        value |= TAVO_EECD_GNT;
    if (eeprom_.DataOut())
        value |= TAVO_EECD_DO;
    value |= TAVO_EECD_PRES;
    // A part whose NVM is the flash answers there whether it loaded a valid NVM.
    if (oldmac_.nvm_flash() && !NvmChecksumHolds())
        value &= ~TAVO_EECD_PRES;
    if (auto_read_done_)
        value |= TAVO_EECD_AUTO_RD;
    if (SizeFieldInEecd()) {
        // The ZV15 generation reports the part's size (log2(words) - 6) in
        // bits 11-14 instead of the type bit.
        unsigned size = 0;
        while ((64u << size) < eeprom_.word_count() && size < 15)
            size++;
        // A part of 16384 words has size 8, since 64 << 8 is 16384.
        value |= size << kEecdSizeShift;
        if (eeprom_.address_bits() >= 16)
            value |= TAVO_EECD_ADDR_BITS;
    } else {
        if (eeprom_.kind() == GbeEeprom::Kind::Spi)
            value |= TAVO_EECD_TYPE_SPI;
        // Sets the bit for a Microwire part with 8 address bits and an SPI part with 16. An SPI
        // part with 8 address bits is the smaller of its kind and is left out.
        if (eeprom_.address_bits() >= 8 && !(eeprom_.kind() == GbeEeprom::Kind::Spi && eeprom_.address_bits() == 8))
            value |= TAVO_EECD_ADDR_BITS; // the larger part of its kind
    }
    if (flash_present_)
        value |= TAVO_EECD_FLASH_PRESENT;
    return oldmac_.AdjustEecd(value);
}

void GigabitModel::WriteEecd(u32 after)
{
    // When the older MAC part takes the write as a request to save the NVM, the words are copied
    // to the flash as bytes, low byte first: 0x1234 becomes 34 12. The pins are handled afterwards
    // as for other writes.
    if (oldmac_.EecdWritten(after)) {
        std::vector<u8> nvm(2 * eeprom_.word_count());
        for (u32 i = 0; i < eeprom_.word_count(); i++) {
            nvm[2 * i] = (u8)eeprom_.Word(i);
            nvm[2 * i + 1] = (u8)(eeprom_.Word(i) >> 8);
        }
        mac_flash_.CommitNvm(nvm);
    }
    if ((!(after & TAVO_EECD_REQ) && !oldmac_.EepromPinsFree()) || grant_withheld_) {
        eeprom_.Release(); // the pins are the hardware's without the grant
        return;
    }
    // Each write passes the levels of clock, select and data-in. The EEPROM follows the serial
    // protocol from one write to the next, so the state in between lives there.
    eeprom_.Pins((after & TAVO_EECD_SK) != 0, (after & TAVO_EECD_CS) != 0, (after & TAVO_EECD_DI) != 0);
}

// A write with the start bit is answered at once: the register then holds data, address and the
// done bit. In the stuck case the done bit is not set, and a driver polling for it runs into its
// timeout. Addresses have 14 bits, so they reach word 0x3FFF.
void GigabitModel::WriteEerd(u32 after)
{
    if (!(after & TAVO_NVM_RW_START) || eerd_stuck_)
        return;
    const u32 address = (after >> TAVO_NVM_RW_ADDR_SHIFT) & 0x3FFF;
    const u32 data = eeprom_.Word(address);
    registers().Poke(TAVO_EERD, (data << TAVO_NVM_RW_DATA_SHIFT) | (address << TAVO_NVM_RW_ADDR_SHIFT) |
                                    TAVO_NVM_RW_DONE);
}

void GigabitModel::WriteEewr(u32 after)
{
    if (!(after & TAVO_NVM_RW_START))
        return;
    const u32 address = (after >> TAVO_NVM_RW_ADDR_SHIFT) & 0x3FFF;
    eeprom_.SetWord(address, (u16)(after >> TAVO_NVM_RW_DATA_SHIFT));
    registers().Poke(TAVO_EEWR, (after & ~TAVO_NVM_RW_START) | TAVO_NVM_RW_DONE);
}

// With an address of 2 in MDICNFG and 1 in the transaction, PHY 2 answers, but the register shows
// 1 again, the address the driver wrote. A configured address of 0 counts as none.
void GigabitModel::WriteMdic(u32 after)
{
    // The PHY answers the transaction (or fails it, when a fault is injected).
    // A PHY address in MDICNFG takes the place of the one the transaction names.
    const u32 configured = registers().Peek(kMdicConfig) & kMdicPhyAddress;
    if (configured) {
        const u32 answer = phy_.Transact((after & ~kMdicPhyAddress) | configured);
        registers().Poke(TAVO_MDIC, (answer & ~kMdicPhyAddress) | (after & kMdicPhyAddress));
        return;
    }
    registers().Poke(TAVO_MDIC, phy_.Transact(after));
}

// ---- The firmware peer ----

void GigabitModel::SetFirmwarePresent(bool present)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    firmware_present_ = present;
    WriteFirmwareState();
}

// The mode field has three bits, so higher bits are cut off: 9 becomes 1.
void GigabitModel::SetFirmwareMode(u32 mode)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    firmware_mode_ = mode & 7;
    WriteFirmwareState();
}

void GigabitModel::SetCookieStatus(u8 status)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    cookie_status_ = status;
    WriteCookie();
}

// The cookie is rewritten with a fresh checksum, so another signature still comes with a valid
// sum.
void GigabitModel::SetCookieSignature(u32 signature)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    cookie_signature_ = signature;
    WriteCookie();
}

void GigabitModel::SetFirmwareLoadable(bool loadable)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    firmware_loadable_ = loadable;
}

// Brings the firmware status register and the cookie in line with the fields. Without firmware the
// register reads zero and the cookie area is left as it is.
void GigabitModel::WriteFirmwareState()
{
    RegisterFile &bar = registers();
    bar.Poke(TAVO_FWSM, firmware_present_ ? (TAVO_FWSM_FW_VALID | (firmware_mode_ << TAVO_FWSM_MODE_SHIFT)) : 0);
    if (firmware_present_)
        WriteCookie();
}

// The window is kept as dwords with the lowest byte first: byte 6 is in the dword at offset 4,
// shifted by 16. The index must lie inside the window.
u8 GigabitModel::HostByte(u32 index)
{
    return (u8)(registers().Peek(TAVO_HOST_IF + (index & ~3u)) >> (8 * (index & 3)));
}

// Replaces one byte and keeps the other three of its dword. It uses Poke, so the firmware's own
// bytes are not captured as part of a loaded image.
void GigabitModel::SetHostByte(u32 index, u8 value)
{
    RegisterFile &bar = registers();
    const u64 dword = TAVO_HOST_IF + (index & ~3u);
    const u32 shift = 8 * (index & 3);
    bar.Poke(dword, (bar.Peek(dword) & ~(0xFFu << shift)) | ((u32)value << shift));
}

void GigabitModel::WriteCookie()
{
    u8 cookie[16] = {};
    for (int i = 0; i < 4; i++)
        cookie[i] = (u8)(cookie_signature_ >> (8 * i));
    cookie[4] = cookie_status_;
    u8 sum = 0;
    for (int i = 0; i < 15; i++)
        sum = (u8)(sum + cookie[i]);
    // The last byte makes the 16 bytes add up to zero modulo 256. If the first 15 sum to 0x2C, it
    // is 0xD4.
    cookie[15] = (u8)(0 - sum);
    for (u32 i = 0; i < 16; i++)
        SetHostByte(kCookieOffset + i, cookie[i]);
}

// Sorts a write into the start of a firmware load, a command, or nothing to do. Both the load and
// a command react to bits that become set, so repeating the same value while one is pending does
// not start it twice.
void GigabitModel::WriteHicr(u32 before, u32 after)
{
    const u32 reset_bits = TAVO_HICR_FW_RESET_ENABLE | TAVO_HICR_FW_RESET;
    if (firmware_loadable_ && (after & reset_bits) == reset_bits && (before & reset_bits) != reset_bits) {
        StartFirmwareLoad();
        return;
    }
    if (!(after & TAVO_HICR_C) || (before & TAVO_HICR_C))
        return;
    // A new command: its status is not valid until the firmware answers.
    registers().Poke(TAVO_HICR, after & ~TAVO_HICR_SV);
    // During a load the command bit means that the image is complete. After 1 ms the new firmware
    // starts: the command and reset bits clear, the in-reset flag falls and the status register
    // leaves the load mode.
    if (loading_) {
        host_.clock->ScheduleAfter(kFirmwareStartNs, [this] {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            RegisterFile &bar = registers();
            bar.Poke(TAVO_HICR, bar.Peek(TAVO_HICR) & ~(TAVO_HICR_C | TAVO_HICR_FW_RESET_ENABLE | TAVO_HICR_FW_RESET));
            bar.Poke(TAVO_FW_LOAD_STATUS, bar.Peek(TAVO_FW_LOAD_STATUS) & ~TAVO_FW_LOAD_IN_RESET);
            loading_ = false;
            firmware_started_ = true;
            firmware_present_ = true;
            WriteFirmwareState();
        });
        return;
    }
    // The command bit stays set in these cases, so the driver sees a command that is not
    // completed.
    if (!firmware_present_ || firmware_answer_ == FirmwareAnswer::Silent || rvm_.hung() || !host_.clock)
        return; // nobody will answer
    host_.clock->ScheduleAfter(firmware_delay_ns_, [this] { RunCommand(); });
}

// Carries out the pending command with the window contents found when the delay has passed. The
// request is copied for the log before the answer overwrites parts of it. At the end the command
// bit clears, whatever the answer was.
void GigabitModel::RunCommand()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    RegisterFile &bar = registers();
    if (!(bar.Peek(TAVO_HICR) & TAVO_HICR_C))
        return; // a reset came in between
    Command command;
    if (HostByte(0) == 0x40) {
        // DHCP information: an 8-byte header with the payload length, the
        // checksum over header and payload.
        u32 length = (u32)HostByte(6) | (u32)HostByte(7) << 8;
        // The length comes from the host and can be as high as 65535. Limiting it keeps the reads
        // below inside the window, after the 8 header bytes.
        if (length > TAVO_HOST_IF_BYTES - 8)
            length = TAVO_HOST_IF_BYTES - 8;
        u8 sum = 0;
        for (u32 i = 0; i < 8 + length; i++)
            sum = (u8)(sum + HostByte(i));
        for (u32 i = 0; i < 8; i++)
            command.bytes.push_back(HostByte(i));
        dhcp_payload_.clear();
        for (u32 i = 0; i < length; i++)
            dhcp_payload_.push_back(HostByte(8 + i));
        // The checksum byte is part of the sum, so an intact message adds up to zero. No reply is
        // written into the window for this kind of command; the result is kept in the model.
        dhcp_checksum_ok_ = sum == 0;
        command.answer = dhcp_checksum_ok_ ? kCommandOk : kCommandBadChecksum;
    } else {
        // A command block: command, two bytes, checksum over the four.
        for (u32 i = 0; i < 16; i++)
            command.bytes.push_back(HostByte(i));
        // A valid block sums to zero modulo 256: 05 00 00 FB adds up to 0x100. A wrong checksum is
        // reported before the command itself is looked at.
        const u8 sum = (u8)(HostByte(0) + HostByte(1) + HostByte(2) + HostByte(3));
        if (sum != 0)
            command.answer = kCommandBadChecksum;
        else if (HostByte(0) == 0xFF)
            command.answer = kCommandUnknown;
        else
            command.answer = kCommandOk;
        // The version goes into bytes 4 to 7, lowest byte first, outside the four bytes that the
        // header checksum covers.
        if (command.answer == kCommandOk && HostByte(0) == kCommandReadVersion) {
            for (u32 i = 0; i < 4; i++)
                SetHostByte(4 + i, (u8)(kFirmwareVersion >> (8 * i)));
        }
        // The answer replaces byte 2 of the request, so the checksum in byte 3 has to be made
        // again for the reply to pass the host's own check.
        SetHostByte(2, command.answer);
        SetHostByte(3, 0);
        SetHostByte(3, (u8)(0 - (u8)(HostByte(0) + HostByte(1) + HostByte(2))));
        if (command.answer == kCommandOk)
            rvm_.CommandAnswered(HostByte(0));
    }
    AppendToLog(commands_, std::move(command), kModelCommandLogEntries);
    u32 hicr = bar.Peek(TAVO_HICR) & ~TAVO_HICR_C;
    // In this mode the command completes without a valid status, which the driver must tell apart
    // from a command that never completes.
    if (firmware_answer_ == FirmwareAnswer::NoStatus)
        hicr &= ~TAVO_HICR_SV;
    else
        hicr |= TAVO_HICR_SV;
    bar.Poke(TAVO_HICR, hicr);
}

// Drops what an earlier load left behind, then lets the device pass through its stages: in reset
// after 1 ms, ready for the image after 2 ms. From the first line on, writes to the load page are
// captured. Without a clock the two register changes do not take place.
void GigabitModel::StartFirmwareLoad()
{
    loading_ = true;
    firmware_started_ = false;
    loaded_firmware_.clear();
    page_selects_.clear();
    load_page_ = 0;
    if (!host_.clock)
        return;
    host_.clock->ScheduleAfter(kFirmwareResetNs, [this] {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        RegisterFile &bar = registers();
        bar.Poke(TAVO_FW_LOAD_STATUS, bar.Peek(TAVO_FW_LOAD_STATUS) | TAVO_FW_LOAD_IN_RESET);
    });
    host_.clock->ScheduleAfter(kFirmwareReadyNs, [this] {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The load mode in the status register tells the driver that it may send the image. It
        // stays until the start command in WriteHicr puts the normal mode back.
        registers().Poke(TAVO_FWSM, TAVO_FWSM_FW_VALID | (TAVO_FWSM_MODE_FW_LOAD << TAVO_FWSM_MODE_SHIFT));
    });
}

} // namespace zkt::sim
