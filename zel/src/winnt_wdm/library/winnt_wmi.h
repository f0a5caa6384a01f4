// The one road to COM and the management service (WMI) in the Windows
// build: a connection to a namespace (COM started on the calling thread,
// the security set, the locator made, the server connected, the proxy
// blanket set), WQL queries answered row by row, class objects by path,
// method calls with in- and out-parameters, and the values read from them.
//
// COM is ended exactly once per connection and only when the connection
// started it; a process whose security was set before (RPC_E_TOO_LATE) goes
// on as if it had been set now; every enumeration step waits a bounded time,
// so a provider that does not answer ends the enumeration instead of the
// caller. Below the wrapper lies one seam (ComWmi): its real back end makes
// the COM calls, tests install a stand-in (sim/windows/).
//
// Texts read from the service are data: callers copy or convert them, they
// never hand them to a format.
#ifndef ZEL_WINNT_WMI_H
#define ZEL_WINNT_WMI_H

#include <functional>

#include "winnt_host.h"
#include "zel_types.h"

struct tagVARIANT;

namespace zel::winnt {

// COM results the wrapper and its callers tell apart.
constexpr long kComOk = 0;
constexpr long kComFalse = 1;                              // S_FALSE: already started on this thread
constexpr long kRpcTooLate = (long)0x80010119;             // security was set before
constexpr long kRpcChangedMode = (long)0x80010106;         // started before in the other model
constexpr long kRpcDisconnected = (long)0x80010108;        // no connection (released or never made)
constexpr long kComOutOfMemory = (long)0x8007000E;         // a COM text could not be made
constexpr long kWbemTimedOut = 0x40004;                    // WBEM_S_TIMEDOUT: no object within the wait
constexpr long kWbemNotFound = (long)0x80041002;           // WBEM_E_NOT_FOUND
constexpr u32 kComMultithreaded = 0;                       // COINIT_MULTITHREADED
constexpr u32 kComApartmentThreaded = 2;                   // COINIT_APARTMENTTHREADED
// Forward-only enumeration that returns at once (the flags of every query).
constexpr long kQueryFlags = 48;
// How long one enumeration step waits for the next object, in milliseconds.
constexpr long kNextWaitMilliseconds = 10000;
// CIM type of an unsigned 32-bit property.
constexpr long kCimUint32 = 19;

// The COM and WMI calls the wrapper makes, one method each. Objects are
// handles of the back end (0 is none) and each handle handed out is given
// back once through Release. Results are HRESULTs.
class ComWmi {
public:
    virtual ~ComWmi() = default;
    virtual long Initialize(u32 model) = 0; // CoInitializeEx
    virtual long InitializeSecurity() = 0;  // CoInitializeSecurity: default authentication, impersonation
    virtual void Uninitialize() = 0;        // CoUninitialize
    virtual long CreateLocator(Handle *locator) = 0;
    virtual long ConnectServer(Handle locator, const wchar_t *name_space, Handle *services) = 0;
    virtual long SetProxyBlanket(Handle services) = 0; // NT authentication, call level, impersonation
    virtual long ExecQuery(Handle services, const wchar_t *wql, long flags, Handle *enumerator) = 0;
    // One object; returned tells how many (0 or 1).
    virtual long Next(Handle enumerator, long timeout_milliseconds, Handle *object, u32 *returned) = 0;
    // The property's value into a VARIANT the caller has initialised.
    virtual long Get(Handle object, const wchar_t *name, tagVARIANT *value) = 0;
    virtual long GetObjectAt(Handle services, const wchar_t *path, Handle *object) = 0;
    // The method's input-parameter class (0 when the method takes none).
    virtual long GetMethod(Handle class_object, const wchar_t *method, Handle *input_class) = 0;
    virtual long SpawnInstance(Handle class_object, Handle *instance) = 0;
    virtual long Put(Handle object, const wchar_t *name, tagVARIANT *value, long cim_type) = 0;
    virtual long ExecMethod(Handle services, const wchar_t *path, const wchar_t *method, Handle input,
                            Handle *output) = 0;
    virtual void Release(Handle object) = 0;
};

ComWmi &CurrentComWmi();
// Installs a stand-in for the whole process; nullptr restores the real one.
void SetComWmi(ComWmi *com);

// A VARIANT owned by its holder and cleared when it goes or is read anew.
class WmiValue {
public:
    WmiValue();
    ~WmiValue();
    WmiValue(const WmiValue &) = delete;
    WmiValue &operator=(const WmiValue &) = delete;

    // A value of type unsigned 32-bit.
    static void Uint32(WmiValue &value, u32 number);

