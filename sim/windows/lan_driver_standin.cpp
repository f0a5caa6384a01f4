// The LAN-driver stand-in over the simulated host and the prefix's registry.
#include "sim/windows/lan_driver_standin.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "sim/windows/windows_standin.h"
#include "windevice_i.h"

namespace zkt::sim {

namespace {

// Plays the LAN drivers bound to simulated functions. Attach records a driver and writes the
// registry values that describe it; callers then find it through the class list, open one of its
// devices for Control, or go through the WMI calls in the order GetClass, GetMethod,
// SpawnInstance, Put, ExecMethod. Control and ExecMethod both end in StopOrStart, which changes
// the driver's state and logs an event. One recursive mutex guards the records, and device handles
// and WMI objects draw their numbers from one counter. Public flags of the class and of each
// driver make chosen steps fail.
constexpr u32 kErrorFileNotFound = 2;
constexpr u32 kErrorNotSupported = 50;
constexpr u32 kErrorInvalidParameter = 87;
constexpr long kRegistryFileNotFound = 2;
constexpr long kWbemInvalidParameter = (long)0x80041008;
constexpr long kWbemNotFound = (long)0x80041002;
constexpr zel::winnt::Handle kLanList = 0x40;

std::vector<u8> TextBytes(const std::string &text)
{
    std::vector<u8> bytes(text.begin(), text.end());
    // The terminating zero is part of the stored data, as registry readers expect of a string
    // value.
    bytes.push_back(0);
    return bytes;
}

std::wstring Wide(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring &text)
{
    std::string narrow;
    // Characters outside ASCII become '?', so the result has one char for each wchar_t.
    for (wchar_t c : text)
        narrow.push_back(c < 0x80 ? (char)c : '?');
    return narrow;
}

std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

} // namespace

LanDriverStandIn::~LanDriverStandIn()
{
    // keys_ holds the class, link and connection trees of each attached driver. The function's
    // enum key is not in it, so that key stays.
    for (const std::string &key : keys_)
        DeleteRegistryTree(key);
}

std::string LanDriverStandIn::LinkKey(const LanDriver &driver)
{
    std::string id = SimulatedDriver::InstanceId(*driver.function);
    const size_t slash = id.find('\\');
    // A backslash would split the name into two registry levels, so it becomes '#' and the whole
    // device name stays one key.
    if (slash != std::string::npos)
        id[slash] = '#';
    return std::string("System\\CurrentControlSet\\Control\\DeviceClasses\\") + zel::winnt::kNdisLanClass +
           "\\##?#PCI#" + id + "#" + zel::winnt::kNdisLanClass + "\\#" + driver.netcfg;
}

std::string LanDriverStandIn::ConnectionKey(const LanDriver &driver)
{
    return std::string("System\\CurrentControlSet\\Control\\Network\\") + zel::winnt::kNetworkAdapterClass + "\\" +
           driver.netcfg;
}

LanDriver &LanDriverStandIn::Attach(SimFunction &function, const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Attaching a function again only changes its driver name. Its identity, registry keys and
    // place in the list stay, and no second record appears.
    if (LanDriver *known = Of(function)) {
        known->driver = name;
        function.SetOsDriver(name);
        return *known;
    }
    // Each record has its own allocation, so the returned reference and the pointers in handles_
    // stay valid when drivers_ grows.
    auto driver = std::make_unique<LanDriver>();
    const unsigned number = (unsigned)drivers_.size();
    const PciAddress &at = function.address();
    driver->function = &function;
    driver->driver = name;
    const std::string id = SimulatedDriver::InstanceId(function);
    driver->instance_id = "PCI\\" + id;
    char text[128];
    // Built from the PCI address, so it differs between functions and is the same in each run.
    // Segment 0, bus 3, device 0, function 1 ends in 000003000100.
    snprintf(text, sizeof(text), "{5A1E0000-0000-4000-8000-%04X%02X%02X%02X00}", at.segment, at.bus, at.device,
             at.function);
    driver->netcfg = text;
    driver->description = "Simulated Gigabit Network Connection";
    // number is the count before this driver joins. The first gets the plain description and class
    // key 0010, the second " #2" and 0011. ExecMethod finds a driver by this name, so the suffix
    // keeps two adapters apart.
    driver->friendly_name = number ? driver->description + " #" + std::to_string(number + 1) : driver->description;
    snprintf(text, sizeof(text), "CrvnLanControl%02X%02X%02X", at.bus, at.device, at.function);
    driver->private_name = text;
    snprintf(text, sizeof(text), "%s\\%04u", zel::winnt::kNetworkAdapterClass, 10 + number);
    driver->class_key = text;

    // The registry's view of the bound driver.
    const std::string enum_key = std::string(WindowsStandIn::kEnumPci) + id;
    WriteRegistryValue(enum_key, "Driver", TextBytes(driver->class_key), 1);
    WriteRegistryValue(enum_key + "\\Control", "AllocConfig", WindowsStandIn::ResourcesOf(function), 8);
    // The resources now stand under Control as AllocConfig, and the boot list is removed so that a
    // reader does not find both.
    DeleteRegistryValue(enum_key + "\\LogConf", "BootConfig");
    const std::string class_key = "System\\CurrentControlSet\\Control\\Class\\" + driver->class_key;
    WriteRegistryValue(class_key, "NetCfgInstanceId", TextBytes(driver->netcfg), 1);
    WriteRegistryValue(class_key, "DriverDesc", TextBytes(driver->description), 1);
    std::string link_id = id;
    link_id[link_id.find('\\')] = '#';
    driver->symbolic_link = "\\\\?\\PCI#" + link_id + "#" + zel::winnt::kNdisLanClass + "\\" + driver->netcfg;
    WriteRegistryValue(LinkKey(*driver), "SymbolicLink", TextBytes(driver->symbolic_link), 1);
    WriteRegistryValue(ConnectionKey(*driver) + "\\Connection", "Name",
                       TextBytes("Ethernet " + std::to_string(number + 1)), 1);
    // Remembered for the destructor, which deletes these trees.
    keys_.push_back(class_key);
    keys_.push_back(LinkKey(*driver));
    keys_.push_back(ConnectionKey(*driver));
    function.SetOsDriver(name);
    drivers_.push_back(std::move(driver));
    return *drivers_.back();
}

LanDriver *LanDriverStandIn::Of(const SimFunction &function)
{
    // Attach calls this with the mutex already held, so the mutex has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const std::unique_ptr<LanDriver> &driver : drivers_)
        if (driver->function == &function)
            return driver.get();
    return nullptr;
}

void LanDriverStandIn::StopOrStart(LanDriver &driver, bool stop, const char *road)
{
    // The callers hold the mutex. An event is added even when the driver is already in the wanted
    // state, and road tells which way the request came: "private", "oid" or "wmi".
    driver.running = !stop;
    driver.function->SetOsDriver(stop ? "" : driver.driver);
    events.push_back({driver.function->address().ToString(), stop, road});
}

// The class list: the listed drivers in the order they were attached.

zel::winnt::Handle LanDriverStandIn::OpenLanList()
{
    // The list has no state of its own, so one fixed handle serves every opening.
    return list_fails ? zel::winnt::kClosedHandle : kLanList;
}

LanDriver *LanDriverStandIn::Listed(zel::winnt::Handle list, u32 index)
{
    if (list != kLanList)
        return nullptr;
    u32 at = 0;
    for (const std::unique_ptr<LanDriver> &driver : drivers_) {
        // Unlisted drivers take no index: with three drivers and the second unlisted, index 1 is
        // the third. The position is counted anew on each call, so changing a listed flag shifts
        // the drivers behind it. The callers hold the mutex.
        if (!driver->listed)
            continue;
        if (at++ == index)
            return driver.get();
    }
    return nullptr;
}

bool LanDriverStandIn::HasElement(zel::winnt::Handle list, u32 index)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return Listed(list, index) != nullptr;
}

