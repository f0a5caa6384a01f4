// The management service's stand-in: rows built into real VARIANTs (COM
// texts, safe arrays), so the wrapper's reading of them is the one a real
// service's values take.
#include "wmi_standin.h"

#include <windows.h>
#include <oleauto.h>

#include <cwctype>

namespace zkt::sim {

using zel::winnt::Handle;

WmiStandInValue WmiStandInValue::Text(const std::wstring &text)
{
    WmiStandInValue value;
    value.kind = Kind::Text;
    value.text = text;
    return value;
}

WmiStandInValue WmiStandInValue::Integer(long long number)
{
    WmiStandInValue value;
    value.kind = Kind::Integer;
    value.integer = number;
    return value;
}

WmiStandInValue WmiStandInValue::Wide(unsigned long long number)
{
    WmiStandInValue value;
    value.kind = Kind::DecimalText;
    value.text = std::to_wstring(number);
    return value;
}

WmiStandInValue WmiStandInValue::Real(double number)
{
    WmiStandInValue value;
    value.kind = Kind::Real;
    value.real = number;
    return value;
}

WmiStandInValue WmiStandInValue::Flag(bool on)
{
    WmiStandInValue value;
    value.kind = Kind::Flag;
    value.flag = on;
    return value;
}

WmiStandInValue WmiStandInValue::Texts(const std::vector<std::wstring> &texts, long lower_bound)
{
    WmiStandInValue value;
    value.kind = Kind::Texts;
    value.texts = texts;
    value.lower_bound = lower_bound;
    return value;
}

WmiStandInValue WmiStandInValue::Unreadable()
{
    WmiStandInValue value;
    value.kind = Kind::Unreadable;
    return value;
}

namespace {

constexpr long kFailed = (long)0x80004005;       // E_FAIL
constexpr long kInvalidParameter = (long)0x80041008; // WBEM_E_INVALID_PARAMETER
constexpr long kInvalidClass = (long)0x80041010;  // WBEM_E_INVALID_CLASS
constexpr long kNoMore = 1;                       // WBEM_S_FALSE

// The class a "SELECT ... FROM class" query names.
std::wstring QueriedClass(const std::wstring &wql)
{
    std::wstring upper;
    for (wchar_t c : wql)
        upper += (wchar_t)std::towupper(c);
    const size_t from = upper.find(L" FROM ");
    if (from == std::wstring::npos)
        return L"";
    size_t begin = from + 6;
    while (begin < wql.size() && wql[begin] == L' ')
        begin++;
    size_t end = begin;
    while (end < wql.size() && wql[end] != L' ')
        end++;
    return wql.substr(begin, end - begin);
}

long Fill(const WmiStandInValue &value, VARIANT *out)
{
    using Kind = WmiStandInValue::Kind;
    switch (value.kind) {
    case Kind::Null: out->vt = VT_NULL; return 0;
    case Kind::Text:
    case Kind::DecimalText:
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(value.text.data(), (UINT)value.text.size());
        return 0;
    case Kind::Integer:
        out->vt = VT_I4;
        out->lVal = (LONG)value.integer;
        return 0;
    case Kind::Real:
        out->vt = VT_R4;
        out->fltVal = (float)value.real;
        return 0;
    case Kind::Flag:
        out->vt = VT_BOOL;
        out->boolVal = value.flag ? VARIANT_TRUE : VARIANT_FALSE;
        return 0;
    case Kind::Texts: {
        SAFEARRAY *array = SafeArrayCreateVector(VT_BSTR, value.lower_bound, (ULONG)value.texts.size());
        for (size_t i = 0; i < value.texts.size(); i++) {
            LONG index = value.lower_bound + (LONG)i;
            BSTR text = SysAllocString(value.texts[i].c_str());
            SafeArrayPutElement(array, &index, text); // copies the text
            SysFreeString(text);
        }
        out->vt = VT_ARRAY | VT_BSTR;
        out->parray = array;
        return 0;
    }
    case Kind::Unreadable: return kFailed;
    }
    return kFailed;
}

} // namespace

WmiStandIn::WmiStandIn() = default;

WmiStandIn::~WmiStandIn()
{
    if (installed_)
        zel::winnt::SetComWmi(nullptr);
}

void WmiStandIn::Install()
{
    zel::winnt::SetComWmi(this);
    installed_ = true;
}

Handle WmiStandIn::Make(Object object)
{
    const Handle handle = next_handle_++;
    objects_.emplace(handle, std::move(object));
    return handle;
}

WmiStandIn::Object *WmiStandIn::Find(Handle handle, Kind kind)
{
    auto found = objects_.find(handle);
    if (found == objects_.end() || found->second.kind != kind) {
        stale_uses++;
        return nullptr;
    }
    return &found->second;
}

long WmiStandIn::Initialize(u32 /*model*/)
{
    if (initialize_result >= 0)
        initialized++;
    return initialize_result;
}

long WmiStandIn::InitializeSecurity()
{
    return security_calls++ == 0 ? security_result : zel::winnt::kRpcTooLate;
}

void WmiStandIn::Uninitialize()
{
    uninitialized++;
}

long WmiStandIn::CreateLocator(Handle *locator)
{
    *locator = locator_result >= 0 ? Make({Kind::Locator, L""}) : 0;
    return locator_result;
}

long WmiStandIn::ConnectServer(Handle locator, const wchar_t *name_space, Handle *services)
{
    *services = 0;
    if (!Find(locator, Kind::Locator))
        return kInvalidParameter;
    if (connect_result < 0)
        return connect_result;
    for (const std::wstring &known : namespaces)
        if (_wcsicmp(known.c_str(), name_space) == 0) {
            *services = Make({Kind::Services, name_space});
            return 0;
        }
    return (long)0x8004100E; // WBEM_E_INVALID_NAMESPACE
}

long WmiStandIn::SetProxyBlanket(Handle services)
{
    if (!Find(services, Kind::Services))
        return kInvalidParameter;
    return blanket_result;
}

long WmiStandIn::ExecQuery(Handle services, const wchar_t *wql, long /*flags*/, Handle *enumerator)
{
    *enumerator = 0;
    queries.push_back(wql);
    if (!Find(services, Kind::Services))
        return kInvalidParameter;
    const std::wstring name = QueriedClass(wql);
    auto failing = failing_queries.find(name);
    if (failing != failing_queries.end())
        return failing->second;
    if (!classes.count(name))
        return kInvalidClass;
    *enumerator = Make({Kind::Enumerator, name});
    return 0;
}

long WmiStandIn::Next(Handle enumerator, long timeout_milliseconds, Handle *object, u32 *returned)
{
    *object = 0;
    *returned = 0;
    waits.push_back(timeout_milliseconds);
    Object *found = Find(enumerator, Kind::Enumerator);
    if (!found)
        return kInvalidParameter;
    const std::vector<WmiStandInRow> &rows = classes[found->name];
    auto hang = hanging_queries.find(found->name);
    if (hang != hanging_queries.end() && found->next >= hang->second)
        return zel::winnt::kWbemTimedOut; // a provider that does not answer within the wait
    if (found->next >= rows.size())
        return kNoMore;
    Object row{Kind::Row, found->name};
    row.row = rows[found->next++];
    *object = Make(std::move(row));
    *returned = 1;
    return 0;
}

long WmiStandIn::Get(Handle object, const wchar_t *name, tagVARIANT *value)
{
    auto found = objects_.find(object);
    if (found == objects_.end()) {
        stale_uses++;
        return kInvalidParameter;
    }
    auto property = found->second.row.find(name);
    if (property == found->second.row.end())
        return zel::winnt::kWbemNotFound;
    return Fill(property->second, value);
}

long WmiStandIn::GetObjectAt(Handle services, const wchar_t *path, Handle *object)
{
    *object = 0;
    if (!Find(services, Kind::Services))
        return kInvalidParameter;
    if (!methods.count(path))
        return zel::winnt::kWbemNotFound;
    *object = Make({Kind::Class, path});
    return 0;
}

long WmiStandIn::GetMethod(Handle class_object, const wchar_t *method, Handle *input_class)
{
    *input_class = 0;
    Object *found = Find(class_object, Kind::Class);
    if (!found)
        return kInvalidParameter;
    if (!methods[found->name].count(method))
        return zel::winnt::kWbemNotFound;
    Object input{Kind::InputClass, found->name};
    input.method = method;
    *input_class = Make(std::move(input));
    return 0;
}

long WmiStandIn::SpawnInstance(Handle class_object, Handle *instance)
{
    *instance = 0;
    Object *found = Find(class_object, Kind::InputClass);
    if (!found)
        return kInvalidParameter;
    Object made{Kind::Instance, found->name};
    made.method = found->method;
    *instance = Make(std::move(made));
    return 0;
}

long WmiStandIn::Put(Handle object, const wchar_t *name, tagVARIANT *value, long /*cim_type*/)
{
    Object *found = Find(object, Kind::Instance);
    if (!found)
        return kInvalidParameter;
    VARIANT text;
    VariantInit(&text);
    const HRESULT changed = VariantChangeType(&text, value, 0, VT_BSTR);
    if (FAILED(changed))
        return changed;
    found->row[name] = WmiStandInValue::Text(std::wstring(text.bstrVal, SysStringLen(text.bstrVal)));
    VariantClear(&text);
    return 0;
}

long WmiStandIn::ExecMethod(Handle services, const wchar_t *path, const wchar_t *method, Handle input,
                            Handle *output)
{
    *output = 0;
    if (!Find(services, Kind::Services))
        return kInvalidParameter;
    WmiStandInCall call{path, method, {}};
    if (input) {
        Object *found = Find(input, Kind::Instance);
        if (!found)
            return kInvalidParameter;
        for (const auto &[name, value] : found->row)
            call.inputs[name] = value.text;
    }
    calls.push_back(call);
    if (exec_method_result < 0)
        return exec_method_result;
    // The path names the class, with or without an instance key after a dot.
    const std::wstring class_name = std::wstring(path).substr(0, std::wstring(path).find(L'.'));
    auto cls = methods.find(class_name);
    if (cls == methods.end() || !cls->second.count(method))
        return zel::winnt::kWbemNotFound;
    Object out{Kind::Row, class_name};
    out.row = cls->second[method];
    *output = Make(std::move(out));
    return 0;
}

void WmiStandIn::Release(Handle object)
{
    if (objects_.erase(object) == 0)
        stale_uses++;
}

} // namespace zkt::sim
