// The system-on-chip controller (kind "palmgate"): a personality of the
// 100-gigabit model (sim/ozuk/ozuk_model.h) whose firmware peer, queues,
// statistics registers, link status (0x0607), PHY capabilities (0x0600),
// port options (0x06EA), DNL P-Stores (0x0683) and cages it keeps, with the
// board around the controller:
//   - MAC registers: the function's logical port in 0x1D2400 + 4 x PF (a
//     knob makes that read fail: it answers 0xDEADBEEF), the mux bit 2 of
//     0xB81E0; the debug bit 0 of 0x75750 is the 100-gigabit model's
//     `debug-nvm`;
//   - the side band's destination 2 is the Jastro SerDes firmware's TESK
//     space 2 (sim/jastro/jastro_firmware_model.h); a knob answers the next
//     n side-band reads with 0xDEADBEEF;
//   - the link topology (0x06E0): the cage node (context 2, type 6) of a
//     port as the 100-gigabit peer answers it, of the function's own port
//     when the query names none; a failure injected per port; the board's
//     external PHY (its node and MDIO) as every 100-gigabit function has it
//     (sim/ozuk/ozuk_ext_phy.h);
//   - a descriptor log: per command one line of the opcode, the request and
//     answer descriptors and the buffers in and out, in hexadecimal.
//
// Topology settings, besides every setting of `ozuk`:
//   mac-port          0-7: the logical port of the function          (the PF)
//   mac-port-fail     yes | no: the port-number register's read fails    (no)
//   muxed             yes | no: bit 2 of 0xB81E0                          (no)
//   gpio-part         io|expander:part: a GPIO controller's part number
//   topology-fail     port|own:code: that cage query answers the code
//                     (repeatable)
//   descriptor-log    a file: one line per command, appended          (none)
//   sideband-deadbeef n: the next n side-band reads answer 0xDEADBEEF   (0)
//   jastro            key:value: a setting of that model
#ifndef ZKT_SIM_PALMGATE_PALMGATE_MODEL_H
#define ZKT_SIM_PALMGATE_PALMGATE_MODEL_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/jastro/jastro_firmware_model.h"
#include "sim/ldrv/ldrv_phy_model.h"
#include "sim/ozuk/ozuk_model.h"
#include "sim/quillon/quillon_phy_model.h"

namespace zkt::sim {

class PalmgateModel : public OzukModel {
public:
    static constexpr const char *kKind = "palmgate";
    static constexpr const char *kPalmgateSettings[] = {"mac-port",       "mac-port-fail",     "muxed",     "gpio-part",
                                                         "topology-fail",  "descriptor-log",    "sideband-deadbeef",
                                                         "jastro"};
    static constexpr u32 kMuxRegister = 0xB81E0, kMuxBit = 0x4;
    static constexpr u16 kQuillonPart = 0x31, kLdrvPart = 0x32;
    static constexpr int kOwnPort = -1;
    // The GPIO controllers' topology nodes (node type 1) by context: the IO
    // controller (context 0, part 0) and the I/O expander (context 3, part
    // 0x21); their handles.
    static constexpr u8 kIoContext = 0, kExpanderContext = 3;
    static constexpr u16 kIoHandle = 0x40, kExpanderHandle = 0x41;

    std::string Kind() const override { return kKind; }
    std::vector<std::string> Settings() const override;
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    void Attach(const DeviceHost &host) override;

    // The board: its logical port, the PHY node and its model.
    u32 mac_port() const { return mac_port_; }
    JastroFirmwareModel &jastro() { return *jastro_; }
    LdrvPhyModel *ldrv() { return ext_phy_.ldrv(); }
    QuillonPhyModel *quillon() { return ext_phy_.quillon(); }
    // Knobs: the next n side-band reads answer 0xDEADBEEF; a cage query of a
    // port (kOwnPort: naming none) answers a return code.
    void SetSidebandDeadReads(u32 reads) { dead_sideband_reads_ = reads; }
    void FailTopology(int port, u8 code) { topology_failures_[port] = code; }
    void ClearTopologyFailures() { topology_failures_.clear(); }
    // The PHY node's handle and part number (absent: return code 2).
    void SetPhyNode(bool present, u16 handle, u16 part) { ext_phy_.SetPhyNode(present, handle, part); }

private:
    bool ConfigureBoard(const std::string &key, const std::string &value, std::string *error, bool *handled);
    bool Personality(QueueDescriptor &desc, u8 *rc);
    bool Topology(QueueDescriptor &desc, u8 *rc);
    bool Sideband(u8 destination, bool write, u32 address, u32 *value, bool *ok);
    void LogDescriptors(const OzukFirmware::Command &command) const;

    int mac_port_setting_ = -1;
    u32 mac_port_ = 0;
    bool mac_port_fail_ = false;
    bool muxed_ = false;
    std::map<int, u8> topology_failures_;
    std::map<u8, std::pair<u16, u16>> gpio_nodes_ = {{kIoContext, {kIoHandle, 0}},
                                                     {kExpanderContext, {kExpanderHandle, 0x21}}};
    std::string descriptor_log_;
    u32 dead_sideband_reads_ = 0;
    // The Jastro model needs the host's clock: its settings wait for Attach.
    std::vector<std::pair<std::string, std::string>> jastro_settings_;
    std::unique_ptr<JastroFirmwareModel> jastro_;
};

} // namespace zkt::sim

#endif
