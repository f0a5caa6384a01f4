// The 100-gigabit controller model: the identity, revision, flash-status and
// recovery registers from the settings, the firmware peer behind every
// control-queue register set and the register window, the reset registers,
// and reads a test marks dead.
#include "sim/ozuk/ozuk_model.h"

#include <fstream>
#include <iterator>

#include <stdio.h>

#include "sim/blocks/model_log.h"
#include "sim/blocks/register_file.h"
#include "sim/core/machine.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Send and receive rings (tail, head, length, base low, base high) per channel.
constexpr RingRegisters kSend[OzukFirmware::kWindow] = {
    {0x80400, 0x80300, 0x80200, 0x80000, 0x80100},       {0x80440, 0x80340, 0x80240, 0x80040, 0x80140},
    {0x80444, 0x80344, 0x80244, 0x80044, 0x80144},       {0x80448, 0x80348, 0x80248, 0x80048, 0x80148},
    {0x22E300, 0x22E280, 0x22E200, 0x22E100, 0x22E180}, {0x22FE00, 0x22FD80, 0x22FD00, 0x22FC00, 0x22FC80},
    {0x2300D0, 0x2300CC, 0x2300C8, 0x2300C0, 0x2300C4}, {0x22E648, 0x22E644, 0x22E640, 0x22E638, 0x22E63C},
};
// Row i must describe the same channel as row i of kSend, since InstallQueues gives both rows to
// engine i.
constexpr RingRegisters kReceive[OzukFirmware::kWindow] = {
    {0x80480, 0x80380, 0x80280, 0x80080, 0x80180},       {0x804C0, 0x803C0, 0x802C0, 0x800C0, 0x801C0},
    {0x804C4, 0x803C4, 0x802C4, 0x800C4, 0x801C4},       {0x804C8, 0x803C8, 0x802C8, 0x800C8, 0x801C8},
    {0x22E580, 0x22E500, 0x22E480, 0x22E380, 0x22E400}, {0x230080, 0x230000, 0x22FF80, 0x22FE80, 0x22FF00},
    {0x2300E4, 0x2300E0, 0x2300DC, 0x2300D4, 0x2300D8}, {0x22E65C, 0x22E658, 0x22E654, 0x22E64C, 0x22E650},
};
// A global reset clears the loaded bits and its end sets them again. The other two are the values
// that the claim-word hook tells apart from other writes.
constexpr u32 kLoadedBits = 0x7FF, kClaimed = 0xBABABABAu, kGivenBack = 0xFFFFFFFFu;

} // namespace

// The device IDs are not looked at, so the defaults are the same for whichever ID the model is
// placed under.
ModelDefaults OzukModel::Defaults(u16 /*vendor*/, u16 /*device*/) const
{
    return NetworkDefaults("bar 0 mem64 32M\ncapability pm\ncapability msi 1 64\n", 0x01);
}

std::vector<std::string> OzukModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, OzukDatapath::kSettings);
    AppendSettings(&names, SentFrameFaults::kSettings);
    AppendSettings(&names, OzukInterrupts::kSettings);
    return names;
}