bool LanDriverStandIn::InstanceId(zel::winnt::Handle list, u32 index, char *buffer, u32 size)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LanDriver *driver = Listed(list, index);
    // The + 1 is the terminating zero. If the text does not fit, the call fails and leaves the
    // buffer untouched instead of cutting the text.
    if (!driver || driver->instance_id.size() + 1 > size)
        return false;
    memcpy(buffer, driver->instance_id.c_str(), driver->instance_id.size() + 1);
    return true;
}

long LanDriverStandIn::DriverKeyValue(zel::winnt::Handle list, u32 index, const char *name, void *buffer, u32 *size)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LanDriver *driver = Listed(list, index);
    if (!driver)
        return kRegistryFileNotFound;
    // The driver key is the one the function's Driver value names.
    zel::winnt::Handle key = 0;
    // The path is read from the registry instead of taken from driver->class_key, so a changed or
    // deleted Driver value shows in the answer.
    const std::string enum_key = std::string(WindowsStandIn::kEnumPci) + SimulatedDriver::InstanceId(*driver->function);
    if (zel::winnt::RegistryOpen(enum_key.c_str(), &key) != 0)
        return kRegistryFileNotFound;
    char class_key[256] = {};
    // One byte less than the buffer, which starts zeroed, so class_key ends in a zero even if the
    // stored value has none.
    u32 bytes = sizeof(class_key) - 1;
    const long read = zel::winnt::RegistryQuery(key, "Driver", class_key, &bytes);
    // Closed before the result is tested, so the early return leaks no handle; key is then used
    // again for the class key.
    zel::winnt::RegistryClose(key);
    if (read != 0)
        return kRegistryFileNotFound;
    const std::string path = std::string("System\\CurrentControlSet\\Control\\Class\\") + class_key;
    if (zel::winnt::RegistryOpen(path.c_str(), &key) != 0)
        return kRegistryFileNotFound;
    const long answer = zel::winnt::RegistryQuery(key, name, buffer, size);
    zel::winnt::RegistryClose(key);
    return answer;
}

