// The simulated OS network drivers, their interfaces and the socket requests
// that reach them.
#include "sim/core/netdriver_host.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "ethtool_records.h"
#include "sim/core/operation_faults.h"
#include "sim/gigabit/gbe_model.h"

namespace zkt::sim {

namespace {

// Plays the operating system's side of the network drivers: which driver holds which PCI function,
// the interface names that follow, and the sockets whose ioctls reach an interface. A request goes
// from Ioctl, which finds the function by interface name, through Ethtool, which goes by the
// record's command, to Eeprom for NVM access. Names, up flags and NVM state are kept by PCI
// address, so they outlast an unbind. One recursive mutex guards them; the private helpers rely on
// their caller holding it. Ioctl accepts only descriptors that Socket gave and Close has not taken
// back.
constexpr u32 kCapabilityLength = 16;
constexpr u32 kDriverStatusModule = 15;

// A command request to a function whose firmware takes commands: a write
// carries the command out and keeps its answer for the command reads that
// follow; an answer read gives the event of the opcode in the offset, busy
// until the firmware raised one.
int PeerRequest(DriverCommandPeer *peer, SimNvm &nvm, const ZEL_EEPROM_REQUEST &header, u8 *data, bool write)
{
    if (write) {
        nvm.command.assign(data, data + header.Length);
        // Dropping the old event keeps an answer read after this command from being met by an
        // event of an earlier one.
        nvm.event.clear();
        return peer->DriverCommand(nvm.command) ? 0 : EIO;
    }
    const std::vector<u8> *answer = &nvm.command;
    if (ZEL_NVM_TRANSACTION(header.Magic) == ZEL_NVM_ANSWER) {
        const u16 opcode = (u16)header.Offset;
        // Bytes 2 and 3 of an event are its opcode, low byte first: 0x34, 0x12 match offset
        // 0x1234. A held event that matches is served again without asking the peer, so it can be
        // read more than once.
        const bool held = nvm.event.size() >= 4 && (u16)(nvm.event[2] | nvm.event[3] << 8) == opcode;
        if (!held && !peer->DriverEvent(opcode, &nvm.event))
            return EBUSY;
        answer = &nvm.event;
    }
    // A read longer than the answer still succeeds and is padded with zeros: 6 bytes asked of a
    // 4-byte answer end in two zeros.
    for (u32 i = 0; i < header.Length; i++)
        data[i] = i < answer->size() ? (*answer)[i] : 0;
    return 0;
}

bool ValidAddress(const std::string &text, PciAddress *address)
{
    // Only the spelling ToString gives is accepted; a text that parses but is written another way
    // is refused.
    return PciAddress::Parse(text, address) && text == address->ToString();
}

// An EEPROM's words as the driver's NVM bytes (each word low byte first).
std::vector<u8> EepromBytes(const GbeEeprom &eeprom)
{
    std::vector<u8> bytes;
    bytes.reserve(eeprom.word_count() * 2);
    for (u16 word : eeprom.image()) {
        bytes.push_back((u8)word);
        bytes.push_back((u8)(word >> 8));
    }
    return bytes;
}

// Puts the words that [at, at + length) of the bytes touch back into the EEPROM.
void StoreEepromBytes(GbeEeprom &eeprom, const std::vector<u8> &bytes, u32 at, u32 length)
{
    // Words are stored whole, so bytes must hold the full image, not just the changed range. With
    // at 3 and length 2, words 1 and 2 are stored, taking bytes 2 to 5. The length test matters
    // for an odd at: without it, at 3 and length 0 would still store word 1.
    for (u32 word = at / 2; length && word * 2 < at + length; word++)
        eeprom.SetWord(word, (u16)(bytes[word * 2] | bytes[word * 2 + 1] << 8));
}

void CopyField(char *field, size_t size, const std::string &text)
{
    // Clearing first and copying at most size - 1 characters keeps the field terminated; a longer
    // text is cut, so a 32-byte field holds 31 characters.
    memset(field, 0, size);
    memcpy(field, text.data(), std::min(size - 1, text.size()));
}

} // namespace

const std::vector<std::string> &NetDriverHost::DefaultDrivers()
{
    static const std::vector<std::string> names = {"pyrk", "dulme", "ulvo", "ozuk"};
    return names;
}

NetDriverHost::NetDriverHost(Machine &machine, VirtualClock &clock) : machine_(machine), clock_(clock)
{
    for (const std::string &name : DefaultDrivers())
        AddDriver(name).module_version = "1.0.0-sim";
}

SimNetDriver &NetDriverHost::AddDriver(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A name that is already there gives back the existing driver with its settings kept.
    SimNetDriver &driver = drivers_[name];
    driver.name = name;
    return driver;
}

SimNetDriver *NetDriverHost::Driver(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = drivers_.find(name);
    return it == drivers_.end() ? nullptr : &it->second;
}

std::vector<std::string> NetDriverHost::DriverNames()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const auto &[name, driver] : drivers_)
        names.push_back(name);
    return names;
}

