// The 40-gigabit controller model: settings, the register behaviour and the
// firmware peer on the three admin-queue register sets.
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/brenmoor/brenmoor_port_vlan.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "sim/brenmoor/brenmoor_autoload.h"
#include "sim/core/machine.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Ties the simulated controller together: settings fill the firmware state, the parts and some
// flags, then Attach and InstallRegisters seed the registers and hang behaviour on them. A command
// on an admin queue goes from its engine to firmware_.Answer, and events come back through the
// sinks that Attach sets. The flash contents live in one place, firmware_.nvm.words, which the
// shadow-RAM reads, the SPI block, the serial lines, the byte-program command and the flash window
// all share. Settings belong before Attach, because many are copied into registers there once.
constexpr RingRegisters kSend[BrenmoorFirmware::kQueueCount] = {
    {0x80400, 0x80300, 0x80200, 0x80000, 0x80100},
    {0x80440, 0x80340, 0x80240, 0x80040, 0x80140},
    {0x8400, 0x6400, 0x6800, 0x7C00, 0x7800},
};
constexpr RingRegisters kReceive[BrenmoorFirmware::kQueueCount] = {
    {0x80480, 0x80380, 0x80280, 0x80080, 0x80180},
    {0x804C0, 0x803C0, 0x802C0, 0x800C0, 0x801C0},
    {0x7000, 0x7400, 0x8000, 0x6C00, 0x6000},
};

constexpr u32 kSrctlDone = 0x80000000u, kSrctlStart = 0x40000000u;
constexpr u32 kLanQueues = 64;

} // namespace

// registers() is asked for inside the callbacks, at the time of an access, and not while the model
// is being constructed.
BrenmoorModel::BrenmoorModel()
    : window_(
          0x400000u, [this](u32 reg) { return registers().Read32(reg); },
          [this](u32 reg, u32 value) { registers().Write32(reg, value); })
{
    firmware_.faults = &injected_faults();
}

ModelDefaults BrenmoorModel::Defaults(u16 /*vendor*/, u16 /*device*/) const
{
    return NetworkDefaults("bar 0 mem64 4M\nbar 3 mem64 32K\ncapability pm\ncapability msix 129 3 0x0 3 0x1000\n"
                           "capability msi 1 64\ncapability at 0xa0\ncapability pcie endpoint speed 3 width 8\n",
                           0x02);
}

// Names the keys that Configure takes. A part added to the ConfigureParts call there needs its
// list appended here as well, or its keys go unlisted.
std::vector<std::string> BrenmoorModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, BrenmoorI2c::kSettings);
    AppendSettings(&names, BrenmoorI2cPorts::kSettings);
    AppendSettings(&names, DrummetPlatform::kSettings);
    AppendSettings(&names, BrenmoorLoopbackPlug::kSettings);
    AppendSettings(&names, BrenmoorVantri::kSettings);
    AppendSettings(&names, CopperPhyCable::kSettings);
    AppendSettings(&names, BrenmoorIwarp::kSettings);
    return names;
}

void BrenmoorModel::RegenerateNvm()
{
    // The firmware peer gets the new word count in either case, but an image loaded from a file is
    // kept; only the default image is rebuilt.
    firmware_.sr_words = sr_words();
    if (!image_from_file_)
        firmware_.nvm.words = BrenmoorNvm::DefaultImage(sr_words());
}

