// The management service's stand-in: the COM/WMI seam answered from tables
// a test fills. Classes have rows of properties (texts, numbers, reals,
// flags, arrays of texts, nulls, unreadable ones); each step can be made to
// fail on demand, a query can fail or hang after some rows, the security
// step answers as a process that set it before; every handle is counted, so
// a test sees what is still held and what was used after its release.
#ifndef ZKT_SIM_WINDOWS_WMI_STANDIN_H
#define ZKT_SIM_WINDOWS_WMI_STANDIN_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "winnt_wmi.h"

namespace zkt::sim {

struct WmiStandInValue {
    enum class Kind { Null, Text, Integer, DecimalText, Real, Flag, Texts, Unreadable };
    Kind kind = Kind::Null;
    std::wstring text;
    std::vector<std::wstring> texts;
    long lower_bound = 0; // of an array of texts
    long long integer = 0;
    double real = 0;
    bool flag = false;

    static WmiStandInValue Null() { return {}; }
    static WmiStandInValue Text(const std::wstring &text);
    static WmiStandInValue Integer(long long value);
    // A 64-bit property, which the service gives as its decimal text.
    static WmiStandInValue Wide(unsigned long long value);
    static WmiStandInValue Real(double value);
    static WmiStandInValue Flag(bool value);
    static WmiStandInValue Texts(const std::vector<std::wstring> &texts, long lower_bound = 0);
    // Get answers a failure for it.
    static WmiStandInValue Unreadable();
};

using WmiStandInRow = std::map<std::wstring, WmiStandInValue>;

// One method call as the stand-in received it.
struct WmiStandInCall {
    std::wstring path;
    std::wstring method;
    std::map<std::wstring, std::wstring> inputs; // each put value as text
};

class WmiStandIn final : public zel::winnt::ComWmi {
public:
    WmiStandIn();
    ~WmiStandIn() override;
    WmiStandIn(const WmiStandIn &) = delete;
    WmiStandIn &operator=(const WmiStandIn &) = delete;

    // Installs this stand-in as the process's seam (removed by the destructor).
    void Install();

    // The results of the steps (0 succeeds).
    long initialize_result = 0;
    // The first security call answers this, every later one RPC_E_TOO_LATE
    // (the security of a process is set once).
    long security_result = 0;
    long locator_result = 0;
    long connect_result = 0;
    long blanket_result = 0;
    std::vector<std::wstring> namespaces = {L"ROOT\\CIMV2"};

    // The rows of each class (the name after FROM in a query).
    std::map<std::wstring, std::vector<WmiStandInRow>> classes;
    // Queries of these classes fail with this result.
    std::map<std::wstring, long> failing_queries;
    // Queries of these classes give this many rows and then time out.
    std::map<std::wstring, size_t> hanging_queries;

    // Method classes: class → method → the out-parameters it answers (the
    // class object exists when the class is named here).
    std::map<std::wstring, std::map<std::wstring, WmiStandInRow>> methods;
    long exec_method_result = 0;

    // What happened.
    int initialized = 0;   // successful starts
    int uninitialized = 0; // ends
    int security_calls = 0;
    std::vector<std::wstring> queries;
    std::vector<long> waits; // the timeout of each enumeration step
    std::vector<WmiStandInCall> calls;
    // Calls with a handle that was never given or was already released.
    int stale_uses = 0;
    // Handles given out and not yet released.
    size_t Held() const { return objects_.size(); }

    // ComWmi
    long Initialize(u32 model) override;
    long InitializeSecurity() override;
    void Uninitialize() override;
    long CreateLocator(zel::winnt::Handle *locator) override;
    long ConnectServer(zel::winnt::Handle locator, const wchar_t *name_space, zel::winnt::Handle *services) override;
    long SetProxyBlanket(zel::winnt::Handle services) override;
    long ExecQuery(zel::winnt::Handle services, const wchar_t *wql, long flags, zel::winnt::Handle *enumerator) override;
    long Next(zel::winnt::Handle enumerator, long timeout_milliseconds, zel::winnt::Handle *object,
              u32 *returned) override;
    long Get(zel::winnt::Handle object, const wchar_t *name, tagVARIANT *value) override;
    long GetObjectAt(zel::winnt::Handle services, const wchar_t *path, zel::winnt::Handle *object) override;
    long GetMethod(zel::winnt::Handle class_object, const wchar_t *method, zel::winnt::Handle *input_class) override;
    long SpawnInstance(zel::winnt::Handle class_object, zel::winnt::Handle *instance) override;
    long Put(zel::winnt::Handle object, const wchar_t *name, tagVARIANT *value, long cim_type) override;
    long ExecMethod(zel::winnt::Handle services, const wchar_t *path, const wchar_t *method, zel::winnt::Handle input,
                    zel::winnt::Handle *output) override;
    void Release(zel::winnt::Handle object) override;

private:
    enum class Kind { Locator, Services, Enumerator, Row, Class, InputClass, Instance };
    struct Object {
        Object(Kind made, std::wstring named) : kind(made), name(std::move(named)) {}
        Kind kind;
        std::wstring name;      // class of a query, class object or method
        size_t next = 0;        // an enumerator's next row
        WmiStandInRow row;      // a row's properties, an instance's puts
        std::wstring method;    // the method of an input class
    };
    zel::winnt::Handle Make(Object object);
    Object *Find(zel::winnt::Handle handle, Kind kind);

    std::map<zel::winnt::Handle, Object> objects_;
    zel::winnt::Handle next_handle_ = 0x1000;
    bool installed_ = false;
};

} // namespace zkt::sim

#endif