// Binds without the conditions of Bind: any spelling that parses will do, power and refuse_bind
// are not looked at, and a driver already on the function is replaced. The interface is up
// afterwards, where Bind leaves it down.
bool NetDriverHost::Attach(const std::string &location, const std::string &driver)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    PciAddress address;
    SimFunction *function = PciAddress::Parse(location, &address) ? machine_.Find(address) : nullptr;
    if (!function || !drivers_.count(driver))
        return false;
    function->SetOsDriver(driver);
    UpFlag(address) = true;
    return true;
}

int NetDriverHost::Bind(const std::string &driver_name, const std::string &text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SimNetDriver *driver = Driver(driver_name);
    PciAddress address;
    SimFunction *function = ValidAddress(text, &address) ? machine_.Find(address) : nullptr;
    if (!driver || !function || !function->powered())
        return ENODEV;
    // A function that has a driver answers EBUSY even when this driver would refuse the bind,
    // since this test comes first.
    if (!function->os_driver().empty())
        return EBUSY;
    if (driver->refuse_bind)
        return ENODEV;
    // May run long after Bind returned, so it captures the address rather than the function and
    // looks it up again: by then the function may be gone or have another driver, and nothing is
    // changed. Run at once, it takes the mutex a second time on the same thread, which the
    // recursive mutex allows.
    auto apply = [this, address, driver_name] {
        std::lock_guard<std::recursive_mutex> relock(mutex_);
        if (SimFunction *bound = machine_.Find(address); bound && bound->os_driver().empty()) {
            bound->SetOsDriver(driver_name);
            UpFlag(address) = false; // a new interface starts down
        }
    };
    // With a delay Bind answers 0 while the function still has no driver; the binding shows only
    // once the clock gets there.
    if (driver->bind_delay_ns)
        clock_.ScheduleAfter(driver->bind_delay_ns, apply);
    else
        apply();
    return 0;
}

int NetDriverHost::Unbind(const std::string &driver_name, const std::string &text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SimNetDriver *driver = Driver(driver_name);
    PciAddress address;
    SimFunction *function = ValidAddress(text, &address) ? machine_.Find(address) : nullptr;
    if (!driver || !function || function->os_driver() != driver_name)
        return ENODEV;
    // A driver that refuses to let go still answers 0, so the caller can tell only by looking at
    // the function's driver afterwards.
    if (!driver->refuse_unbind)
        function->SetOsDriver("");
    return 0;
}

std::vector<SimFunction *> NetDriverHost::BoundTo(const std::string &driver)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<SimFunction *> bound;
    for (SimFunction *function : machine_.Present()) {
        // The drivers_ test matters for an empty name: functions without a driver have an empty
        // os_driver and would otherwise all match it.
        if (function->os_driver() == driver && drivers_.count(driver))
            bound.push_back(function);
    }
    return bound;
}

std::vector<SimFunction *> NetDriverHost::Served()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<SimFunction *> served;
    for (SimFunction *function : machine_.Present()) {
        if (drivers_.count(function->os_driver()))
            served.push_back(function);
    }
    return served;
}

// The caller holds the mutex. A name is given on the first request and stays with the address, so
// a function that is unbound and bound again keeps it; the counter moves on only when a name is
// given.
std::string NetDriverHost::NameOf(SimFunction *function)
{
    auto it = names_.find(function->address());
    if (it != names_.end())
        return it->second;
    const std::string name = "eth" + std::to_string(next_name_++);
    names_[function->address()] = name;
    return name;
}

std::vector<std::string> NetDriverHost::Interfaces()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> names;
    for (SimFunction *function : machine_.Present()) {
        // Listing can itself give names: functions that have none yet are numbered here in address
        // order.
        if (drivers_.count(function->os_driver()))
            names.push_back(NameOf(function));
    }
    return names;
}

std::string NetDriverHost::InterfaceOf(const PciAddress &address)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SimFunction *function = machine_.Find(address);
    if (!function || !function->powered() || !drivers_.count(function->os_driver()))
        return "";
    return NameOf(function);
}

