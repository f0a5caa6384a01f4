// The simulated OS network drivers: which drivers the simulated kernel has,
// which functions they are bound to (a function's driver is the one its
// "driver" topology line or a later bind names), the network interface each
// bound function gets, and the requests on a datagram socket that reach them:
// ethtool driver information, the EEPROM read and write requests with the
// maker's NVM access word and transaction codes, and the interface flags.
// Binding and unbinding come from the driver files of the simulated sysfs.
//
// A driver's NVM space of module 0: the function's NVM at offsets from
// nvm_base up (a gigabit port's EEPROM words, low byte first, else the image
// of its SimNvm); below nvm_base, 4-byte accesses reach the function's MAC
// registers (its BAR 0). Module 14 with code 0xF00 is the capability query:
// 4 bytes answer ENOMEM (more room wanted), 16 bytes the capability block;
// module 15 the driver's status byte. Commands of a function whose model is a
// DriverCommandPeer go to its firmware; other drivers echo them.
#ifndef ZKT_SIM_NETDRIVER_HOST_H
#define ZKT_SIM_NETDRIVER_HOST_H

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os_platform.h"
#include "sim/core/machine.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

// How one simulated network driver behaves.
struct SimNetDriver {
    std::string name;
    std::string version = "1.0.0-sim";    // what it reports for an interface
    std::string module_version;           // its module's version ("" none)
    std::string firmware_version = "0.1";
    bool refuse_bind = false;             // bind writes fail with ENODEV and bind nothing
    bool refuse_unbind = false;           // unbind writes are taken, the device stays bound
    u64 bind_delay_ns = 0;                // a bind takes effect after this (virtual) time
    bool answers_ethtool = true;          // false: every ethtool request fails with EOPNOTSUPP
    bool knows_capability_query = true;   // false: the 4-byte query is answered like a read
};

// A function whose firmware takes the admin commands its network driver
// passes on: the driver's command requests of module 0 carry a 32-byte
// descriptor and its data, its answer requests read the write-back, or the
// event of an opcode.
class DriverCommandPeer {
public:
    virtual ~DriverCommandPeer() = default;
    // Carries out one command, answering in place; false: no answer.
    virtual bool DriverCommand(std::vector<u8> &command) = 0;
    // Takes the event of this opcode that a command raised; false: none yet.
    virtual bool DriverEvent(u16 opcode, std::vector<u8> *event) = 0;
    // An NVM request (read, write, erase or checksum update) on the module
    // with this number; 0 or the OS error number it answers.
    virtual int DriverNvm(u32 module, u32 offset, u8 *data, u32 length, bool write, bool erase, bool checksum) = 0;
};

// One EEPROM request as the driver saw it.
struct SimNvmRequest {
    u32 command;
    u32 magic;
    u32 offset;
    u32 length;
    std::vector<u8> data; // the bytes written
    int error;            // what it answered (0 done)
};

// The NVM side of a function a network driver serves.
struct SimNvm {
    // The NVM of a function that has no EEPROM model of its own.
    std::vector<u8> image = std::vector<u8>(0x10000, 0xFF);
    u32 nvm_base = 0;
    std::array<u8, 16> capabilities{};
    // OS errors the next requests answer, in order (then the normal answer),
    // once errors_spared requests have been answered as usual.
    std::deque<int> errors;
    u32 errors_spared = 0;
    // Requests answered EBUSY before the next normal answer; ~0u: always.
    u32 busy_answers = 0;
    // A write request at this byte offset answers this OS error once, and
    // writes nothing (the requests before it are answered as usual).
    std::map<u32, int> refused_writes;
    std::vector<SimNvmRequest> log;
    // An open multi-part transfer per direction (0 read, 1 write).
    bool transfer_open[2] = {false, false};
    std::vector<u8> command; // the last firmware command written (its answer for a command peer)
    std::vector<u8> event;   // the event an answer read took
    u8 driver_status = 0;    // the status byte of module 15 (0 idle)
};

class NetDriverHost final : public zel::os::NetworkDriverTransport {
public:
    // The drivers every simulated kernel has: the families' drivers.
    static const std::vector<std::string> &DefaultDrivers();

    NetDriverHost(Machine &machine, VirtualClock &clock);

    SimNetDriver &AddDriver(const std::string &name);
    // Null for a driver the kernel does not have.
    SimNetDriver *Driver(const std::string &name);
    std::vector<std::string> DriverNames();
    // Binds the function to a driver at once (as a topology "driver" line);
    // false when there is no such function or driver.
    bool Attach(const std::string &location, const std::string &driver);

    // Binding through the driver files: 0 or the OS error number.
    int Bind(const std::string &driver, const std::string &address);
    int Unbind(const std::string &driver, const std::string &address);
    // The functions a network driver has bound.
    std::vector<SimFunction *> BoundTo(const std::string &driver);
    // Every function some network driver has bound, in address order.
    std::vector<SimFunction *> Served();

    // Interfaces: each function bound to a network driver has one, named when
    // first seen ("eth0", "eth1", ... in that order) and keeping its name.
    std::vector<std::string> Interfaces();
    std::string InterfaceOf(const PciAddress &address);
    void NameInterface(const PciAddress &address, const std::string &name);
    bool IsUp(const std::string &interface_name);

    SimNvm &Nvm(const PciAddress &address);

    // NetworkDriverTransport
    int Socket(int domain, int type, int protocol) override;
    int Ioctl(int descriptor, unsigned long request, void *interface_request) override;
    int Close(int descriptor) override;

    size_t open_sockets();
    bool refuse_sockets = false; // sockets fail with EMFILE

private:
    SimFunction *ServedFunction(const std::string &interface_name); // null: no such interface
    std::string NameOf(SimFunction *function);
    bool &UpFlag(const PciAddress &address);
    int Ethtool(SimFunction *function, void *record);
    int Eeprom(SimFunction *function, u8 *record, bool write);

    Machine &machine_;
    VirtualClock &clock_;
    std::recursive_mutex mutex_;
    std::map<std::string, SimNetDriver> drivers_;
    std::map<PciAddress, std::string> names_;
    std::map<PciAddress, bool> up_;
    std::map<PciAddress, SimNvm> nvm_;
    std::set<int> sockets_;
    int next_socket_ = 100;
    u32 next_name_ = 0;
};

} // namespace zkt::sim

#endif