    tagVARIANT *Raw() { return reinterpret_cast<tagVARIANT *>(storage_); }
    const tagVARIANT *Raw() const { return reinterpret_cast<const tagVARIANT *>(storage_); }
    void Clear();
    u16 Type() const;
    // Empty or null.
    bool IsNull() const;
    // The COM text (length-prefixed UTF-16) of a text value, else null.
    const wchar_t *Text() const;
    // Integers of any width, booleans and texts of digits (the service
    // gives 64-bit properties as texts); false for anything else.
    bool AsInteger(long long *number) const;
    // Real numbers, and whatever AsInteger reads.
    bool AsReal(double *number) const;
    bool AsFlag(bool *flag) const;
    // The elements of a one-dimensional array of texts, from its lower to
    // its upper bound, each with its index (its COM text freed after the
    // call); false when the value is no such array or its bounds cannot be read.
    bool EachText(const std::function<void(long index, const wchar_t *text)> &each) const;
    // VariantChangeType in place; the COM result.
    long ChangeType(u16 type);

private:
    alignas(8) unsigned char storage_[24];
};

// A handle of the seam, given back when its holder goes.
class WmiObject {
public:
    WmiObject() = default;
    explicit WmiObject(Handle handle) : handle_(handle) {}
    ~WmiObject() { Reset(); }
    WmiObject(const WmiObject &) = delete;
    WmiObject &operator=(const WmiObject &) = delete;

    Handle Get() const { return handle_; }
    bool Present() const { return handle_ != 0; }
    // Releases what it holds and takes the new handle.
    void Reset(Handle handle = 0);
    // Where a seam call writes a new handle (the old one released first).
    Handle *Out();

    // The property's value; the value is cleared first.
    long Get(const wchar_t *name, WmiValue *value) const;
    long GetMethod(const wchar_t *method, WmiObject *input_class) const;
    long SpawnInstance(WmiObject *instance) const;
    long Put(const wchar_t *name, WmiValue &value, long cim_type) const;

private:
    Handle handle_ = 0;
};

// The step of a connection that failed.
enum class WmiStep { None, Initialize, Security, Locator, Connect, Blanket };

struct WmiConnectOptions {
    u32 model = kComMultithreaded;
    // COM already started on this thread in the same model (S_FALSE) fails
    // the connection (COM then ended again, once).
    bool refuse_started = false;
    // A failing proxy blanket fails the connection; otherwise only its
    // result is kept.
    bool blanket_required = true;
    // COM started on this thread in the other model (RPC_E_CHANGED_MODE)
    // fails the connection; otherwise the connection goes on over it and
    // owes it no end.
    bool refuse_other_model = false;
};

class WmiConnection {
public:
    WmiConnection() = default;
    ~WmiConnection() { Disconnect(); }
    WmiConnection(const WmiConnection &) = delete;
    WmiConnection &operator=(const WmiConnection &) = delete;

    // Connects to the namespace. 0 on success (RPC_E_TOO_LATE from the
    // security step counts as success); otherwise the failing step's result
    // (S_FALSE when COM was started before and the options refuse that),
    // with everything this call made released and COM ended when it
    // started it. A connection that is present is dropped first.
    long Connect(const wchar_t *name_space, const WmiConnectOptions &options = {});
    // Releases the services and the locator and ends COM when this
    // connection started it; again it does nothing.
    void Disconnect();
    bool Connected() const { return services_.Present(); }
    WmiStep FailedStep() const { return failed_step_; }
    // The result of the last seam call this connection made.
    long LastResult() const { return last_result_; }

    // Runs a WQL query: each row is handed to the callback and released
    // after it. Every step of the enumeration waits at most
    // kNextWaitMilliseconds; one that times out or fails ends it. The
    // query's own result (kRpcDisconnected without a connection, and then
    // nothing is called); ending, when given, receives the last step's result.
    long Query(const wchar_t *wql, const std::function<void(const WmiObject &row)> &each,
               long *ending = nullptr);
    // A class or an instance by its object path.
    long GetObjectAt(const wchar_t *path, WmiObject *object);
    // Runs a method of the object at the path with the input instance (may
    // be empty); output receives the out-parameters, when the method gives any.
    long ExecMethod(const wchar_t *path, const wchar_t *method, const WmiObject &input, WmiObject *output);

private:
    long Step(WmiStep step, long result);

    WmiObject locator_;
    WmiObject services_;
    bool com_started_ = false;
    WmiStep failed_step_ = WmiStep::None;
    long last_result_ = 0;
};

} // namespace zel::winnt

#endif