void NetDriverHost::NameInterface(const PciAddress &address, const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The name can be set before the function has a driver, and it replaces one given earlier.
    names_[address] = name;
}

// The caller holds the mutex. Functions without power or without a known driver are passed over,
// so their interface cannot be found although its name is kept. The search ends at the first match
// in address order and leaves unnamed functions after it without a name.
SimFunction *NetDriverHost::ServedFunction(const std::string &interface_name)
{
    for (SimFunction *function : machine_.Present()) {
        if (!drivers_.count(function->os_driver()))
            continue;
        // A named interface compares in place; one without a name yet gets
        // the next one, as NameOf gives it.
        auto named = names_.find(function->address());
        if (named != names_.end() ? named->second == interface_name : NameOf(function) == interface_name)
            return function;
    }
    return nullptr;
}

bool NetDriverHost::IsUp(const std::string &interface_name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SimFunction *function = ServedFunction(interface_name);
    return function && UpFlag(function->address());
}

// An existing entry is left as it is; only the first request for an address creates one. The
// reference serves both to read the flag and to set it.
bool &NetDriverHost::UpFlag(const PciAddress &address)
{
    // Interfaces of functions the topology bound come up with the host.
    return up_.try_emplace(address, true).first->second;
}

SimNvm &NetDriverHost::Nvm(const PciAddress &address)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return nvm_[address];
}

int NetDriverHost::Socket(int domain, int type, int)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (refuse_sockets) {
        errno = EMFILE;
        return -1;
    }
    // Only the low four bits hold the socket type; flags such as SOCK_CLOEXEC lie above them, so
    // 0x80002 still counts as a datagram socket.
    if (domain != 2 /* AF_INET */ || (type & 0xF) != 2 /* SOCK_DGRAM */) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    // Numbers only go up, so a closed descriptor is not handed out again and its later use gives
    // EBADF.
    const int descriptor = next_socket_++;
    sockets_.insert(descriptor);
    return descriptor;
}

int NetDriverHost::Close(int descriptor)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!sockets_.erase(descriptor)) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

size_t NetDriverHost::open_sockets()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return sockets_.size();
}

// The helpers return positive error numbers; only the end of this method turns them into the
// system call's form, -1 with errno set.
int NetDriverHost::Ioctl(int descriptor, unsigned long request, void *interface_request)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int error = 0;
    if (!sockets_.count(descriptor)) {
        error = EBADF;
    } else if (!interface_request) {
        error = EFAULT;
    } else {
        auto *record = static_cast<ZEL_INTERFACE_REQUEST *>(interface_request);
        // A name that fills the whole field has no terminator, hence the bounded length.
        const std::string name(record->Name, strnlen(record->Name, sizeof(record->Name)));
        SimFunction *function = ServedFunction(name);
        if (!function) {
            error = ENODEV;
        } else if (request == ZEL_SIOCGIFFLAGS) {
            record->Flags = UpFlag(function->address()) ? ZEL_INTERFACE_FLAG_UP : 0;
        } else if (request == ZEL_SIOCSIFFLAGS) {
            // Only the up bit is kept; other flags in the request are ignored.
            UpFlag(function->address()) = (record->Flags & ZEL_INTERFACE_FLAG_UP) != 0;
        } else if (request == ZEL_SIOCETHTOOL) {
            error = record->Data ? Ethtool(function, record->Data) : EFAULT;
        } else {
            error = ENOTTY;
        }
    }
    if (error) {
        errno = error;
        return -1;
    }
    return 0;
}

int NetDriverHost::Ethtool(SimFunction *function, void *record)
{
    // ServedFunction has already checked that the driver is known, so the lookup finds an entry
    // and does not create one.
    const SimNetDriver &driver = drivers_[function->os_driver()];
    if (!driver.answers_ethtool)
        return EOPNOTSUPP;
    u32 command;
    // The command is the first 32 bits of every record; copying it out asks no alignment of the
    // caller's buffer.
    memcpy(&command, record, sizeof(command));
    switch (command) {
    case ZEL_ETHTOOL_GET_DRIVER_INFO: {
        ZEL_DRIVER_INFO info = {};
        info.Command = command;
        CopyField(info.Driver, sizeof(info.Driver), driver.name);
        CopyField(info.Version, sizeof(info.Version), driver.version);
        CopyField(info.FirmwareVersion, sizeof(info.FirmwareVersion), driver.firmware_version);
        CopyField(info.BusInfo, sizeof(info.BusInfo), function->address().ToString());
        auto *gigabit = dynamic_cast<GigabitModel *>(function->model());
        // The length is in bytes: a gigabit EEPROM of 64 words reports 128. Other functions report
        // the size of their stored image.
        info.EepromDumpLength =
            gigabit ? gigabit->eeprom().word_count() * 2 : (u32)Nvm(function->address()).image.size();
        memcpy(record, &info, sizeof(info));
        return 0;
    }
    case ZEL_ETHTOOL_GET_EEPROM:
        return Eeprom(function, static_cast<u8 *>(record), false);
    case ZEL_ETHTOOL_SET_EEPROM:
        return Eeprom(function, static_cast<u8 *>(record), true);
    default:
        return EOPNOTSUPP;
    }
}