bool BrenmoorModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    bool handled = false;
    // The parts are asked first. Their verdict counts only when `handled` is set, since a part
    // returns false for a key that is not its own too.
    const bool accepted = ConfigureParts(key, value, error, &handled, i2c_, i2c_ports_, iwarp_, drummet_,
                                         loopback_plug_, vantri_, cable_tdr_);
    if (handled)
        return accepted;
    unsigned long number = 0;
    if (key == "mac-generation") {
        // ParseSettingNumber takes only an upper limit, so the 0 it lets through is turned away
        // here.
        if (!ParseSettingNumber(value, 2, &number) || number < 1)
            return RefuseSetting(error, "mac-generation is 1 or 2");
        firmware_.mac_generation = (u32)number;
    } else if (key == "firmware-version") {
        if (!ParseVersionSetting(value, &firmware_.fw_major, &firmware_.fw_minor))
            return RefuseSetting(error, "firmware-version is major.minor");
    } else if (key == "api-version") {
        if (!ParseVersionSetting(value, &firmware_.api_major, &firmware_.api_minor))
            return RefuseSetting(error, "api-version is major.minor");
    } else if (key == "firmware-build") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "firmware-build is a 32-bit number");
        firmware_.fw_build = (u32)number;
    } else if (key == "lcb-busy-reads") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "lcb-busy-reads is a count of reads");
        windows_.SetLcbBusyReads((u32)number);
    } else if (key == "halvik-mailbox") {
        // The mailbox belongs to the PHY model that ext-phy creates, so this key works only after
        // ext-phy halvik.
        if (!mdio_.halvik())
            return RefuseSetting(error, "halvik-mailbox follows ext-phy halvik");
        if (value != "ready" && value != "never-ready")
            return RefuseSetting(error, "halvik-mailbox is ready or never-ready");
        mdio_.halvik()->mailbox().SetNeverReady(value == "never-ready");
    } else if (key == "flow-control-refusals") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "flow-control-refusals is a count of writes");
        windows_.SetFlowControlRefusals((u32)number);
    } else if (key == "tesk-read-back") {
        if (!ParseSettingNumber(value, 1, &number))
            return RefuseSetting(error, "tesk-read-back is 0 or 1");
        windows_.SetTeskReadBack(number != 0);
    } else if (key == "port") {
        if (!ParseSettingNumber(value, 3, &number))
            return RefuseSetting(error, "port is 0 to 3");
        port_ = (u32)number;
        // Each physical port has an address of its own.
        firmware_.port_mac[5] = (u8)number;
    } else if (key == "pf") {
        if (!ParseSettingNumber(value, 15, &number))
            return RefuseSetting(error, "pf is 0 to 15");
        firmware_.pf = (u8)number;
        // Each PF has a LAN address of its own (the NVM's PF table).
        firmware_.lan_mac[5] = (u8)number;
        // The function's queues and VFs follow its number.
        for (auto *list : {&firmware_.device_caps, &firmware_.function_caps}) {
            // For pf 3 the capabilities 65 and 66 start at 192 and capability 19 at 96, the same
            // first numbers that InstallRegisters puts into kQalloc and kVfAlloc. A capability
            // setting for these IDs has to follow pf, or its number is overwritten here.
            for (BrenmoorCapability &cap : *list) {
                if (cap.id == 65 || cap.id == 66)
                    cap.phys_id = (u32)number * 64;
                else if (cap.id == 19)
                    cap.logical_id = (u32)number * 32;
            }
        }
    } else if (key == "nvm-image") {
        if (!firmware_.nvm.Load(value, error))
            return false;
        // Set only after a good load. From then on RegenerateNvm leaves the words alone, and
        // InstallRegisters writes no version into the image.
        image_from_file_ = true;
    } else if (key == "sr-size-code") {
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "sr-size-code is 0 to 7");
        sr_size_code_ = (u32)number;
        // The default image is built for the size in force, so a new size code calls for a new
        // image.
        RegenerateNvm();
    } else if (key == "nvm-blank") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "nvm-blank is yes or no");
        blank_ = value == "yes";
    } else if (key == "nvm-flat" || key == "transition-firmware" || key == "update-start-refused") {
        // Three keys share one check. The chained conditional below yields the flag itself, not a
        // copy, so a single assignment serves whichever key was given.
        if (value != "yes" && value != "no")
            return RefuseSetting(error, key + " is yes or no");
        (key == "nvm-flat"              ? nvm_flat_
         : key == "transition-firmware" ? firmware_.transition_firmware
                                        : firmware_.update_start_refused) = value == "yes";
    } else if (key == "config-window") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "config-window is yes or no");
        window_.enabled = value == "yes";
    } else if (key == "read-only-word") {
        if (!ParseSettingNumber(value, BrenmoorNvm::kFlashWords - 1, &number))
            return RefuseSetting(error, "read-only-word is a flash word");
        // Each use adds a word to the set, so the key may be given several times.
        firmware_.nvm.read_only.insert((u32)number);
    } else if (key == "flash-size") {
        // The part and the ID the chip tables know it by.
        struct Part {
            const char *name;
            u32 words;
            u16 id;
        };
        // Sizes are counted in 16-bit words: 2M is 0x100000 words, or 0x200000 bytes.
        static constexpr Part kParts[] = {{"128K", BrenmoorNvm::kFlashWords, 0},
                                          {"2M", 0x100000, 0xC224},
                                          {"4M", 0x200000, 0x20BA},
                                          {"8M", 0x400000, 0x20BB}};
        const Part *part = nullptr;
        for (const Part &candidate : kParts)
            if (value == candidate.name)
                part = &candidate;
        if (!part)
            return RefuseSetting(error, "flash-size is 128K, 2M, 4M or 8M");
        // Only recorded here; Attach grows the image to this size, so the order of flash-size and
        // nvm-image does not matter.
        flash_words_ = part->words;
        flash_id_ = part->id;
    } else if (key == "flash-bar") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "flash-bar is a 32-bit register value");
        flash_bar_ = (u32)number;
    } else if (key == "fw-debug-mode") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "fw-debug-mode is yes or no");
        debug_mode_ = value == "yes";
    } else if (key == "queue-owner") {
        if (value != "none" && value != "main" && value != "tools")
            return RefuseSetting(error, "queue-owner is none, main or tools");
        // A queue number of 0 or more makes InstallRegisters fill in that queue's ring registers,
        // as if someone else had set it up; -1 leaves them alone.
        queue_owner_ = value == "main"    ? BrenmoorFirmware::kPfQueue
                       : value == "tools" ? BrenmoorFirmware::kToolsQueue
                                          : -1;
    } else if (key == "pcap") {
        if (!datapath_.OpenPcap(value))
            return RefuseSetting(error, "pcap is a file that can be written");
    } else if (key == "cable") {
        if (value.empty())
            return RefuseSetting(error, "cable is a name or loopback");
        datapath_.SetCable(value);
    } else if (key == StuckBits::kSetting) {
        // The limit is the last dword of the 4M bar 0: 0x400000 - 4 = 0x3FFFFC.
        return stuck_bits_.Configure(value, 0x3FFFFC, error);
    } else if (SoftwareInterrupt::Handles(key)) {
        return SoftwareInterrupt::Configure(key, value, &interrupt_, error);
    } else if (key == "fifo-backpressure" || key == "shadow-ram-commit") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, key + " is yes or no");
        // A reference, so that the assignment below reaches the member that the key names.
        bool &flag = key == "fifo-backpressure" ? backpressure_asserts_ : firmware_.commit_flips_bank;
        flag = value == "yes";
    } else if (key == "autoload-differ") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "autoload-differ is a count of registers");
        autoload_differ_ = (u32)number;
    } else if (key == "echo-cookie") {
        if (value != "same" && value != "other")
            return RefuseSetting(error, "echo-cookie is same or other");
        firmware_.echo_other_cookie = value == "other";
    } else if (key == "checksum-insertion") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "checksum-insertion is on or off");
        datapath_.SetChecksumInsertion(value == "on");
    } else if (FrameFaults::Handles(key)) {
        return datapath_.frame_faults().Configure(key, value, error);
    } else if (key == "foreign-frame") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number) || number == 0)
            return RefuseSetting(error, "foreign-frame is a frame's number, from 1");
        datapath_.ForeignBefore(number);
    } else if (key == MisrouteFault::kSetting) {
        return datapath_.misroute().Configure(value, kLanQueues, error);
    } else if (key == "admin-log") {
        if (value.empty())
            return RefuseSetting(error, "admin-log is a file");
        admin_log_ = value;
    } else if (key == "capability") {
        if (!ApplyCapabilitySetting(value, &firmware_.device_caps, &firmware_.function_caps))
            return RefuseSetting(error, "capability is dev|func|both:id:number:logical:physical[:major]");
    } else if (!ConfigurePort(key, value, error)) {
        return false;
    }
    return true;
}

