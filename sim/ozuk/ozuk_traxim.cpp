// The simulator model's personality of the 100-gigabit model: its identity,
// flash-status and reset registers, its one admin queue on the shared
// queue engine in front of the firmware peer in the simulator's layouts,
// and the NVM image with the simulator's words.
#include <algorithm>
#include <iterator>

#include "sim/core/model_settings.h"
#include "sim/ozuk/ozuk_model.h"

namespace zkt::sim {

// Tail, head, length, base low, base high.
const RingRegisters OzukTraximModel::kAdminSend = {0x14E000, 0x106000, 0x15E000, 0x146000, 0x156000};
const RingRegisters OzukTraximModel::kAdminReceive = {0xC6000, 0x86000, 0x9E000, 0x8E000, 0x96000};

std::vector<std::string> OzukTraximModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    return names;
}

bool OzukTraximModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (std::find(std::begin(kOwnSettings), std::end(kOwnSettings), key) == std::end(kOwnSettings))
        return RefuseSetting(error, "the simulator model has no setting " + key);
    return OzukModel::Configure(key, value, error);
}

void OzukTraximModel::Attach(const DeviceHost &host)
{
    RegisterFileModel::Attach(host);
    firmware_.faults = &injected_faults(); // fault-command on the firmware peer
    RegisterFile &r = registers();
    r.Poke(kPfNumber, pf_);
    r.Poke(kFlashStatus, 0x1u | sr_size_code_ << 5 | 0x100u | 0x2000000u);
    r.Poke(kFlashAccess, blank_flash_ ? 0u : 0x40u);
    firmware_.pf = (u16)pf_;
    firmware_.simulator_layout = true;
    firmware_.SetClock(host.clock);
    if (!image_loaded_) {
        // The part-number block ("S00001-002": its size, then five words),
        // the boot configuration's OEM version, the DEV starter, map and
        // NVM versions.
        firmware_.nvm.SetBuiltWords({{0x15, 0xFAFA},
                                     {0x16, kPbaBlock},
                                     {kPbaBlock, 6},
                                     {kPbaBlock + 1, 0x5330},
                                     {kPbaBlock + 2, 0x3030},
                                     {kPbaBlock + 3, 0x3031},
                                     {kPbaBlock + 4, 0x2D30},
                                     {kPbaBlock + 5, 0x3032},
                                     {0x17, kBootConfig},
                                     {kBootConfig + 0x83, 0x0102},
                                     {kBootConfig + 0x84, 0x0304},
                                     {0x18, 0x0105},
                                     {0x29, 0x1003},
                                     {0x2A, 0x2117}});
        firmware_.nvm.Build(0);
    }
    firmware_.nvm.SetShadowRamWords(512u << sr_size_code_);
    firmware_.SetEventSink([this](OzukFirmware::Channel channel, const QueueDescriptor &event) {
        if (channel == OzukFirmware::kAdmin)
            engines_[OzukFirmware::kAdmin].PostEvent(event, {});
    });
    InstallResets();
    DescriptorQueueEngine &admin = engines_[OzukFirmware::kAdmin];
    admin.Install(Bar(0), host.memory, host.clock, kAdminSend, kAdminReceive,
                  [this](QueueDescriptor &desc, std::vector<u8> &buffer) {
                      return firmware_.Answer(OzukFirmware::kAdmin, desc, buffer);
                  });
    admin.SetFaults(&faults_);
}

void OzukTraximModel::DisableRings()
{
    registers().Poke(kAdminSend.len, 0);
    registers().Poke(kAdminReceive.len, 0);
}

} // namespace zkt::sim