bool LanDriverStandIn::FriendlyName(zel::winnt::Handle list, u32 index, char *buffer, u32 size)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LanDriver *driver = Listed(list, index);
    // An empty friendly name counts as absent. ExecMethod then expects the description in its
    // place.
    if (!driver || driver->friendly_name.empty() || driver->friendly_name.size() + 1 > size)
        return false;
    memcpy(buffer, driver->friendly_name.c_str(), driver->friendly_name.size() + 1);
    return true;
}

bool LanDriverStandIn::DevNodeStatus(zel::winnt::Handle list, u32 index, u32 *status, u32 *problem)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LanDriver *driver = Listed(list, index);
    if (!driver || !driver->status_readable)
        return false;
    *status = driver->devnode_status;
    *problem = driver->devnode_problem;
    return true;
}

// OpenLanList allocates nothing, so there is nothing to free.
void LanDriverStandIn::DestroyList(zel::winnt::Handle) {}

// The NDIS and private devices.

zel::winnt::Handle LanDriverStandIn::OpenDevice(const char *name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::string asked = name ? name : "";
    // Noted before the search, so names that fail to open are in the list too.
    opened.push_back(asked);
    for (const std::unique_ptr<LanDriver> &driver : drivers_) {
        const bool by_id = Lower(asked) == Lower("\\\\.\\" + driver->netcfg);
        const bool by_link = asked.size() > 4 && asked.find(driver->netcfg) != std::string::npos &&
                             asked.compare(0, 4, "\\\\?\\") == 0;
        const bool by_private = asked == "\\\\.\\" + driver->private_name;
        if ((by_id && driver->ndis_opens) || (by_link && driver->link_opens) ||
            (by_private && driver->private_opens)) {
            const zel::winnt::Handle handle = next_handle_;
            next_handle_ += 4;
            // by_private decides which requests Control accepts on this handle.
            handles_[handle] = {driver.get(), by_private};
            return handle;
        }
    }
    last_error_ = kErrorFileNotFound;
    return zel::winnt::kClosedHandle;
}