// The external PHY behind the MDIO master and the firmware's PHY-register
// commands.
bool BrenmoorModel::ConfigureExternalPhy(const std::string &value, std::string *error)
{
    using Storage = BrenmoorMdio::Storage;
    // The PHYs that need no model of their own: a row gives the frame clause they answer and what
    // the plain storage stands for. The orrimo row puts nothing on MDIO, since that part shows
    // itself only through a firmware PHY register.
    const struct {
        const char *name;
        BrenmoorMdio::Phy phy;
        Storage storage;
    } kStored[] = {{"none", BrenmoorMdio::Phy::kNone, Storage::kPlain},
                   {"clause45", BrenmoorMdio::Phy::kClause45, Storage::kPlain},
                   {"clause22", BrenmoorMdio::Phy::kClause22, Storage::kPlain},
                   {"baset1", BrenmoorMdio::Phy::kClause45, Storage::kBaseT},
                   {"baset2", BrenmoorMdio::Phy::kClause45, Storage::kBaseT2},
                   {"nerida", BrenmoorMdio::Phy::kClause45, Storage::kNerida},
                   {"orrimo", BrenmoorMdio::Phy::kNone, Storage::kPlain}};
    // Attach compares this name with "nerida" when it fills the MDIO select register.
    external_phy_ = value;
    if (value == "osml" || value == "qlln" || value == "qsm") {
        // A Quillon PHY; the OSML and QSM ones show an identifier in 1.0002/3.
        const bool named = value != "qlln";
        // osml shows 0x002B and 0x0B44, qsm shows 0x002B and 0x0B61, and qlln shows 0 in both
        // registers.
        mdio_.MountQuillon(named ? 0x002B : 0, value == "osml" ? 0x0B44 : named ? 0x0B61 : 0);
        return true;
    }
    if (value == "ldrv") {
        mdio_.MountLdrv();
        return true;
    }
    if (value == "halvik") {
        mdio_.MountHalvik();
        return true;
    }
    for (const auto &row : kStored) {
        if (value != row.name)
            continue;
        mdio_.phy = row.phy;
        mdio_.storage = row.storage;
        if (value == "orrimo")
            firmware_.port.PokeRegister(3, 0, 0x19F, 0x3420); // the retimer's identity
        return true;
    }
    return RefuseSetting(error, "ext-phy is none, clause45, clause22, osml, qlln, qsm, halvik, ldrv, baset1, "
                                "baset2, orrimo or nerida");
}

// Takes the keys of the port and its PHY. It is the last stop of Configure: a key it does not know
// goes to the base model, whose verdict stands.
bool BrenmoorModel::ConfigurePort(const std::string &key, const std::string &value, std::string *error)
{
    BrenmoorPortState &port = firmware_.port.state;
    unsigned long number = 0;
    if (key == "link-phy-type" || key == "link-speed") {
        if (!ParseSettingNumber(value, 0xFF, &number))
            return RefuseSetting(error, key + " is 0 to 255");
        (key == "link-speed" ? port.link_speed : port.phy_type) = (u8)number;
    } else if (key == "link-up") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "link-up is yes or no");
        // Only bit 0 is the link; the other bits of link_info keep their values.
        port.link_info = value == "yes" ? (u8)(port.link_info | 1) : (u8)(port.link_info & ~1);
    } else if (key == "phy-types") {
        // 64-bit parse: an unsigned long holds only 32 bits in the Windows tree.
        std::uint64_t set = 0;
        if (!ParseSettingU64(value, &set) || set > 0xFFFFFFFFFFull)
            return RefuseSetting(error, "phy-types is a 40-bit set");
        port.phy_types = set;
    } else if (key == "eee-capability") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "eee-capability is 16-bit");
        port.eee_capability = port.initial_eee_capability = (u16)number;
    } else if (key == "ext-phy") {
        return ConfigureExternalPhy(value, error);
    } else if (key == "link-up-delay") {
        if (!ParseSettingNumber(value, 100000, &number))
            return RefuseSetting(error, "link-up-delay is 0 to 100000 milliseconds");
        // Milliseconds become nanoseconds. The ull factor makes the product 64 bits wide, which
        // 100000 ms needs: it is 100000000000 ns, more than a 32-bit unsigned long holds.
        firmware_.port.link_up_delay_ns = number * 1000000ull;
    } else if (key == "phy-address") {
        if (!ParseSettingNumber(value, 31, &number))
            return RefuseSetting(error, "phy-address is 0 to 31");
        mdio_.phy_address = (u8)number;
    } else if (key == "mdio-interface") {
        if (!ParseSettingNumber(value, 3, &number))
            return RefuseSetting(error, "mdio-interface is 0 to 3");
        mdio_.interface = (u32)number;
    } else {
        return RegisterFileModel::Configure(key, value, error);
    }
    return true;
}