// The first handler that knows the key decides the result. Keys known to none here go on through
// ConfigureFirmware, ConfigureLldp and ConfigureLink to the register file. Values such as the PF
// number, the revision and the recovery byte are merely stored; Attach puts them into registers,
// so settings have to come before it.
bool OzukModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (IsPortModuleSetting(key))
        return ConfigurePortModules(key, value, error);
    unsigned long number = 0;
    if (OzukDatapath::Handles(key))
        return datapath_.Configure(key, value, error);
    if (OzukInterrupts::Handles(key))
        return interrupts_.Configure(key, value, error);
    if (key == "rda")
        return rda_.Configure(value, error);
    if (key == StuckBits::kSetting)
        return stuck_bits_.Configure(value, 0x1FFFFFC, error);
    if (key == StuckLevels::kSetting)
        return stuck_levels_.Configure(value, 0x2000000, error);
    if (OzukExtPhyBoard::Handles(key))
        return ext_phy_.Configure(key, value, error);
    if (key == "pf") {
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "pf is 0 to 7");
        pf_ = (u32)number;
        return true;
    }
    if (key == "revision") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "revision is a 32-bit number");
        revision_ = (u32)number;
        return true;
    }
    if (key == "sr-size-code") {
        // The code has to fit the three bits 7:5 of the flash status register, where Attach shifts
        // it; a larger one would run into bit 8.
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "sr-size-code is 0 to 7");
        sr_size_code_ = (u32)number;
        return true;
    }
    if (key == "recovery") {
        // Without a colon, substr takes the whole text and the detail stays 0: "3" sets byte 3 and
        // detail 0, "3:7" sets byte 3 and detail 7.
        const size_t colon = value.find(':');
        unsigned long detail = 0;
        if (!ParseSettingNumber(value.substr(0, colon), 0xFF, &number) ||
            (colon != std::string::npos && !ParseSettingNumber(value.substr(colon + 1), 0xFFFFFFFFul, &detail)))
            return RefuseSetting(error, "recovery is byte[:detail]");
        recovery_byte_ = (u32)number;
        recovery_detail_ = (u32)detail;
        return true;
    }
    // The serdes flag tells whether the key was one of its settings. The returned result counts
    // only then; otherwise the key is tried further down.
    bool serdes = false;
    const bool accepted = serdes_.Configure(key, value, error, &serdes);
    if (serdes)
        return accepted;
    if (key == "pcie-retimers") {
        if (!ParseSettingNumber(value, 2, &number))
            return RefuseSetting(error, "pcie-retimers is 0, 1 or 2");
        lcb_.link().SetRetimers((u32)number);
        return true;
    }
    if (key == "pcie-errors") {
        u64 parts[4] = {};
        size_t start = 0;
        bool valid = true;
        for (int i = 0; i < 4 && valid; i++) {
            const size_t colon = value.find(':', start);
            // Exactly three colons are required: the first three pieces must be followed by one
            // and the fourth must not. "1:2:3" fails at the third piece and "1:2:3:4:5" at the
            // fourth.
            if ((i < 3) == (colon == std::string::npos)) {
                valid = false;
                break;
            }
            // The two counts are held to 15 bits because RaisePcieErrors puts them into 15-bit
            // fields; the two status words may use all 32 bits.
            valid = ParseSettingU64(value.substr(start, colon == std::string::npos ? std::string::npos : colon - start),
                                    &parts[i]) &&
                    parts[i] <= (i < 2 ? 0x7FFFu : 0xFFFFFFFFu);
            start = colon + 1;
        }
        if (!valid)
            return RefuseSetting(error, "pcie-errors is crc:recovery:correctable:uncorrectable (counts up to 0x7FFF, "
                                        "32-bit AER status words)");
        // Stored once all four pieces have passed, so a refused value leaves the earlier numbers
        // in place.
        pcie_crc_errors_ = (u32)parts[0];
        pcie_recoveries_ = (u32)parts[1];
        aer_correctable_ = (u32)parts[2];
        aer_uncorrectable_ = (u32)parts[3];
        return true;
    }
    if (key == "lcb-busy-reads") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "lcb-busy-reads is a count of reads");
        lcb_.SetBusyReads((u32)number);
        return true;
    }
    if (key == "blank-flash" || key == "debug-nvm") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, key + " is yes or no");
        (key == "blank-flash" ? blank_flash_ : debug_nvm_) = value == "yes";
        return true;
    }
    return ConfigureFirmware(key, value, error);
}