// The record is a header followed directly by header.Length data bytes, which a read fills in
// place. The first chain of tests either settles the request or finds its error; the second does
// the NVM access and runs only without an error. There is no early return, so failed requests
// reach the log too.
int NetDriverHost::Eeprom(SimFunction *function, u8 *record, bool write)
{
    const SimNetDriver &driver = drivers_[function->os_driver()];
    SimNvm &nvm = nvm_[function->address()];
    ZEL_EEPROM_REQUEST header;
    memcpy(&header, record, sizeof(header));
    u8 *data = record + sizeof(header);
    SimNvmRequest logged{header.Command, header.Magic, header.Offset, header.Length, {}, 0};
    if (write)
        logged.data.assign(data, data + header.Length);

    const u32 transaction = ZEL_NVM_TRANSACTION(header.Magic);
    const u32 module = ZEL_NVM_MODULE(header.Magic);
    // Reads and writes have a flag each, so an open read transfer does not let a write continue,
    // and both can be open together.
    bool &open = nvm.transfer_open[write ? 1 : 0];
    int error = 0;
    bool queued_error = !nvm.errors.empty();
    // Spared requests pass the queue untouched: with errors_spared 2 and one queued error, two
    // requests go by and the third fails.
    if (queued_error && nvm.errors_spared) {
        nvm.errors_spared--;
        queued_error = false;
    }
    // Injected failures come before the checks of the request, so a malformed request uses them up
    // as well. When this one strikes, the queued errors stay for later requests.
    if (OperationFaults::Fails(OperationKind::Nvm)) {
        error = EIO; // as a queued error
    } else if (queued_error) {
        error = nvm.errors.front();
        nvm.errors.pop_front();
    } else if (nvm.busy_answers) {
        error = EBUSY;
        // The value ~0u means busy for good and is not counted down; 3 gives three busy answers
        // and then lets requests through.
        if (nvm.busy_answers != ~0u)
            nvm.busy_answers--;
    } else if (auto refused = nvm.refused_writes.find(header.Offset); write && refused != nvm.refused_writes.end()) {
        // The refusal holds for one write that starts at exactly this offset; being erased, it
        // lets a retry through.
        error = refused->second;
        nvm.refused_writes.erase(refused);
    } else if (ZEL_NVM_DEVICE_ID(header.Magic) != function->config().Get(0x02, 2)) {
        error = EINVAL; // a request meant for another device
    } else if (transaction == ZEL_NVM_COMMAND && module == ZEL_NVM_CAPABILITY_MODULE && !write) {
        // A buffer under 16 bytes gets ENOMEM, and a longer one has only its first 16 bytes set. A
        // driver that does not know the query answers 0 and leaves the data as the caller passed
        // it.
        if (header.Length < kCapabilityLength && driver.knows_capability_query)
            error = ENOMEM;
        else if (driver.knows_capability_query)
            memcpy(data, nvm.capabilities.data(), kCapabilityLength);
    } else if (transaction == ZEL_NVM_COMMAND && module == kDriverStatusModule && !write) {
        // This read and the capability query are tested before the command peer, so they are
        // answered here even when the model takes commands itself.
        if (header.Length)
            data[0] = nvm.driver_status;
    } else if (auto *peer = dynamic_cast<DriverCommandPeer *>(function->model());
               peer && (transaction == ZEL_NVM_COMMAND || transaction == ZEL_NVM_ANSWER)) {
        error = PeerRequest(peer, nvm, header, data, write);
    } else if (transaction == ZEL_NVM_COMMAND || transaction == ZEL_NVM_ANSWER) {
        // A firmware command and its answer: this firmware echoes the command.
        if (write)
            nvm.command = logged.data;
        else
            for (u32 i = 0; i < header.Length; i++)
                data[i] = i < nvm.command.size() ? nvm.command[i] : 0;
    } else if (transaction == ZEL_NVM_CONTINUE || transaction == ZEL_NVM_LAST) {
        // A continuing or last request needs a transfer that a first one opened in the same
        // direction.
        if (!open)
            error = EINVAL; // no transfer to go on with
    } else if (transaction != ZEL_NVM_FIRST && transaction != ZEL_NVM_SINGLE && transaction != ZEL_NVM_ERASE &&
               transaction != ZEL_NVM_IMAGE) {
        error = EINVAL;
    }

    // Command and answer requests are left out: the chain above has already completed them, and
    // they must not touch the NVM.
    const bool nvm_access = transaction == ZEL_NVM_FIRST || transaction == ZEL_NVM_CONTINUE ||
                            transaction == ZEL_NVM_LAST || transaction == ZEL_NVM_SINGLE ||
                            transaction == ZEL_NVM_IMAGE || transaction == ZEL_NVM_ERASE;
    auto *nvm_peer = dynamic_cast<DriverCommandPeer *>(function->model());
    if (!error && nvm_access && nvm_peer) {
        // The peer gets the module and offset as they came: the module 0 rule, nvm_base and the
        // stored image below apply only to functions whose model is no peer.
        error = nvm_peer->DriverNvm(module, header.Offset, data, header.Length, write, transaction == ZEL_NVM_ERASE,
                                    transaction == ZEL_NVM_IMAGE);
        // A first request refused for a protected page still opened the
        // transaction that the words after it go on with.
        if (!error || (error == EACCES && transaction == ZEL_NVM_FIRST)) {
            if (transaction == ZEL_NVM_FIRST)
                open = true;
            else if (transaction == ZEL_NVM_LAST || transaction == ZEL_NVM_IMAGE)
                open = false;
        }
    } else if (!error && nvm_access) {
        if (module != 0) {
            error = EINVAL; // only module 0 is simulated
        } else if (header.Offset < nvm.nvm_base) {
            // Registers: whole double words of BAR 0.
            DeviceModel *model = function->model();
            // Offset 6 is refused because 6 % 4 is 2. Erasing has no meaning for a register, and a
            // function without a model has none to reach.
            if (header.Length != 4 || header.Offset % 4 || !model || transaction == ZEL_NVM_ERASE) {
                error = EINVAL;
            } else if (write) {
                u32 value;
                memcpy(&value, data, 4);
                model->Write(0, header.Offset, 4, value);
            } else {
                const u32 value = (u32)model->Read(0, header.Offset, 4);
                memcpy(data, &value, 4);
            }
        } else {
            // The gigabit port's NVM is its EEPROM; other functions have an image of their own.
            auto *gigabit = dynamic_cast<GigabitModel *>(function->model());
            std::vector<u8> eeprom_bytes;
            // These bytes are a copy, so changes to them reach the EEPROM only through
            // StoreEepromBytes below; another function's image is changed in place.
            if (gigabit)
                eeprom_bytes = EepromBytes(gigabit->eeprom());
            std::vector<u8> &image = gigabit ? eeprom_bytes : nvm.image;
            // With nvm_base 0x1000, offset 0x1010 is byte 0x10 of the image. The 64-bit type keeps
            // the sum below from wrapping: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits and pass the
            // size check.
            const u64 at = (u64)header.Offset - nvm.nvm_base;
            if (at + header.Length > image.size()) {
                error = EINVAL;
            } else if (transaction == ZEL_NVM_ERASE) {
                // Erased bytes read as 0xFF, as in flash memory.
                std::fill(image.begin() + (long)at, image.begin() + (long)(at + header.Length), 0xFF);
            } else if (write) {
                memcpy(image.data() + at, data, header.Length);
            } else {
                memcpy(data, image.data() + at, header.Length);
            }
            if (gigabit && !error && write)
                StoreEepromBytes(gigabit->eeprom(), eeprom_bytes, (u32)at, header.Length);
        }
        if (!error) {
            // A failed request leaves the flag as it was, and so does a single or erase request.
            if (transaction == ZEL_NVM_FIRST)
                open = true;
            else if (transaction == ZEL_NVM_LAST || transaction == ZEL_NVM_IMAGE)
                open = false;
        }
    }
    logged.error = error;
    // The log entry is added last because it carries the final error; for a write it also holds
    // the data sent.
    nvm.log.push_back(std::move(logged));
    return error;
}

} // namespace zkt::sim