void BrenmoorModel::Attach(const DeviceHost &host)
{
    // The base class goes first, because InstallRegisters and the steps after it work on host_ and
    // the register file.
    RegisterFileModel::Attach(host);
    // Only ever grows the image: new words are 0xFFFF, as erased flash reads, and a loaded image
    // larger than the part keeps its length.
    if (firmware_.nvm.words.size() < flash_words_)
        firmware_.nvm.words.resize(flash_words_, 0xFFFF);
    if (nvm_flat_)
        firmware_.nvm.words[0] |= 0x1000; // the control word of a flat NVM
    firmware_.SetClock(host.clock);
    // Comes after the image has its length and its control word, and after the firmware peer has
    // its clock, since it starts the port's link and may write the version into the image.
    InstallRegisters();
    RegisterFile *file = Bar(0);
    // Both callbacks hold the plain pointer, so the register file has to outlive the firmware
    // peer's use of them.
    firmware_.SetRegisterAccess([file](u32 reg) { return file->Read32(reg); },
                                [file](u32 reg, u32 value) { file->Write32(reg, value); });
    firmware_.SetRegisterReadFault([this](u32 reg) { return windows_.FailsRead(reg); });
    mdio_.Install(file, host.clock);
    cable_tdr_.SetClock(host.clock);
    mdio_.AttachTdr(&cable_tdr_.engine());
    i2c_.Install(file, host.clock);
    i2c_ports_.Install(file, host.clock);
    drummet_.Install(file, host.clock, firmware_.pf, port_, &firmware_,
                     [this](const std::string &line) { LogLine(line); });
    vantri_.Attach(&i2c_ports_);
    firmware_.port.mdio = &mdio_;
    // The PHY's address at this port's index; a Nerida PHY also marks the
    // device present.
    file->Poke(kMdioSelect + 4 * mdio_.interface, (u32)mdio_.phy_address << (5 * (port_ + 1)) |
                                                      (external_phy_ == "nerida" ? 1u << (port_ + 1) : 0));
    file->OnWrite(kGpioSet, [this](u64, u32, u32 after) {
        // Bit 6 marks a write that takes effect, bits 4:0 name the pin and bit 5 gives its level:
        // 0x65 raises pin 5 and 0x45 lowers it. Other writes are neither recorded nor applied.
        if (!(after & 0x40))
            return;
        gpio_writes.push_back(after);
        const u32 pin = after & 0x1F, levels = registers().Peek(kGpioStatus);
        registers().Poke(kGpioStatus, (after & 0x20) ? levels | 1u << pin : levels & ~(1u << pin));
    });
    // The PCI Express capability's Link Status follows the PCIe core's link.
    windows_.lcb().ReportTo(host.function);
    // The trigger is written with Write32 and not poked, so that the reset handler
    // InstallRegisters put on kRtrig runs: it disables the queues and starts the reset. Only then
    // is the new image's version taken over.
    firmware_.SetEmpReset([this] {
        // A firmware reset into the new image, once the answer went out.
        registers().Write32(kRtrig, 4);
        firmware_.TakeImageVersion();
        firmware_.HoldNvm(-1, 0); // the reset ends every NVM ownership
    });
    // While DriverCommand carries a command, its events are kept in driver_events_ for DriverEvent
    // to collect. Otherwise they go to the receive ring of the queue that `which` names.
    firmware_.SetEventSink([this](int which, const QueueDescriptor &event) {
        if (from_driver_)
            driver_events_.push_back(event);
        else
            engines_[which].PostEvent(event, {});
    });
    iwarp_.Install(file, host.memory, false);
    // The engine has an HMC object of its own, so an invalidation that hmc_ sees is passed on to
    // it.
    hmc_.OnPdInvalidate([this](u32 value) { iwarp_.hmc.PfPdInvalidated(value); });
    vf_queues_.Install(file, host.memory, host.clock, [this](u32 vf, QueueDescriptor &desc, std::vector<u8> &buffer) {
        // Names the VF just for the length of this Answer call. Setting it back to -1 afterwards
        // keeps the next command of the PF from being taken for this VF's.
        firmware_.traffic.sending_vf = (int)vf;
        const auto outcome = firmware_.Answer(BrenmoorFirmware::kVfQueue, desc, buffer);
        firmware_.traffic.sending_vf = -1;
        return outcome;
    });
    firmware_.traffic.SetVfSink([this](u32 vf, const QueueDescriptor &event, const std::vector<u8> &payload) {
        return vf_queues_.Post(vf, event, payload);
    });
    firmware_.traffic.SetPfSink([this](const QueueDescriptor &event, const std::vector<u8> &payload) {
        return engines_[BrenmoorFirmware::kPfQueue].PostEvent(event, payload);
    });
    for (int i = 0; i < BrenmoorFirmware::kQueueCount; i++) {
        engines_[i].Install(file, host.memory, host.clock, kSend[i], kReceive[i],
                            [this, i](QueueDescriptor &desc, std::vector<u8> &buffer) {
                                // The opcode and the flags are read before Answer, which may
                                // rewrite the descriptor in place. The word at offset 6 is read
                                // afterwards, so the log line shows it as answered, for example "1
                                // 0x0622 0x0".
                                const u16 opcode = DescGet16(desc, 2);
                                const u8 debug_flags = desc[16];
                                const auto outcome = firmware_.Answer(i, desc, buffer);
                                char line[64];
                                snprintf(line, sizeof(line), "%d 0x%04x 0x%x", i, opcode, DescGet16(desc, 6));
                                LogLine(line);
                                if (opcode == 0x0622) { // the set-PHY-debug flags on a line of their own
                                    snprintf(line, sizeof(line), "%d phy-debug 0x%x", i, debug_flags);
                                    LogLine(line);
                                }
                                return outcome;
                            });
    }
}