bool LanDriverStandIn::Control(zel::winnt::Handle device, u32 code, const void *input, u32 input_size, void *output,
                               u32 output_size)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = handles_.find(device);
    // The first four bytes of the input hold the request number, so anything shorter is refused
    // before it is read.
    if (it == handles_.end() || !input || input_size < 4) {
        last_error_ = kErrorInvalidParameter;
        return false;
    }
    LanDriver &driver = *it->second.driver;
    u32 oid;
    memcpy(&oid, input, 4);
    const bool stop_or_start = oid == zel::winnt::kLanStopOid || oid == zel::winnt::kLanStartOid;
    if (it->second.is_private) {
        // The private device wants exactly one OID_INFO each way. A refused request returns before
        // any state changes.
        if (code != zel::winnt::kLanPrivateControl || input_size != sizeof(zel::winnt::OID_INFO) ||
            output_size != sizeof(zel::winnt::OID_INFO) || driver.private_refused) {
            last_error_ = kErrorNotSupported;
            return false;
        }
        // Worked on in a local copy, so input and output may be the same buffer. The caller gets
        // its own fields back with just Answer replaced, also for requests that neither stop nor
        // start.
        zel::winnt::OID_INFO info;
        memcpy(&info, input, sizeof(info));
        if (stop_or_start)
            StopOrStart(driver, oid == zel::winnt::kLanStopOid, "private");
        memcpy(info.Answer, &driver.private_answer, sizeof(info.Answer));
        memcpy(output, &info, sizeof(info));
        return true;
    }
    if (code != zel::winnt::kNdisQueryGlobalStats) {
        last_error_ = kErrorNotSupported;
        return false;
    }
    if (oid == zel::winnt::kLanDeviceNameOid && !driver.device_name_refused) {
        const std::string &answer = driver.private_name_answer.empty() ? driver.private_name
                                                                       : driver.private_name_answer;
        // The name as its bytes, terminated where the buffer has room.
        const size_t copied = answer.size() < output_size ? answer.size() : output_size;
        memcpy(output, answer.data(), copied);
        if (copied < output_size)
            ((char *)output)[copied] = 0;
        return true;
    }
    // With fewer than 8 output bytes the request falls through to the error below, and the driver
    // is neither stopped nor started.
    if (stop_or_start && !driver.oid_refused && output_size >= 8) {
        StopOrStart(driver, oid == zel::winnt::kLanStopOid, "oid");
        memset(output, 0, 8);
        return true;
    }
    last_error_ = kErrorNotSupported;
    return false;
}

void LanDriverStandIn::CloseDevice(zel::winnt::Handle device)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handles_.erase(device);
}

// The classes of root\wmi.

u32 LanDriverStandIn::Connect()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Counted even when connect_status reports a failure.
    connects++;
    return connect_status;
}

void LanDriverStandIn::Disconnect()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    disconnects++;
}

long LanDriverStandIn::GetClass(const wchar_t *name, zel::winnt::Handle *object)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A failure chosen for this step comes before all checks, so it is returned whatever class is
    // asked for.
    if (failing_step == WmiStep::GetClass)
        return failing_result;
    const std::wstring asked = name ? name : L"";
    if (!wmi_classes || (asked != Wide(zel::winnt::kWmiStopClass) && asked != Wide(zel::winnt::kWmiStartClass)))
        return kWbemNotFound;
    *object = next_handle_;
    next_handle_ += 4;
    // The middle field is the stage in the chain: 0 a class, 1 a method's input class, 2 an
    // instance. Each later call checks it, so a handle from the wrong stage is refused.
    objects_[*object] = {asked, 0, {}};
    return 0;
}

long LanDriverStandIn::GetMethod(zel::winnt::Handle object, const wchar_t *method, zel::winnt::Handle *input_class)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (failing_step == WmiStep::GetMethod)
        return failing_result;
    auto it = objects_.find(object);
    const std::wstring asked = method ? method : L"";
    // The class decides which method name is right: the stop class does not give out the start
    // method, nor the other way round.
    const bool stop = it != objects_.end() && it->second.class_name == Wide(zel::winnt::kWmiStopClass);
    if (it == objects_.end() || it->second.kind != 0 ||
        asked != Wide(stop ? zel::winnt::kWmiStopMethod : zel::winnt::kWmiStartMethod))
        return kWbemNotFound;
    *input_class = next_handle_;
    next_handle_ += 4;
    // The class name is copied along, so the caller may release the class object and go on with
    // this one.
    objects_[*input_class] = {it->second.class_name, 1, {}};
    return 0;
}