// Many of these keys go straight into the firmware peer. The NVM control byte and the two window
// switches are kept in the model instead, for Attach and Read to use.
bool OzukModel::ConfigureFirmware(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (key == "fw-version") {
        if (!ParseVersionSetting(value, &firmware_.fw_major, &firmware_.fw_minor, &firmware_.fw_patch))
            return RefuseSetting(error, "fw-version is major.minor[.patch]");
        return true;
    }
    if (key == "api-version") {
        if (!ParseVersionSetting(value, &firmware_.api_major, &firmware_.api_minor, &firmware_.api_patch))
            return RefuseSetting(error, "api-version is major.minor[.patch]");
        return true;
    }
    if (key == "capability") {
        if (!ApplyCapabilitySetting(value, &firmware_.device_caps, &firmware_.function_caps))
            return RefuseSetting(error, "capability is dev|func|both:id:number:logical:physical");
        return true;
    }
    if (key == "switch-ports") {
        if (!ParseSettingNumber(value, 64, &number))
            return RefuseSetting(error, "switch-ports is 0 to 64");
        firmware_.switch_ports = (u32)number;
        return true;
    }
    if (key == "default-vsi") {
        if (value == "none") {
            firmware_.default_vsi = OzukFirmware::kNoVsi;
            return true;
        }
        if (!ParseSettingNumber(value, 1023, &number))
            return RefuseSetting(error, "default-vsi is 0 to 1023 or none");
        firmware_.default_vsi = (u16)number;
        return true;
    }
    if (key == "switch-page") {
        if (!ParseSettingNumber(value, 341, &number) || number == 0)
            return RefuseSetting(error, "switch-page is 1 to 341");
        firmware_.switch_page = (u32)number;
        return true;
    }
    if (key == "command-log") {
        if (value.empty())
            return RefuseSetting(error, "command-log is a file name");
        firmware_.trace_path = value;
        return true;
    }
    if (key == "flash-image") {
        std::string why;
        if (!firmware_.nvm.Load(value, &why))
            return RefuseSetting(error, why);
        // Keeps Attach from building its own NVM contents over the loaded image.
        image_loaded_ = true;
        return true;
    }
    if (key == "nvm-checksum") {
        if (value != "good" && value != "bad")
            return RefuseSetting(error, "nvm-checksum is good or bad");
        firmware_.nvm.SetBuiltChecksumBad(value == "bad");
        return true;
    }
    if (key == "module-image") {
        std::ifstream file(value, std::ios::binary);
        const std::vector<u8> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string why;
        // A file that cannot be opened is refused before LoadImage sees the empty contents. The
        // reason is then empty too, so the message names the file instead.
        if (!file.is_open() || !firmware_.module.LoadImage(image, &why))
            return RefuseSetting(error, "module-image cannot be used: " + (why.empty() ? value : why));
        return true;
    }
    if (key == "nvm-control") {
        // The range alone would let other bits through: 0x0C is below 0x38 but is refused for its
        // bit 0x04, while 0x18 is accepted.
        if (!ParseSettingNumber(value, 0x38, &number) || (number & ~0x38ul))
            return RefuseSetting(error, "nvm-control is a combination of 0x08, 0x10 and 0x20");
        nvm_control_ = (u8)number;
        return true;
    }
    if (key == "nvm-read-only") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "nvm-read-only is a word index");
        // Adds to the set, so the setting can be repeated to protect several words.
        firmware_.nvm.read_only_words.insert((u32)number);
        return true;
    }
    if (key == "nvm-reset-type") {
        if (value != "por" && value != "perst")
            return RefuseSetting(error, "nvm-reset-type is por or perst");
        firmware_.reset_type_perst = value == "perst";
        return true;
    }
    if (key == "flash-window") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "flash-window is on or off");
        flash_window_ = value == "on";
        return true;
    }
    if (key == "register-window") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "register-window is on or off");
        // Also the state the window returns to after an EMP reset, not just its state at the
        // start.
        window_enabled_ = value == "on";
        return true;
    }
    return ConfigureLldp(key, value, error);
}