// Seeds the registers with Poke, hooks behaviour onto them and connects the parts to one another.
// Handlers change their own registers with Poke because it does not run the write hook again;
// kFlashWriteCommand, for one, is rewritten from inside its own handler and would otherwise never
// finish.
void BrenmoorModel::InstallRegisters()
{
    RegisterFile &r = registers();
    const u32 pf = firmware_.pf;
    r.Poke(kRstctl, 8);
    r.Poke(kUld, kUldReady);
    r.Poke(kPortNum, port_);
    r.Poke(kPortNum + 4 * pf, port_); // the function's own port-number register
    r.Poke(kFuncRid, pf);
    r.Poke(kCnf2, 129u << 2 | 5u << 13);
    // Valid bit, last queue and first queue, 64 to a function: pf 2 has queues 128 to 191, giving
    // 0x80BF0080.
    r.Poke(kQalloc, 0x80000000u | (pf * 64 + 63) << 16 | pf * 64);
    // The same layout with 32 VFs to a function and the last one in bits 15:8: pf 2 has VFs 64 to
    // 95, giving 0x80005F40.
    r.Poke(kVfAlloc, 0x80000000u | (pf * 32 + 31) << 8 | pf * 32);
    r.Poke(kGens, sr_size_code_ << 5 | 0x1 | 0x02000000u);
    r.Poke(kFla, blank_ ? 0 : 0x40);
    r.Poke(kSrctl, kSrctlDone);
    r.Poke(kPfCount, 4);
    r.Poke(kFdSize, 8192); // filter space of the function (low 16 bits)
    // The register shows the two ID bytes swapped: 0xC224 reads as 0x24C2. The cast drops what the
    // left shift pushes above bit 15.
    r.Poke(kFlashId, (u16)(flash_id_ << 8 | flash_id_ >> 8));
    r.Poke(kFlashBar, flash_bar_);
    r.Poke(kFwDebugMode, debug_mode_ ? 1 : 0);
    r.Poke(kFlashWriteCommand, 0x80000000u);
    r.OnWrite(kFla, [this](u64, u32, u32 after) { FlashAccessWritten(after); });
    r.OnRead(kFla, [this](u64, u32 stored) {
        // The stored copy of the data-out bit is ignored. The bit is taken from the serial flash
        // at each read, and reads 0 while the host has no grant.
        stored &= ~BrenmoorSerialFlash::kDataOut;
        return serial_granted_ && serial_flash_.DataOut() ? stored | BrenmoorSerialFlash::kDataOut : stored;
    });
    // This size is in bytes, hence twice the word count.
    serial_flash_.Configure(flash_id_, flash_words_ * 2, host_.clock);
    InstallSelfTestBlocks();
    // Data dwords gather here until a start command uses them; SpiStarted empties the queue after
    // a write or a failed command.
    r.OnWrite(kSpiWriteData, [this](u64, u32, u32 after) { spi_write_fifo_.push_back(after); });
    r.OnRead(kSpiReadData, [this](u64, u32) {
        // Reading more than the last read command queued gives all ones and takes nothing away.
        if (spi_read_fifo_.empty())
            return 0xFFFFFFFFu;
        const u32 dword = spi_read_fifo_.front();
        spi_read_fifo_.pop_front();
        return dword;
    });
    r.OnWrite(kSpiStart, [this](u64, u32, u32 after) { SpiStarted(after); });
    r.OnWrite(kFlashWriteCommand, [this](u64, u32, u32 after) {
        // Command 5 in bits 30:24 programs one byte: 0x05001234 puts the low byte of the data
        // register at byte 0x1234. Any other command changes no flash and just ends with bit 31
        // set.
        if ((after >> 24 & 0x7F) == 5) {
            bytes_programmed++;
            ProgramByte(after & 0xFFFFFF, (u8)registers().Peek(kFlashWriteData));
        }
        registers().Poke(kFlashWriteCommand, 0x80000000u | (after & 0xFFFFFF));
    }); // bit 3 clear: the flash is not exposed in the register BAR
    windows_.Install(&r, port_, host_.clock);
    firmware_.port.SetRestartSink([this] { windows_.serdes().RestartAutoNegotiation(port_); });
    // A restart through the MAC's link-mode configuration retrains a link the
    // MAC sees up; one it sees down stays down.
    windows_.SetLinkRestartSink([this] {
        if (registers().Peek(kLinkStatus + 4 * port_) & 0x40000000u)
            firmware_.port.RestartLink();
    });
    // The MAC's link registers follow the link from the start on.
    firmware_.port.SetScheduler([this](u64 delay, std::function<void()> done) {
        if (host_.clock)
            host_.clock->ScheduleAfter(delay, std::move(done));
    });
    firmware_.port.SetLinkSink([this](bool up, u8 speed) { MirrorPortLink(up, speed, false); });
    windows_.serdes().linkUpState = brenmoor_serdes::kLinkUpState | kPcsLinkUp;
    // The starting mirror passes configure as true, so the link-mode and PCS registers begin at
    // values that fit the configured speed. The sink above passes false, which leaves whatever has
    // been written there since.
    MirrorPortLink(firmware_.port.state.link_info & 0x01, firmware_.port.state.link_speed, true);
    // A generated image holds the running firmware's version in its EMP image.
    if (!image_from_file_)
        firmware_.PutImageVersion();
    // The length the agent gives the PF's admin send queue, when enabled.
    r.OnWrite(kSend[BrenmoorFirmware::kPfQueue].len, [this](u64, u32 before, u32 after) {
        // Logged only when the enable bit goes from 0 to 1, so rewriting the length of a running
        // queue adds no line.
        if ((after & DescriptorQueueEngine::kLenEnable) && !(before & DescriptorQueueEngine::kLenEnable))
            LogLine("0 queue-length " + std::to_string(after & DescriptorQueueEngine::kLenMask));
    });
    hmc_.Install(&r, host_.memory, pf);
    hmc_.SetLog([this](const std::string &line) { LogLine(line); });
    lan_queues_.Install(&r, host_.clock, kLanQueues, 9728);
    datapath_.Install(&r, host_.memory, host_.clock, &hmc_, &lan_queues_);
    // Passed as a callback, like the plug and the acceptance test below, so that the answer
    // follows the state of the moment: a loopback switched on after Attach counts from then on.
    datapath_.SetLoopback([this] { return LoopedBack(); });
    datapath_.SetPlug([this] { return loopback_plug_.Carries(PortSpeedBit()); });
    firmware_.port.refuse_loopback = [this](u8 value) { return loopback_plug_.RefusesCommand(value); };
    datapath_.SetAcceptance(
        [this](const Frame &frame) { return firmware_.switch_state.Accepts(BrenmoorSwitch::kVsiSeid, frame); });
    timesync_.Install(&r, host_.clock);
    datapath_.SetTransmitTagger([this](Frame &frame) {
        const auto &elements = firmware_.switch_state.elements();
        // Without a main VSI the frame goes out as it came.
        if (const auto vsi = elements.find(BrenmoorSwitch::kVsiSeid); vsi != elements.end())
            InsertPortVlan(vsi->second.properties, frame);
    });
    datapath_.SetTagKeeping([this] {
        const auto &elements = firmware_.switch_state.elements();
        const auto vsi = elements.find(BrenmoorSwitch::kVsiSeid);
        return vsi != elements.end() && KeepsVlanTag(vsi->second.properties);
    });
    datapath_.SetTimestamper([this](bool transmit, const Frame &frame) {
        timesync_.Stamp(transmit, frame);
        // The LEDs are told of received frames only, while the time stamper sees both directions.
        if (!transmit)
            wake_leds_.FrameReceived(frame);
    });
    // Ends as the lowest pin below kGpioPins that a capability 97 names, or stays kGpioPins when
    // there is none. It reads function_caps as the settings left them.
    u32 led_pin = BrenmoorWakeLeds::kGpioPins;
    for (const BrenmoorCapability &cap : firmware_.function_caps)
        if (cap.id == 97 && cap.phys_id < led_pin)
            led_pin = cap.phys_id;
    wake_leds_.Install(&r, host_.clock, pf, port_, led_pin);
    datapath_.SetSteering([this](const Frame &frame) { return firmware_.switch_state.SteeredQueue(frame); });
    datapath_.SetCloudSteering([this](const FoundTunnel &tunnel) { return firmware_.switch_state.CloudQueue(tunnel); });
    // The UDP tunnels of protocol index 0 are VXLAN ports.
    datapath_.SetVxlanPorts([this] {
        std::vector<u16> ports;
        // The value of each entry is a pair, the UDP port first and the protocol index second.
        for (const auto &tunnel : firmware_.traffic.tunnels)
            if (tunnel.second.second == 0)
                ports.push_back(tunnel.second.first);
        return ports;
    });
    datapath_.SetCounterPlaces([this] { return port_; },
                               [this] { return firmware_.switch_state.VsiNumber(BrenmoorSwitch::kVsiSeid); });
    if (queue_owner_ >= 0) {
        // Leaves an enabled ring of 32 entries at a foreign base, as another owner would. Poke
        // does not run the length hook above, so this ring is not logged as the agent's.
        r.Poke(kSend[queue_owner_].bal, kForeignRingBase);
        r.Poke(kSend[queue_owner_].bah, 0);
        r.Poke(kSend[queue_owner_].len, 0x80000000u | 32);
    }
    // The reset bit clears itself after 1000000 ns, that is 1 ms of virtual time.
    RegisterSpec pf_reset;
    pf_reset.offset = kPfReset;
    pf_reset.self_clear = 0x1;
    pf_reset.self_clear_ns = 1000000;
    r.Define(pf_reset, nullptr);
    r.OnWrite(kPfReset, [this](u64, u32, u32 after) {
        if (after & 0x1) {
            pf_resets_++;
            LogLine("pf-reset");
            // The self-clear still happens in the register; the read hook below is what keeps the
            // bit showing 1 once this flag is set.
            if (pf_reset_never_ends_)
                pf_reset_stuck_ = true;
        }
        // Works once: the duration is set to 0 after use, so only one PF reset turns into a global
        // one.
        if ((after & 0x1) && pf_reset_global_ns_) {
            StartGlobalReset(pf_reset_global_ns_);
            pf_reset_global_ns_ = 0;
        }
    });
    r.OnRead(kPfReset, [this](u64, u32 value) { return pf_reset_stuck_ ? value | 0x1 : value; });
    // Nanoseconds to microseconds, cut to 32 bits, so the counter wraps after 2^32 microseconds,
    // about 71.6 minutes. Without a clock it stays at 0.
    r.OnRead(kTimer, [this](u64, u32) { return (u32)(host_.clock ? host_.clock->Peek() / 1000 : 0); });
    r.OnWrite(kSrctl, [this](u64, u32, u32 after) {
        RegisterFile &file = registers();
        if (!(after & kSrctlStart))
            return;
        if (srctl_stuck_) {
            // Started, never done: the done bit stays clear.
            file.Poke(kSrctl, after & ~kSrctlDone);
            return;
        }
        // The word address is in bits 29:14 and the data comes back in the high half: 0x40014000
        // reads word 5, and a value of 0x1234 there leaves 0x12340000 in kSrdata. Past the end of
        // the image the value is 0xFFFF.
        const u32 word = (after >> 14) & 0xFFFF;
        const u16 value = word < firmware_.nvm.words.size() ? firmware_.nvm.words[word] : 0xFFFF;
        file.Poke(kSrdata, (u32)value << 16);
        // Start goes down and done goes up together, so a poll right after the write finds the
        // read finished.
        file.Poke(kSrctl, kSrctlDone | (after & ~kSrctlStart & ~kSrctlDone));
    });
    r.OnWrite(kRtrig, [this](u64, u32, u32 after) {
        if (!(after & 0x7))
            return;
        RegisterFile &file = registers();
        // The trigger bits clear at once; progress is seen in kRstat and kUld instead.
        file.Poke(kRtrig, 0);
        if (after & 0x4)
            LogLine("emp-reset");
        // With both bits set the global reset's pointer word wins over the core reset's. A
        // firmware reset alone, bit 2, loads neither.
        if (after & 0x3)
            ApplyAutoload(after & 0x2 ? brenmoor_autoload::kGlobalResetPointerWord
                                      : brenmoor_autoload::kCoreResetPointerWord);
        file.Poke(kUld, file.Peek(kUld) & ~0x8u);
        // Zeroing the lengths drops the enable bits in both directions, so every admin queue has
        // to be set up again after any of these resets.
        for (int i = 0; i < BrenmoorFirmware::kQueueCount; i++) {
            file.Poke(kSend[i].len, 0);
            file.Poke(kReceive[i].len, 0);
        }
        if (after & 0x6) {
            // A global or firmware reset: busy, firmware not ready, for its
            // virtual duration (or for good).
            if (device_reset_never_ends_) {
                // Busy and not ready, with nothing scheduled to undo it, so the reset lasts for
                // good.
                file.Poke(kRstat, 0x1);
                file.Poke(kUld, 0);
            } else {
                StartGlobalReset(device_reset_ns_);
            }
            return;
        }
        // Reached by a core reset alone, which never shows busy in kRstat: only kUld reports it,
        // coming back after 300 ms.
        if (host_.clock)
            host_.clock->ScheduleAfter(300000000ull, [this] { registers().Poke(kUld, kUldReady); });
    });
}

