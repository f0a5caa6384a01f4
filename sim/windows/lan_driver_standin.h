// The maker's LAN driver as the Windows stand-in serves it, per simulated
// function with a bound OS driver: the function's element of the NDIS LAN
// interface class (driver key, friendly name, device-node status), its NDIS
// device answering the stop, start and device-name OIDs, the private control
// device taking an OID_INFO, and the stop and start classes in root\wmi. A
// stop unbinds the function's OS driver and a start binds it again; every one
// is recorded with the road it came by. Failures are set per driver.
#ifndef ZKT_SIM_WINDOWS_LAN_DRIVER_STANDIN_H
#define ZKT_SIM_WINDOWS_LAN_DRIVER_STANDIN_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/simulation.h"
#include "windevice_host.h"

namespace zkt::sim {

// One function's LAN driver.
struct LanDriver {
    SimFunction *function = nullptr;
    std::string driver;        // the OS driver's name, bound again at each start
    std::string instance_id;   // as the class list gives it ("PCI\\VEN_...")
    std::string netcfg;        // the network configuration ID ("{...}")
    std::string description;   // DriverDesc
    std::string friendly_name; // the friendly-name property; none when empty
    std::string private_name;  // the private control device, without "\\\\.\\"
    std::string class_key;     // the driver key below Control\Class
    std::string symbolic_link; // the LAN interface's link, as the registry has it
    bool running = true;

    // The device-node status bits and problem code.
    u32 devnode_status = 0x0180200A;
    u32 devnode_problem = 0;
    bool status_readable = true;

    // Failures on demand.
    bool listed = true;              // the element is in the class list
    bool ndis_opens = true;          // "\\\\.\\{netcfg}" opens
    bool link_opens = true;          // the symbolic link (a device name) opens
    bool oid_refused = false;        // the NDIS device refuses the stop and start OIDs
    bool device_name_refused = false;
    bool private_opens = true;
    bool private_refused = false;    // the private control code fails
    std::string private_name_answer; // what the device-name OID answers, when not the name
    u64 private_answer = 0;          // the answer bytes of an OID_INFO
};

// A stop or start as the driver saw it.
struct LanEvent {
    std::string function; // "bb:dd.f"
    bool stop;
    std::string road; // "oid", "private" or "wmi"
};

// The steps of a WMI method call that can be made to fail.
enum class WmiStep { None, GetClass, GetMethod, Spawn, Text, Put, Exec };

class LanDriverStandIn final : public zel::winnt::LanClassDevices,
                               public zel::winnt::NetworkDevices,
                               public zel::winnt::WmiMethods {
public:
    explicit LanDriverStandIn(Simulation &simulation) : sim_(simulation) {}
    ~LanDriverStandIn() override;
    LanDriverStandIn(const LanDriverStandIn &) = delete;
    LanDriverStandIn &operator=(const LanDriverStandIn &) = delete;

    // Binds the driver to the function and writes its registry keys: the
    // Driver value and allocated configuration under Enum\PCI, the driver
    // key, the LAN interface's symbolic link and the connection name.
    LanDriver &Attach(SimFunction &function, const std::string &driver);
    LanDriver *Of(const SimFunction &function);
    const std::vector<std::unique_ptr<LanDriver>> &drivers() const { return drivers_; }
    // The LAN interface's symbolic link key of a driver.
    static std::string LinkKey(const LanDriver &driver);
    static std::string ConnectionKey(const LanDriver &driver);

    // LanClassDevices
    zel::winnt::Handle OpenLanList() override;
    bool HasElement(zel::winnt::Handle list, u32 index) override;
    bool InstanceId(zel::winnt::Handle list, u32 index, char *buffer, u32 size) override;
    long DriverKeyValue(zel::winnt::Handle list, u32 index, const char *name, void *buffer, u32 *size) override;
    bool FriendlyName(zel::winnt::Handle list, u32 index, char *buffer, u32 size) override;
    bool DevNodeStatus(zel::winnt::Handle list, u32 index, u32 *status, u32 *problem) override;
    void DestroyList(zel::winnt::Handle list) override;

    // NetworkDevices
    zel::winnt::Handle OpenDevice(const char *name) override;
    bool Control(zel::winnt::Handle device, u32 code, const void *input, u32 input_size, void *output,
                 u32 output_size) override;
    void CloseDevice(zel::winnt::Handle device) override;
    u32 LastError() override { return last_error_; }

    // WmiMethods
    u32 Connect() override;
    void Disconnect() override;
    long GetClass(const wchar_t *name, zel::winnt::Handle *object) override;
    long GetMethod(zel::winnt::Handle object, const wchar_t *method, zel::winnt::Handle *input_class) override;
    long SpawnInstance(zel::winnt::Handle input_class, zel::winnt::Handle *instance) override;
    bool ChangeToText(u32 value, wchar_t *text, u32 chars) override;
    long Put(zel::winnt::Handle instance, const wchar_t *name, const wchar_t *text, u32 value) override;
    long ExecMethod(const wchar_t *object_path, const wchar_t *method, zel::winnt::Handle input) override;
    void Release(zel::winnt::Handle object) override;

    // State that tests set.
    bool list_fails = false;      // no class list is made
    u32 connect_status = 0;       // what Connect answers
    bool wmi_classes = true;      // the LAN driver registered its classes
    WmiStep failing_step = WmiStep::None;
    u32 failing_index = 0;        // which text change or put fails
    long failing_result = (long)0x80041002; // WBEM_E_NOT_FOUND

    // What tests read.
    std::vector<LanEvent> events;
    std::vector<std::string> opened;          // every device name asked to open
    std::vector<std::wstring> object_paths;   // every object path executed
    std::map<std::wstring, std::wstring> parameters; // the last call's parameters
    unsigned connects = 0, disconnects = 0;
    unsigned open_handles() const { return (unsigned)handles_.size(); }
    unsigned live_objects() const { return (unsigned)objects_.size(); }

private:
    struct OpenDeviceEntry {
        LanDriver *driver;
        bool is_private;
    };
    struct WmiObject {
        std::wstring class_name; // a class, its input class or an input instance
        int kind;                // 0 class, 1 input class, 2 instance
        std::map<std::wstring, std::wstring> values;
    };
    LanDriver *Listed(zel::winnt::Handle list, u32 index);
    void StopOrStart(LanDriver &driver, bool stop, const char *road);

    Simulation &sim_;
    std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<LanDriver>> drivers_;
    std::vector<std::string> keys_;
    std::map<zel::winnt::Handle, OpenDeviceEntry> handles_;
    std::map<zel::winnt::Handle, WmiObject> objects_;
    zel::winnt::Handle next_handle_ = 0x5000;
    u32 last_error_ = 0;
    u32 text_changes_ = 0;
    u32 puts_ = 0;
};

} // namespace zkt::sim

#endif