// Brings the model up from the stored settings. The order matters: the NVM contents must exist
// before the port addresses are read from them, and the LCB space must be installed before its
// core and logger are handed to the link.
void OzukModel::Attach(const DeviceHost &host)
{
    RegisterFileModel::Attach(host);
    // The firmware and its link peer point at the model's one set of injected faults, so a fault
    // added later is seen by both.
    firmware_.faults = &injected_faults();
    firmware_.link.faults = &injected_faults();
    RegisterFile &r = registers();
    r.Poke(kPfNumber, pf_);
    r.Poke(kRevision, revision_);
    r.Poke(kProgrammingMode, debug_nvm_ ? 1u : 0u);
    // The shadow RAM size code sits in bits 7:5. Code 3 contributes 0x60 and makes the whole
    // register 0x2000161.
    r.Poke(kFlashStatus, 0x1u | sr_size_code_ << 5 | 0x100u | 0x2000000u);
    r.Poke(kFlashAccess, blank_flash_ ? 0u : 0x40u);
    // The recovery byte occupies bits 23:16, so 3 reads back as 0x30000.
    r.Poke(kRecovery, recovery_byte_ << 16);
    r.Poke(kRecoveryDetail, recovery_detail_);
    r.Poke(kDcbxStatus, dcbx_status_);
    firmware_.pf = (u16)pf_;
    // The functions of one PCI device share the firmware's package store
    // and its locks: a function placed later joins the first one's.
    if (host.function && host.function->machine()) {
        const PciAddress &own = host.function->address();
        for (SimFunction *other : host.function->machine()->Functions()) {
            const PciAddress &at = other->address();
            auto *sibling = dynamic_cast<OzukModel *>(other->model());
            // A sibling has the same segment, bus and device but is another function. The cast
            // gives null for functions run by a different model, which are passed over.
            if (other != host.function && sibling && at.segment == own.segment && at.bus == own.bus &&
                at.device == own.device) {
                firmware_.ShareDeviceWith(sibling->firmware_);
                break;
            }
        }
    }
    r.Poke(kPortNumberBase + 4 * pf_, pf_); // each PF serves the logical port of its number
    r.Poke(0x9DE74, flash_window_ ? 0x8u : 0u);
    firmware_.SetClock(host.clock);
    ext_phy_.SetClock(host.clock);
    // Contents are built just for a model that was given no flash image.
    if (!image_loaded_)
        firmware_.nvm.Build(nvm_control_);
    // The size doubles with each code: 0 gives 512 words, 3 gives 4096 and 7 gives 65536. This is
    // the same code that the flash status register reports.
    firmware_.nvm.SetShadowRamWords(512u << sr_size_code_);
    // The firmware takes each port's address from the NVM's LAN address
    // entries, so that the address read from the NVM and the one the
    // firmware answers and filters on are the same; a blank flash or an
    // image without them leaves the firmware's own.
    for (u32 port = 0; !blank_flash_ && port < firmware_.link.macs.size(); port++)
        firmware_.nvm.LanAddress(port, &firmware_.link.macs[port]);
    // Has to follow the loop, once link.macs holds the addresses taken from the NVM.
    firmware_.link.SeedAlternateMacs();
    // Replaces the upper half of the mirror register with 12 while busy and 0 otherwise; the lower
    // 16 bits keep their contents.
    firmware_.on_nvm_busy = [this](bool busy) {
        registers().Poke(kNvmBusyMirror, (registers().Peek(kNvmBusyMirror) & 0xFFFF) | (busy ? 12u << 16 : 0));
    };
    // The window channel has no ring engine to post to, so its events are dropped. The test also
    // keeps the index inside engines_.
    firmware_.SetEventSink([this](OzukFirmware::Channel channel, const QueueDescriptor &event) {
        if (channel < OzukFirmware::kWindow)
            engines_[channel].PostEvent(event, {});
    });
    InstallResets();
    InstallStatusRegisters(host);
    stuck_bits_.Install(&r);
    InstallQueues(host);
    InstallLink();
    // The image is handed over as a callback returning a reference, so these accesses work on the
    // firmware's own bytes and not on a second copy.
    spi_.Install(Bar(0), [this]() -> std::vector<u8> & { return firmware_.nvm.image(); });
    rda_.Install(Bar(0), host.clock, [this]() -> std::vector<u8> & { return firmware_.nvm.image(); });
    // Global blank flash: the flash is the bit-bang chip, and no larger.
    if (blank_flash_ && (recovery_detail_ & 0x4))
        spi_.SetReadableBytes(rda_.chip_size());
    firmware_.personality = [this](OzukFirmware::Channel, QueueDescriptor &desc, std::vector<u8> &, u8 *rc) {
        return ext_phy_.Command(desc, rc);
    };
    InstallDatapath(host);
    lcb_.Install(Bar(0));
    interrupts_.Install(&r, host);
    lcb_.link().Attach(host.function, host.clock, &lcb_.core(), &lcb_.logger());
    RaisePcieErrors(host);
    fw_events_.Install(firmware_, engines_[OzukFirmware::kAdmin], host.clock);
    // Offset 2 of configuration space holds the PCI device ID. Without a function there is none to
    // read and this step is skipped.
    if (host.function)
        serdes_.Attach((u16)host.function->ConfigRead(2, 2));
    serdes_.ethernet().Scpu().Eye().clock = host.clock;
    serdes_.pcie().Scpu().Eye().clock = host.clock;
    firmware_.serdes = [this](u8 destination, bool write, u32 address, u32 *value, bool *ok) {
        return serdes_.Message(destination, write, address, value, ok);
    };
}