long LanDriverStandIn::SpawnInstance(zel::winnt::Handle input_class, zel::winnt::Handle *instance)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (failing_step == WmiStep::Spawn)
        return failing_result;
    auto it = objects_.find(input_class);
    if (it == objects_.end() || it->second.kind != 1)
        return kWbemInvalidParameter;
    *instance = next_handle_;
    next_handle_ += 4;
    objects_[*instance] = {it->second.class_name, 2, {}};
    // Both counts restart with each instance, so failing_index is relative to it: 1 makes the
    // second conversion or the second Put fail.
    text_changes_ = 0;
    puts_ = 0;
    return 0;
}

bool LanDriverStandIn::ChangeToText(u32 value, wchar_t *text, u32 chars)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The count moves only while this step is the one chosen to fail.
    if (failing_step == WmiStep::Text && text_changes_++ == failing_index)
        return false;
    swprintf(text, chars, L"%u", value);
    return true;
}

long LanDriverStandIn::Put(zel::winnt::Handle instance, const wchar_t *name, const wchar_t *text, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (failing_step == WmiStep::Put && puts_++ == failing_index)
        return failing_result;
    auto it = objects_.find(instance);
    if (it == objects_.end() || it->second.kind != 2 || !name)
        return kWbemInvalidParameter;
    // A value passed as a number is stored with a '#' in front, so 4 becomes "#4" and does not
    // pass for the text "4" that ExecMethod compares with.
    it->second.values[name] = text ? std::wstring(text) : L"#" + std::to_wstring(value);
    return 0;
}

long LanDriverStandIn::ExecMethod(const wchar_t *object_path, const wchar_t *method, zel::winnt::Handle input)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::wstring path = object_path ? object_path : L"";
    // Recorded before any check, so the paths of refused calls can be seen too.
    object_paths.push_back(path);
    auto it = objects_.find(input);
    if (it == objects_.end() || it->second.kind != 2)
        return kWbemInvalidParameter;
    // Copied before the chosen failure returns, so the parameters of a failing call can still be
    // examined. The instance's own values stay as put.
    parameters = it->second.values;
    if (failing_step == WmiStep::Exec)
        return failing_result;
    // The path names the class and, in quotes with its escapes, the
    // instance: the adapter's friendly name or, without one, its description.
    const std::wstring prefix = it->second.class_name + L".InstanceName=\"";
    // The prefix itself ends in a quote, so the length test makes sure that the last quote is a
    // second one and not the opening one.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() < prefix.size() + 1 || path.back() != L'"')
        return kWbemInvalidParameter;
    std::wstring instance;
    for (size_t at = prefix.size(); at + 1 < path.size(); at++) {
        // A backslash is dropped and the character after it taken as it is, so A\"B between the
        // quotes reads as A"B. The bound keeps a backslash from escaping the closing quote; there
        // it stands for itself.
        if (path[at] == L'\\' && at + 2 < path.size())
            at++;
        else if (path[at] == L'"')
            return kWbemInvalidParameter; // a quote that ends the text early
        instance.push_back(path[at]);
    }
    const bool stop = it->second.class_name == Wide(zel::winnt::kWmiStopClass);
    if (std::wstring(method ? method : L"") != Wide(stop ? zel::winnt::kWmiStopMethod : zel::winnt::kWmiStartMethod))
        return kWbemNotFound;
    // A parameter that was never put reads as empty text here and fails the comparison.
    if (parameters[L"Type"] != L"1" || parameters[L"Version"] != L"1" || parameters[L"Size"] != L"4")
        return kWbemInvalidParameter;
    for (const std::unique_ptr<LanDriver> &driver : drivers_) {
        const std::string &name = driver->friendly_name.empty() ? driver->description : driver->friendly_name;
        // The first match in attach order is taken. The listed flag is not looked at, so a driver
        // hidden from the class list can still be stopped this way.
        if (Narrow(instance) == name) {
            StopOrStart(*driver, stop, "wmi");
            return 0;
        }
    }
    return kWbemNotFound;
}

void LanDriverStandIn::Release(zel::winnt::Handle object)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    objects_.erase(object);
}

} // namespace zkt::sim