void BrenmoorModel::LogLine(const std::string &line) const
{
    if (admin_log_.empty())
        return;
    // Opened for appending and closed again for each line, so the file is up to date after every
    // command. When it cannot be opened the line is dropped and the model carries on.
    if (FILE *file = fopen(admin_log_.c_str(), "a")) {
        fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
}

bool BrenmoorModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    return window_.Read(offset, width, value);
}

bool BrenmoorModel::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    return window_.Write(offset, width, value);
}

// Finds whether a bar 0 offset falls into the flash window and, if so, which flash byte it is.
// flash_byte is written only when the result is true.
bool BrenmoorModel::WindowByte(u64 offset, u32 *flash_byte)
{
    const u32 bar = registers().Peek(kFlashBar);
    if (!(bar & 0x8))
        return false;
    const u64 start = ((bar >> 6) & 0x7) == 0x7 || ((bar >> 4) & 0x3) == 2 ? 0x800000u : 0x400000u;
    // 64 KiB doubled by the code in bits 8:6. A register value of 0x148 has bit 3 set and code 5,
    // so the window is 0x200000 bytes long and covers 0x400000 to 0x5FFFFF.
    const u64 window = 0x10000ull << ((bar >> 6) & 0x7);
    if (offset < start || offset >= start + window)
        return false;
    *flash_byte = (u32)(offset - start);
    return true;
}