void OzukModel::RaisePcieErrors(const DeviceHost &host)
{
    TeskSpace &core = lcb_.core();
    // Just the 15-bit count fields are replaced. A CRC count of 5 goes into bits 14:0 of 0x620,
    // and a recovery count of 2 becomes 0x20000 in bits 30:16 of 0x624.
    core.Poke(0, 0x620, (core.Peek(0, 0x620) & ~0x7FFFu) | pcie_crc_errors_);
    core.Poke(0, 0x624, (core.Peek(0, 0x624) & ~0x7FFF0000u) | pcie_recoveries_ << 16);
    if (!host.function)
        return;
    ConfigSpace &config = host.function->config();
    // In the AER capability, offset 0x04 is the uncorrectable and 0x10 the correctable error
    // status. The configured bits are ORed in, so bits already raised stay. A device without the
    // capability gets 0 here and skips the block.
    if (const u16 aer = config.FindExtendedCapability(kExtCapAer)) {
        config.Set(aer + 0x04u, 4, config.Get(aer + 0x04u, 4) | aer_uncorrectable_);
        config.Set(aer + 0x10u, 4, config.Get(aer + 0x10u, 4) | aer_correctable_);
        // A configuration dump shows the raised bits from the start.
        if ((aer_correctable_ || aer_uncorrectable_) && host.function->machine())
            host.function->machine()->WriteConfigDump();
    }
}

// Registers handlers by opcode in the firmware's extra_commands. They keep a pointer to this
// model, so the model must outlive its use by the firmware.
void OzukModel::InstallDatapath(const DeviceHost &host)
{
    datapath_.Install(Bar(0), host.memory, host.clock, &firmware_, pf_);
    for (u16 opcode : {0x0C30, 0x0C31, 0x0C32}) {
        // The opcode is captured by value because the loop variable is gone by the time the
        // command arrives.
        firmware_.extra_commands[opcode] = [this, opcode](OzukFirmware::Channel, QueueDescriptor &desc,
                                                          std::vector<u8> &buffer) {
            return datapath_.LanQueueCommand(opcode, desc, buffer);
        };
    }
    // MAC loopback, link event mask, MAC configuration and port parameters
    // are taken as they come unless the firmware answers them itself; the
    // data path follows every accepted MAC loopback request.
    for (u16 opcode : {0x0620, 0x0613, 0x0603, 0x0203}) {
        firmware_.extra_commands[opcode] = [](OzukFirmware::Channel, QueueDescriptor &, std::vector<u8> &) {
            return ozuk_rc::kOk;
        };
    }
    firmware_.extra_commands[0x0600] = [this](OzukFirmware::Channel, QueueDescriptor &, std::vector<u8> &buffer) {
        return datapath_.PhyCaps(buffer);
    };
    // Watches finished commands: the opcode and the loopback bit come from the request, the return
    // code from the answer. A refused request therefore leaves the data path's loopback unchanged.
    firmware_.observers.push_back([this](const OzukFirmware::Command &command) {
        if (DescGet16(command.request, 2) == 0x0620 && DescGet16(command.answer, 6) == ozuk_rc::kOk)
            datapath_.SetMacLoopback(command.request[16] & 1);
    });
}

