// The COM and WMI wrapper and the real back end of its seam.
#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cwchar>

#include "winnt_wmi.h"

namespace zel::winnt {

static_assert(sizeof(VARIANT) <= 24 && alignof(VARIANT) <= 8, "a VARIANT fits the value's storage");

namespace {

template <typename T> T *As(Handle handle)
{
    return reinterpret_cast<T *>(static_cast<uintptr_t>(handle));
}

Handle FromPointer(void *pointer)
{
    return static_cast<Handle>(reinterpret_cast<uintptr_t>(pointer));
}

// A COM text made from a wide text, freed when it goes; null when it cannot
// be made.
class ComText {
public:
    explicit ComText(const wchar_t *text) : text_(text ? SysAllocString(text) : nullptr) {}
    ~ComText() { SysFreeString(text_); }
    ComText(const ComText &) = delete;
    ComText &operator=(const ComText &) = delete;
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

class RealComWmi final : public ComWmi {
public:
    long Initialize(u32 model) override { return CoInitializeEx(nullptr, model); }
    long InitializeSecurity() override
    {
        return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    }
    void Uninitialize() override { CoUninitialize(); }
    long CreateLocator(Handle *locator) override
    {
        IWbemLocator *made = nullptr;
        const HRESULT result =
            CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, (void **)&made);
        *locator = SUCCEEDED(result) ? FromPointer(made) : 0;
        return result;
    }
    long ConnectServer(Handle locator, const wchar_t *name_space, Handle *services) override
    {
        *services = 0;
        ComText text(name_space);
        if (!text.get())
            return kComOutOfMemory;
        IWbemServices *made = nullptr;
        const HRESULT result =
            As<IWbemLocator>(locator)->ConnectServer(text.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &made);
        if (SUCCEEDED(result))
            *services = FromPointer(made);
        return result;
    }
    long SetProxyBlanket(Handle services) override
    {
        return CoSetProxyBlanket(As<IUnknown>(services), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                 RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    }
    long ExecQuery(Handle services, const wchar_t *wql, long flags, Handle *enumerator) override
    {
        *enumerator = 0;
        ComText language(L"WQL");
        ComText query(wql);
        if (!language.get() || !query.get())
            return kComOutOfMemory;
        IEnumWbemClassObject *made = nullptr;
        const HRESULT result = As<IWbemServices>(services)->ExecQuery(language.get(), query.get(), flags, nullptr, &made);
        if (SUCCEEDED(result))
            *enumerator = FromPointer(made);
        return result;
    }
    long Next(Handle enumerator, long timeout_milliseconds, Handle *object, u32 *returned) override
    {
        IWbemClassObject *got = nullptr;
        ULONG count = 0;
        const HRESULT result = As<IEnumWbemClassObject>(enumerator)->Next(timeout_milliseconds, 1, &got, &count);
        *returned = count;
        *object = count ? FromPointer(got) : 0;
        return result;
    }
    long Get(Handle object, const wchar_t *name, tagVARIANT *value) override
    {
        return As<IWbemClassObject>(object)->Get(name, 0, value, nullptr, nullptr);
    }
    long GetObjectAt(Handle services, const wchar_t *path, Handle *object) override
    {
        *object = 0;
        ComText text(path);
        if (!text.get())
            return kComOutOfMemory;
        IWbemClassObject *got = nullptr;
        const HRESULT result = As<IWbemServices>(services)->GetObject(text.get(), 0, nullptr, &got, nullptr);
        if (SUCCEEDED(result))
            *object = FromPointer(got);
        return result;
    }
    long GetMethod(Handle class_object, const wchar_t *method, Handle *input_class) override
    {
        IWbemClassObject *input = nullptr;
        const HRESULT result = As<IWbemClassObject>(class_object)->GetMethod(method, 0, &input, nullptr);
        *input_class = SUCCEEDED(result) ? FromPointer(input) : 0;
        return result;
    }
    long SpawnInstance(Handle class_object, Handle *instance) override
    {
        IWbemClassObject *made = nullptr;
        const HRESULT result = As<IWbemClassObject>(class_object)->SpawnInstance(0, &made);
        *instance = SUCCEEDED(result) ? FromPointer(made) : 0;
        return result;
    }
    long Put(Handle object, const wchar_t *name, tagVARIANT *value, long cim_type) override
    {
        return As<IWbemClassObject>(object)->Put(name, 0, value, cim_type);
    }
    long ExecMethod(Handle services, const wchar_t *path, const wchar_t *method, Handle input,
                    Handle *output) override
    {
        *output = 0;
        ComText object_path(path);
        ComText method_name(method);
        if (!object_path.get() || !method_name.get())
            return kComOutOfMemory;
        IWbemClassObject *out = nullptr;
        const HRESULT result = As<IWbemServices>(services)->ExecMethod(
            object_path.get(), method_name.get(), 0, nullptr, As<IWbemClassObject>(input), &out, nullptr);
        if (out)
            *output = FromPointer(out);
        return result;
    }
    void Release(Handle object) override { As<IUnknown>(object)->Release(); }
};

RealComWmi g_wmi_real;
std::atomic<ComWmi *> g_wmi_stand_in{nullptr};

VARIANT *Variant(tagVARIANT *value)
{
    return value;
}

} // namespace

ComWmi &CurrentComWmi()
{
    ComWmi *installed = g_wmi_stand_in.load();
    return installed ? *installed : g_wmi_real;
}

void SetComWmi(ComWmi *com)
{
    g_wmi_stand_in = com;
}

// The value.

WmiValue::WmiValue()
{
    VariantInit(Variant(Raw()));
}

WmiValue::~WmiValue()
{
    VariantClear(Variant(Raw()));
}

void WmiValue::Clear()
{
    VariantClear(Variant(Raw()));
}

void WmiValue::Uint32(WmiValue &value, u32 number)
{
    value.Clear();
    value.Raw()->vt = VT_UI4;
    value.Raw()->ulVal = number;
}

u16 WmiValue::Type() const
{
    return Raw()->vt;
}

bool WmiValue::IsNull() const
{
    return Type() == VT_EMPTY || Type() == VT_NULL;
}

const wchar_t *WmiValue::Text() const
{
    return Type() == VT_BSTR ? Raw()->bstrVal : nullptr;
}

bool WmiValue::AsInteger(long long *number) const
{
    const VARIANT &v = *Raw();
    switch (v.vt) {
    case VT_I1: *number = v.cVal; return true;
    case VT_UI1: *number = v.bVal; return true;
    case VT_I2: *number = v.iVal; return true;
    case VT_UI2: *number = v.uiVal; return true;
    case VT_I4: *number = v.lVal; return true;
    case VT_UI4: *number = v.ulVal; return true;
    case VT_INT: *number = v.intVal; return true;
    case VT_UINT: *number = v.uintVal; return true;
    case VT_I8: *number = v.llVal; return true;
    case VT_UI8: *number = (long long)v.ullVal; return true;
    case VT_BOOL: *number = v.boolVal; return true;
    case VT_BSTR: {
        // A 64-bit property arrives as its decimal text.
        const wchar_t *text = v.bstrVal;
        if (!text || !*text)
            return false;
        wchar_t *end = nullptr;
        errno = 0;
        const unsigned long long read = wcstoull(text, &end, 10);
        if (*end != L'\0' || errno != 0 || read > (unsigned long long)LLONG_MAX || text[0] == L'-')
            return false;
        *number = (long long)read;
        return true;
    }
    default: return false;
    }
}

bool WmiValue::AsReal(double *number) const
{
    const VARIANT &v = *Raw();
    if (v.vt == VT_R4) {
        *number = v.fltVal;
        return true;
    }
    if (v.vt == VT_R8) {
        *number = v.dblVal;
        return true;
    }
    long long integer = 0;
    if (!AsInteger(&integer))
        return false;
    *number = (double)integer;
    return true;
}

bool WmiValue::AsFlag(bool *flag) const
{
    if (Type() != VT_BOOL)
        return false;
    *flag = Raw()->boolVal != VARIANT_FALSE;
    return true;
}

bool WmiValue::EachText(const std::function<void(long index, const wchar_t *text)> &each) const
{
    const VARIANT &v = *Raw();
    if (v.vt != (VT_ARRAY | VT_BSTR) || !v.parray || SafeArrayGetDim(v.parray) != 1)
        return false;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(v.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(v.parray, 1, &upper)))
        return false;
    for (LONG index = lower; index <= upper; index++) {
        BSTR element = nullptr;
        if (FAILED(SafeArrayGetElement(v.parray, &index, &element)))
            continue;
        each(index, element);
        SysFreeString(element);
    }
    return true;
}

long WmiValue::ChangeType(u16 type)
{
    return VariantChangeType(Variant(Raw()), Variant(Raw()), 0, type);
}

// The object handle.

void WmiObject::Reset(Handle handle)
{
    if (handle_ != 0)
        CurrentComWmi().Release(handle_);
    handle_ = handle;
}

Handle *WmiObject::Out()
{
    Reset();
    return &handle_;
}

long WmiObject::Get(const wchar_t *name, WmiValue *value) const
{
    value->Clear();
    if (!handle_)
        return kRpcDisconnected;
    return CurrentComWmi().Get(handle_, name, value->Raw());
}

long WmiObject::GetMethod(const wchar_t *method, WmiObject *input_class) const
{
    Handle *out = input_class->Out();
    if (!handle_)
        return kRpcDisconnected;
    return CurrentComWmi().GetMethod(handle_, method, out);
}

long WmiObject::SpawnInstance(WmiObject *instance) const
{
    Handle *out = instance->Out();
    if (!handle_)
        return kRpcDisconnected;
    return CurrentComWmi().SpawnInstance(handle_, out);
}

long WmiObject::Put(const wchar_t *name, WmiValue &value, long cim_type) const
{
    if (!handle_)
        return kRpcDisconnected;
    return CurrentComWmi().Put(handle_, name, value.Raw(), cim_type);
}

// The connection.

long WmiConnection::Step(WmiStep step, long result)
{
    last_result_ = result;
    if (result < 0)
        failed_step_ = step;
    return result;
}

long WmiConnection::Connect(const wchar_t *name_space, const WmiConnectOptions &options)
{
    Disconnect();
    failed_step_ = WmiStep::None;
    ComWmi &com = CurrentComWmi();
    long result = com.Initialize(options.model);
    last_result_ = result;
    // Started (S_OK, or S_FALSE when the thread had started it before) means
    // one end is owed; another model on this thread means none is.
    com_started_ = result >= 0;
    if ((result == kComFalse && options.refuse_started) ||
        (result < 0 && (result != kRpcChangedMode || options.refuse_other_model))) {
        failed_step_ = WmiStep::Initialize;
    } else {
        result = com.InitializeSecurity();
        // Security is set once a process: a later connection finds it set.
        if (result == kRpcTooLate)
            result = kComOk;
        Step(WmiStep::Security, result);
        if (result >= 0)
            result = Step(WmiStep::Locator, com.CreateLocator(locator_.Out()));
        if (result >= 0)
            result = Step(WmiStep::Connect, com.ConnectServer(locator_.Get(), name_space, services_.Out()));
        if (result >= 0) {
            const long blanket = com.SetProxyBlanket(services_.Get());
            last_result_ = blanket;
            if (blanket < 0 && options.blanket_required) {
                failed_step_ = WmiStep::Blanket;
                result = blanket;
            } else {
                result = kComOk;
            }
        }
    }
    if (failed_step_ != WmiStep::None) {
        Disconnect();
        return result;
    }
    return kComOk;
}

void WmiConnection::Disconnect()
{
    services_.Reset();
    locator_.Reset();
    if (com_started_) {
        com_started_ = false;
        CurrentComWmi().Uninitialize();
    }
}

long WmiConnection::Query(const wchar_t *wql, const std::function<void(const WmiObject &row)> &each, long *ending)
{
    if (!Connected())
        return Step(WmiStep::None, kRpcDisconnected);
    ComWmi &com = CurrentComWmi();
    WmiObject enumerator;
    const long result = Step(WmiStep::None, com.ExecQuery(services_.Get(), wql, kQueryFlags, enumerator.Out()));
    if (result < 0)
        return result;
    long last = kComOk;
    while (enumerator.Present()) {
        WmiObject row;
        u32 returned = 0;
        last = com.Next(enumerator.Get(), kNextWaitMilliseconds, row.Out(), &returned);
        if (returned == 0 || !row.Present())
            break;
        each(row);
    }
    if (ending)
        *ending = last;
    return result;
}

long WmiConnection::GetObjectAt(const wchar_t *path, WmiObject *object)
{
    Handle *out = object->Out();
    if (!Connected())
        return Step(WmiStep::None, kRpcDisconnected);
    return Step(WmiStep::None, CurrentComWmi().GetObjectAt(services_.Get(), path, out));
}

long WmiConnection::ExecMethod(const wchar_t *path, const wchar_t *method, const WmiObject &input,
                               WmiObject *output)
{
    Handle *out = output->Out();
    if (!Connected())
        return Step(WmiStep::None, kRpcDisconnected);
    return Step(WmiStep::None, CurrentComWmi().ExecMethod(services_.Get(), path, method, input.Get(), out));
}

} // namespace zel::winnt