u64 BrenmoorModel::Read(int bar, u64 offset, unsigned width)
{
    u32 first = 0;
    // Anything outside the window, and every other bar, is an ordinary register access.
    if (bar != 0 || !WindowByte(offset, &first))
        return RegisterFileModel::Read(bar, offset, width);
    // A window larger than the part reads as erased past its end.
    const std::vector<u16> &words = firmware_.nvm.words;
    u64 value = 0;
    for (unsigned i = 0; i < width; i++) {
        const u32 at = first + i;
        // The low byte of a word comes first: flash byte 3 is the high half of word 1. Going byte
        // by byte lets an access start at an odd offset or span two words.
        const u8 byte = at / 2 < words.size() ? (u8)(words[at / 2] >> (8 * (at % 2))) : 0xFF;
        value |= (u64)byte << (8 * i);
    }
    return value;
}

void BrenmoorModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    u32 first = 0;
    if (bar != 0 || !WindowByte(offset, &first)) {
        RegisterFileModel::Write(bar, offset, width, value);
        return;
    }
    // The window programs the flash only in blank mode.
    for (unsigned i = 0; blank_ && i < width; i++)
        ProgramByte(first + i, (u8)(value >> (8 * i)));
}

// Programs the way flash does, clearing bits and never setting them, so a byte has to be erased
// before it can take any value. The byte-program command, the SPI write and the flash window all
// end here.
void BrenmoorModel::ProgramByte(u32 offset, u8 value)
{
    std::vector<u16> &words = firmware_.nvm.words;
    // A byte past the end of the image is dropped.
    if (offset / 2 >= words.size())
        return;
    u16 &word = words[offset / 2];
    // The other half of the word is masked with 0xFF and so keeps its value. Writing 0x12 to the
    // high byte of 0xFFFF gives 0x12FF; writing 0x34 there next gives 0x10FF, the bits both have
    // in common.
    const u16 mask = (u16)((offset % 2) ? (value << 8 | 0xFF) : (0xFF00 | value));
    word &= mask;
}

// Runs one SPI command to its end within the write that starts it. The command, address and length
// registers have to be filled beforehand, and for a write the data dwords too.
void BrenmoorModel::SpiStarted(u32 value)
{
    RegisterFile &r = registers();
    r.Poke(kSpiStart, value & ~0x80000000u); // done at once
    if (!(value & 0x80000000u))
        return;
    spi_commands++;
    const u32 command = r.Peek(kSpiCommand), address = r.Peek(kSpiAddress), length = r.Peek(kSpiLength);
    std::vector<u16> &words = firmware_.nvm.words;
    // An injected failure uses up one count, does nothing to the flash and throws away the waiting
    // data, which would otherwise lead the next write.
    if (spi_failures) {
        spi_failures--;
        spi_write_fifo_.clear();
        r.Poke(kSpiStatus, 0x80000000u);
        return;
    }
    r.Poke(kSpiStatus, 0);
    if (command == 0x11000) {
        spi_read_fifo_.clear();
        // The sum is taken in 64 bits, so an address near the top of the 32-bit range cannot wrap
        // round and pass the check.
        if ((u64)address + length > (u64)words.size() * 2) {
            r.Poke(kSpiStatus, 0x80000000u); // past the part
            return;
        }
        // Whole dwords are queued, so a length of 6 gives two of them, the second holding bytes 4
        // to 7. Bytes past the part read 0xFF.
        for (u32 at = 0; at < length; at += 4) {
            u32 dword = 0;
            for (u32 i = 0; i < 4; i++) {
                const u32 byte = address + at + i;
                dword |= (u32)(byte / 2 < words.size() ? (u8)(words[byte / 2] >> (8 * (byte % 2))) : 0xFF) << (8 * i);
            }
            spi_read_fifo_.push_back(dword);
        }
    } else if (command == 0x21000) {
        for (u32 at = 0; at < length; at++) {
            // A dword the host never supplied counts as all ones, which ProgramByte turns into no
            // change.
            const u32 dword = at / 4 < spi_write_fifo_.size() ? spi_write_fifo_[at / 4] : 0xFFFFFFFFu;
            ProgramByte(address + at, (u8)(dword >> (8 * (at % 4))));
        }
        spi_write_fifo_.clear();
    } else if (command == 0x41000) {
        // Erases the 4 KiB sector around the address: 0x1234 rounds down to 0x1000, which is word
        // 0x800, and 2048 words follow from there.
        const u32 first = (address & ~0xFFFu) / 2;
        for (u32 i = first; i < first + 2048 && i < words.size(); i++)
            words[i] = 0xFFFF;
    }
}

// Handles one write of the flash access register: settles the grant, moves the serial lines and
// starts an erase when one is asked for.
void BrenmoorModel::FlashAccessWritten(u32 value)
{
    RegisterFile &r = registers();
    // The host's request is granted only while the firmware leaves the flash.
    u32 now = value & ~0x20u;
    // Bit 0x10 asks and bit 0x20 answers. A 0x20 that the host wrote itself was masked off above,
    // so the grant depends only on blank or debug mode.
    if ((value & 0x10) && (blank_ || debug_mode_))
        now |= 0x20;
    auto erase = [this](u32 first_word, u32 count, u64 busy_ns) {
        std::vector<u16> &words = firmware_.nvm.words;
        // The words are erased at once; only the busy bit, bit 30, takes the given time.
        for (u32 i = first_word; i < first_word + count && i < words.size(); i++)
            words[i] = 0xFFFF;
        registers().Poke(kFla, registers().Peek(kFla) | 0x40000000u);
        auto done = [this] { registers().Poke(kFla, registers().Peek(kFla) & ~0x40000000u); };
        if (host_.clock)
            host_.clock->ScheduleAfter(busy_ns, done);
        else
            done();
    };
    // Bits 31 and 29 start an erase and do not stay set. This store has to come before the erase
    // below, which adds its busy bit to what the register holds.
    r.Poke(kFla, now & ~0xA0000000u);
    // The lines reach the part only while granted.
    const bool granted = (now & 0x20) != 0;
    // Release runs once, on the write that gives up the grant, because serial_granted_ still holds
    // the state from the write before.
    if (granted)
        serial_flash_.Drive(value, firmware_.nvm.words);
    else if (serial_granted_)
        serial_flash_.Release(firmware_.nvm.words);
    serial_granted_ = granted;
    // The whole-part erase wins when both bits are set. Otherwise bits 28:18 number a sector of
    // 2048 words: sector 3 starts at word 6144, byte 12288.
    if (value & 0x80000000u)
        erase(0, (u32)firmware_.nvm.words.size(), bulk_erase_ns);
    else if (value & 0x20000000u)
        erase(((value >> 18) & 0x7FF) * 2048, 2048, sector_erase_ns);
}