void OzukModel::InstallQueues(const DeviceHost &host)
{
    RegisterFile *file = Bar(0);
    for (int i = 0; i < OzukFirmware::kWindow; i++) {
        const auto channel = static_cast<OzukFirmware::Channel>(i);
        // The channel is captured by value, so every engine answers under its own channel although
        // all of them share one firmware peer.
        engines_[i].Install(file, host.memory, host.clock, kSend[i], kReceive[i],
                            [this, channel](QueueDescriptor &desc, std::vector<u8> &buffer) {
                                return firmware_.Answer(channel, desc, buffer);
                            });
        engines_[i].SetFaults(&faults_);
        // The firmware's vocabulary sends 0x0607 and 0x0600 with the flag.
        engines_[i].AcceptLargeFlagOnSmallBuffers();
    }
    // The window's request register is also the claim word. Claims are told from other writes by
    // their two values in the hook at the end of this method.
    RegisterWindow::Layout layout;
    layout.data = 0x81000;
    layout.data_bytes = 4096;
    layout.request = kClaimWord;
    layout.answer = 0x82020;
    layout.control = kWindowControl;
    layout.enable = kWindowEnable;
    window_.Install(
        file, host.clock, layout,
        [this](QueueDescriptor &desc, std::vector<u8> &buffer) {
            // Window commands go through the same Answer as ring commands, under the kWindow
            // channel.
            return firmware_.Answer(OzukFirmware::kWindow, desc, buffer);
        },
        &faults_);
    // Applies the setting after the installation; the EMP reset later switches the window off and
    // back to this state.
    window_.SetEnabled(window_enabled_);
    // Records claims and give-backs, and puts them in the firmware's trace so that they appear in
    // order with the commands. Other values written to this word are ignored by the hook.
    file->OnWrite(kClaimWord, [this](u64, u32, u32 after) {
        if (after == kClaimed || after == kGivenBack) {
            AppendToLog(claim_writes_, after);
            firmware_.Trace(after == kClaimed ? "claim" : "give-back");
        }
    });
}

// Calls the hook as well, so that the busy mirror register follows a count set from outside.
// Before Attach has set the hook, just the firmware's count changes.
void OzukModel::SetNvmBusy(u32 commands)
{
    firmware_.SetNvmBusy(commands);
    if (firmware_.on_nvm_busy)
        firmware_.on_nvm_busy(commands != 0);
}

// Zeroes the lengths of both rings on every ring channel. The loop stops before kWindow, which has
// no rings.
void OzukModel::DisableRings()
{
    RegisterFile &r = registers();
    for (int i = 0; i < OzukFirmware::kWindow; i++) {
        r.Poke(kSend[i].len, 0);
        r.Poke(kReceive[i].len, 0);
    }
}

void OzukModel::InstallResets()
{
    RegisterFile &r = registers();
    r.Poke(kNvmLoaded, kLoadedBits);
    r.Poke(kResetControl, 0);
    // The three low bits request a core, global or EMP reset. Writes with none of them set are
    // ignored.
    r.OnWrite(kResetTrigger, [this](u64, u32, u32 after) {
        if (!(after & 0x7))
            return;
        // The trigger clears itself at once, so the end of the reset shows in the status register
        // and the loaded bits, not here.
        registers().Poke(kResetTrigger, 0);
        global_resets_++;
        // The lowest set bit names the reset in the trace: a write of 0x6 is logged as a global
        // reset. All three kinds are counted together and take the same time.
        firmware_.Trace(after & 1 ? "core-reset" : after & 2 ? "global-reset" : "emp-reset");
        DisableRings();
        StartGlobalReset(global_reset_ns_);
    });
    r.OnWrite(kPfReset, [this](u64, u32, u32 after) {
        if (!(after & 1))
            return;
        pf_resets_++;
        firmware_.Trace("pf-reset");
        DisableRings();
        // In these cases bit 0 of the PF reset register stays set, which to a poller is a reset
        // that does not finish.
        if (resets_never_end_ || !host_.clock)
            return;
        host_.clock->ScheduleAfter(pf_reset_ns_, [this] {
            // Works from the register's value at that moment and clears bit 0 alone, so other bits
            // written during the reset are kept.
            registers().Poke(kPfReset, registers().Peek(kPfReset) & ~1u);
        });
    });
}

// Sets the status to 1 and drops the loaded bits until the reset is over. With resets_never_end_
// the registers stay that way.
void OzukModel::StartGlobalReset(u64 duration_ns)
{
    RegisterFile &r = registers();
    r.Poke(kResetStatus, 0x1);
    r.Poke(kNvmLoaded, r.Peek(kNvmLoaded) & ~kLoadedBits);
    if (resets_never_end_)
        return;
    // Undoes both changes. With a clock this happens duration_ns later; without one it happens
    // inside this call, so the next register read already finds the reset finished.
    auto finish = [this] {
        registers().Poke(kResetStatus, 0);
        registers().Poke(kNvmLoaded, registers().Peek(kNvmLoaded) | kLoadedBits);
    };
    if (host_.clock)
        host_.clock->ScheduleAfter(duration_ns, finish);
    else
        finish();
}

void OzukModel::InstallStatusRegisters(const DeviceHost &host)
{
    RegisterFile &r = registers();
    std::string error;
    // A running port and function: the port and the function are enabled,
    // the function's PCI side is up and the MAC receives. The status bits
    // are the hardware's own (writes leave them); the receive enable is a
    // control bit that starts set.
    for (u32 status : {kPortStatus, kPciStatus})
        r.Define({status, 0x1u, 0}, &error);
    // Defined without the trailing 0 that the status registers have, so this bit can be written.
    r.Define({kMacReceiveEnable, 0x1u}, &error);
    // The vendor-ID register holds the function's PCI vendor ID.
    r.Define({kVendorId, host.function ? host.function->ConfigRead(0, 2) : 0u, 0}, &error);
}

// Applies its overrides in a fixed order: dead offsets, then the flash window, then the register
// file with the held-down link, and stuck levels last. The first two return early, so stuck levels
// do not touch them.
u64 OzukModel::Read(int bar, u64 offset, unsigned width)
{
    if (bar == 0)
        bar_reads_++;
    // Matches the exact starting offset; a read that starts two bytes into a dead register is
    // handled as usual. The read has already been counted in bar_reads_.
    if (bar == 0 && dead_.count((u32)offset))
        return 0xDEADBEEFu;
    if (bar == 0 && flash_window_ && offset >= OzukNvm::kFlashBytes) {
        const std::vector<u8> &image = firmware_.nvm.image();
        u64 value = 0;
        // Assembles the bytes little-endian: 0x11 0x22 0x33 0x44 read as 0x44332211. Bytes beyond
        // the end of the image read 0xFF, as erased flash does.
        for (unsigned i = 0; i < width; i++) {
            const u64 at = offset - OzukNvm::kFlashBytes + i;
            value |= (u64)(at < image.size() ? image[at] : 0xFF) << (8 * i);
        }
        return value;
    }
    u64 value = RegisterFileModel::Read(bar, offset, width);
    // Hides the link-up bit in the returned value alone. The register keeps it, so the link shows
    // up again once it is no longer held down.
    if (bar == 0 && offset == kLinkRegister && width == 4 && firmware_.link.HeldDown(pf_))
        value &= ~(1ull << 30);
    // Comes last so that a stuck level wins over the register's value and the held-down link.
    // Reads of other widths pass unchanged.
    if (bar == 0 && width == 4)
        value = stuck_levels_.Apply(offset, (u32)value);
    return value;
}

} // namespace zkt::sim