// Carries a command on the PF queue without using its ring. `command` holds the 32 descriptor
// bytes followed by the buffer, and comes back in the same layout with the answer; when the result
// is false it is left untouched.
bool BrenmoorModel::DriverCommand(std::vector<u8> &command)
{
    if (command.size() < 32)
        return false;
    QueueDescriptor desc;
    std::copy(command.begin(), command.begin() + 32, desc.begin());
    std::vector<u8> buffer(command.begin() + 32, command.end());
    // The length in the descriptor decides: a shorter buffer is filled up with zeros and a longer
    // one is cut.
    buffer.resize(DescGet16(desc, 4));
    // Raised around Carry so that the event sink keeps the events it causes for DriverEvent.
    from_driver_ = true;
    const DescriptorQueueEngine::Outcome outcome = engines_[BrenmoorFirmware::kPfQueue].Carry(desc, buffer);
    from_driver_ = false;
    if (outcome == DescriptorQueueEngine::Outcome::NoWriteBack || outcome == DescriptorQueueEngine::Outcome::Critical)
        return false;
    // Read again because the answer may have changed the length, so the caller gets just as many
    // buffer bytes as the answered descriptor states.
    buffer.resize(DescGet16(desc, 4));
    command.assign(desc.begin(), desc.end());
    command.insert(command.end(), buffer.begin(), buffer.end());
    return true;
}

// Hands out the oldest kept event with this opcode and removes it; events with other opcodes stay
// in their order. Only the descriptor is returned, as the sink keeps no payload.
bool BrenmoorModel::DriverEvent(u16 opcode, std::vector<u8> *event)
{
    for (auto it = driver_events_.begin(); it != driver_events_.end(); ++it) {
        if (DescGet16(*it, 2) == opcode) {
            event->assign(it->begin(), it->end());
            driver_events_.erase(it);
            return true;
        }
    }
    return false;
}

void BrenmoorModel::MirrorPortLink(bool up, u8 speed, bool configure)
{
    namespace bs = brenmoor_serdes;
    // Firmware speed bit: MAC speed code, PMD speed (bits 10:8 of the link
    // configuration) with its mode field, the lanes' PCS mode code (bits
    // 14:11 of lane register 0x8C8), and the count of the lanes' received
    // clock over the counter's window (125 MHz over 9.8304 ms for 1G, 322.27
    // MHz over 3.11296 ms for the 10G and 40G lanes); the optical modes of
    // each speed.
    static constexpr struct {
        u8 bit;
        u32 code, config, pcs_mode, clock_count;
    } kSpeeds[] = {
        {0x02, 0, 0, 0, 0},
        {0x04, 1, 2u << 8, 9, 1228800},            // 1G BX
        {0x08, 2, 4u << 8 | 2u << 2, 2, 1003200},  // 10G serial SFI
        {0x10, 3, 5u << 8 | 1u, 5, 1003200},       // 40G parallel XLPPI
        {0x20, 4, 0, 0, 0},
    };
    // A speed without a row, such as 25G with bit 0x40, leaves `row` at the end of the table, so
    // `known` has to be checked before row is used.
    const auto *row = std::find_if(std::begin(kSpeeds), std::end(kSpeeds), [speed](const auto &r) { return r.bit == speed; });
    const bool known = row != std::end(kSpeeds);
    // An up link at 40G gives 0x40000000 | 3 << 27 = 0x58000000. An unknown speed shows code 7, so
    // a down link without one reads 0x38000000.
    registers().Poke(kLinkStatus + 4 * port_, (up ? 0x40000000u : 0) | (known ? row->code : 7u) << 27);
    BrenmoorHssModel &serdes = windows_.serdes();
    serdes.SetLinkUp(port_, up);
    // The lanes' receivers follow the link: signal detect (bit 2 of 0xC50)
    // and the received-clock counter (bits 20:0 of 0x8C0) at the nominal
    // count of the speed's lane clock while the link is up, 0 without it.
    constexpr u32 kLaneSignal = 0xC50, kLaneClockCounter = 0x8C0;
    for (u32 lane = 0; lane < bs::kLanes; lane++) {
        const u32 base = lane * bs::kLaneSpan;
        const u32 signal = serdes.Peek(BrenmoorHssModel::kSerdes, base + kLaneSignal);
        serdes.Poke(BrenmoorHssModel::kSerdes, base + kLaneSignal, up ? signal | 1u << 2 : signal & ~(1u << 2));
        serdes.Poke(BrenmoorHssModel::kSerdes, base + kLaneClockCounter, up && known ? row->clock_count : 0);
    }
    // The MAC configuration and the PCS modes are touched only on the starting call, and only for
    // speeds with a configuration in the table: 100M and 20G stop here.
    if (!configure || !known || !row->config)
        return;
    serdes.Poke(BrenmoorHssModel::kMac, bs::kLinkConfig + 4 * port_, row->config);
    for (u32 lane = 0; lane < bs::kLanes; lane++)
        serdes.Poke(BrenmoorHssModel::kSerdes, lane * bs::kLaneSpan + kLanePcsMode, row->pcs_mode << 11);
}

// Shows the device busy and the firmware not ready, and undoes both after the given virtual time,
// or within this call when there is no clock. The trigger register and a PF reset that turns
// global share it.
void BrenmoorModel::StartGlobalReset(u64 duration_ns)
{
    RegisterFile &r = registers();
    r.Poke(kRstat, 0x1);
    r.Poke(kUld, 0);
    auto finish = [this] {
        registers().Poke(kRstat, 0);
        registers().Poke(kUld, kUldReady);
    };
    if (host_.clock)
        host_.clock->ScheduleAfter(duration_ns, finish);
    else
        finish();
}

// Reaches the admin-queue engines only; the VF queues keep their own timing.
void BrenmoorModel::SetAnswerDelayNs(u64 nanoseconds)
{
    for (DescriptorQueueEngine &engine : engines_)
        engine.SetAnswerDelayNs(nanoseconds);
}

bool BrenmoorModel::WriteLog(int which, const std::string &path) const
{
    // `which` is a queue number below kQueueCount and is used as the index as it stands.
    return WriteQueueLog(path, engines_[which].log());
}

} // namespace zkt::sim
