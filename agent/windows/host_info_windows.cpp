// The Windows host-information collector: the HOSTINFO sections read from
// the management service (ROOT\CIMV2) row by row and written with the
// agent's JSON writer, one key per property.
// The COM headers need the window declarations the rest of the agent
// leaves out (so this file is compiled on its own, cmake/unity_alone.txt).
#undef NOUSER
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "host_info.h"
#include "host_info_windows.h"
#include "io_controller.h"
#include "winnt_wmi.h"

using zel::winnt::WmiConnection;
using zel::winnt::WmiObject;
using zel::winnt::WmiValue;

namespace {

constexpr u32 kResults = PRI_SILENT;

// How a property is written: text, an integer, a real number, or a flag
// (the writer's signed 16-bit form, -1 for true).
enum class Form { Text, Number, Real, Flag };

struct Property {
    const wchar_t *name;
    const char *key;
    Form form;
};

const Property kSystem[] = {
    {L"Manufacturer", "Manufacturer", Form::Text},
    {L"Model", "Model", Form::Text},
    {L"SystemType", "Type", Form::Text},
    {L"SystemSKUNumber", "SKU", Form::Text},
};

const Property kOperatingSystem[] = {
    {L"BootDevice", "Boot Device", Form::Text},
    {L"Locale", "Locale", Form::Text},
    {L"Version", "Version", Form::Text},
    {L"Name", "Name", Form::Text},
};

const Property kMotherboard[] = {
    {L"Caption", "Caption", Form::Text},
    {L"CreationClassName", "Creation Class Name", Form::Text},
    {L"Depth", "Depth", Form::Real},
    {L"Description", "Description", Form::Text},
    {L"Height", "Height", Form::Real},
    {L"HostingBoard", "Hosting Board", Form::Flag},
    {L"HotSwappable", "Hot Swappable", Form::Flag},
    {L"Manufacturer", "Manufacturer", Form::Text},
    {L"Model", "Model", Form::Text},
    {L"Name", "Name", Form::Text},
    {L"OtherIdentifyingInfo", "Other Identifying Info", Form::Text},
    {L"PartNumber", "Part Number", Form::Text},
    {L"PoweredOn", "Powered On", Form::Flag},
    {L"Product", "Product", Form::Text},
    {L"Removable", "Removable", Form::Flag},
    {L"RequiresDaughterBoard", "Requires Daughter Board", Form::Flag},
    {L"SerialNumber", "Serial Number", Form::Text},
    {L"SKU", "SKU", Form::Text},
    {L"SlotLayout", "Slot Layout", Form::Text},
    {L"SpecialRequirements", "Special Requirements", Form::Flag},
    {L"Status", "Status", Form::Text},
    {L"Tag", "Tag", Form::Text},
    {L"Version", "Version", Form::Text},
    {L"Weight", "Weight", Form::Real},
    {L"Width", "Width", Form::Real},
};

// After the version list, which has a key per element.
const Property kBios[] = {
    {L"BuildNumber", "Build Number", Form::Text},
    {L"Caption", "Caption", Form::Text},
    {L"CodeSet", "Code Set", Form::Text},
    {L"CurrentLanguage", "Current Language", Form::Text},
    {L"Description", "Description", Form::Text},
    {L"EmbeddedControllerMajorVersion", "Embedded Controller Major Version", Form::Number},
    {L"EmbeddedControllerMinorVersion", "Embedded Controller Minor Version", Form::Number},
    {L"IdentificationCode", "Identification Code", Form::Text},
    {L"LanguageEdition", "Language Edition", Form::Text},
    {L"Manufacturer", "Manufacturer", Form::Text},
    {L"Name", "Name", Form::Text},
    {L"OtherTargetOS", "Other Target OS", Form::Text},
    {L"PrimaryBIOS", "Primary BIOS", Form::Flag},
    {L"ReleaseDate", "Release Date", Form::Text},
    {L"SerialNumber", "Serial Number", Form::Text},
    {L"SMBIOSBIOSVersion", "SMBIOS BIOS Version", Form::Text},
    {L"SMBIOSPresent", "SMBIOS Present", Form::Flag},
    {L"SoftwareElementID", "Software Element ID", Form::Text},
    {L"Status", "Status", Form::Text},
    {L"SystemBiosMajorVersion", "Major Version", Form::Number},
    {L"SystemBiosMinorVersion", "Minor Version", Form::Number},
    {L"TargetOperatingSystem", "Target Operating System", Form::Number},
    {L"Version", "Version", Form::Text},
};

const Property kProcessor[] = {
    {L"AddressWidth", "Address Width", Form::Number},
    {L"Architecture", "Architecture", Form::Number},
    {L"AssetTag", "Asset Tag", Form::Text},
    {L"Availability", "Availability", Form::Number},
    {L"Caption", "Caption", Form::Text},
    {L"Characteristics", "Characteristics", Form::Number},
    {L"ConfigManagerErrorCode", "Config Manager Error Code", Form::Number},
    {L"ConfigManagerUserConfig", "Config Manager User Config", Form::Flag},
    {L"CpuStatus", "Cpu Status", Form::Number},
    {L"CreationClassName", "Creation Class Name", Form::Text},
    {L"CurrentClockSpeed", "Current Clock Speed", Form::Number},
    {L"CurrentVoltage", "Current Voltage", Form::Number},
    {L"DataWidth", "Data Width", Form::Number},
    {L"Description", "Description", Form::Text},
    {L"DeviceID", "DeviceID", Form::Text},
    {L"ErrorCleared", "Error Cleared", Form::Flag},
    {L"ErrorDescription", "Error Description", Form::Text},
    {L"ExtClock", "Ext Clock", Form::Number},
    {L"Family", "Family", Form::Number},
    {L"L2CacheSize", "L2 Cache Size", Form::Number},
    {L"L2CacheSpeed", "L2 Cache Speed", Form::Number},
    {L"L3CacheSize", "L3 Cache Size", Form::Number},
    {L"LastErrorCode", "Last Error Code", Form::Number},
    {L"Level", "Level", Form::Number},
    {L"LoadPercentage", "Load Percentage", Form::Number},
    {L"Manufacturer", "Manufacturer", Form::Text},
    {L"MaxClockSpeed", "Max Clock Speed", Form::Number},
    {L"Name", "Name", Form::Text},
    {L"NumberOfCores", "Number Of Cores", Form::Number},
    {L"NumberOfEnabledCore", "Number Of Enabled Core", Form::Number},
    {L"NumberOfLogicalProcessors", "Number Of Logical Processors", Form::Number},
    {L"PartNumber", "Part Number", Form::Text},
    {L"PowerManagementSupported", "Power Management Supported", Form::Flag},
    {L"ProcessorId", "Processor Id", Form::Text},
    {L"ProcessorType", "Processor Type", Form::Number},
    {L"Revision", "Revision", Form::Number},
    {L"Role", "Role", Form::Text},
    {L"SecondLevelAddressTranslationExtensions", "SLATE", Form::Flag},
    {L"SerialNumber", "SerialNumber", Form::Text},
    {L"SocketDesignation", "Socket Designation", Form::Text},
    {L"Status", "Status", Form::Text},
    {L"StatusInfo", "Status Info", Form::Number},
    {L"SystemCreationClassName", "System Creation Class Name", Form::Text},
    {L"SystemName", "System Name", Form::Text},
    {L"ThreadCount", "Thread Count", Form::Number},
    {L"UniqueId", "Unique Id", Form::Text},
    {L"UpgradeMethod", "Upgrade Method", Form::Number},
    {L"Version", "Version", Form::Text},
    {L"VirtualizationFirmwareEnabled", "Virtualization Firmware Enabled", Form::Flag},
    {L"VMMonitorModeExtensions", "VM Monitor Mode Extensions", Form::Flag},
    {L"VoltageCaps", "Voltage Caps", Form::Number},
};

// The memory sizes as the service reports them (kilobytes), unconverted.
const Property kMemory[] = {
    {L"TotalVisibleMemorySize", "Memory Total(Bytes)", Form::Number},
    {L"FreePhysicalMemory", "Memory Free(Bytes)", Form::Number},
    {L"TotalVirtualMemorySize", "Virtual Memory Total(Bytes)", Form::Number},
    {L"FreeVirtualMemory", "Virtual Memory Free(Bytes)", Form::Number},
};

struct SectionPlan {
    const wchar_t *query;
    const char *tag;  // of the section's own writer
    const char *key;  // in the snapshot
    const Property *properties;
    size_t count;
    bool onlyRead;    // a property whose read fails is left out (else written without a value)
    const char *failure;
};

template <size_t N> constexpr size_t CountOf(const Property (&)[N])
{
    return N;
}

enum SectionIndex { kSystemSection, kOsSection, kBoardSection, kBiosSection, kProcessorSection, kMemorySection };

const SectionPlan kSections[] = {
    {L"SELECT * FROM Win32_ComputerSystem", "SYSTEM", "SYSTEM", kSystem, CountOf(kSystem), false,
     "There was an exception getting System information.\r\n"},
    {L"SELECT * FROM Win32_OperatingSystem", "OPERATING SYSTEM", "OS", kOperatingSystem, CountOf(kOperatingSystem),
     true, "There was an exception getting OS information.\r\n"},
    {L"SELECT * FROM Win32_Baseboard", "MOTHERBOARD", "MOTHERBOARD", kMotherboard, CountOf(kMotherboard), true,
     "There was an exception getting Motherboard information.\r\n"},
    {L"SELECT * FROM Win32_BIOS", "BIOS", "BIOS", kBios, CountOf(kBios), false,
     "There was an exception getting BIOS information.\r\n"},
    {L"SELECT * FROM Win32_Processor", "PROCESSOR", "PROCESSOR", kProcessor, CountOf(kProcessor), true,
     "There was an exception getting Processor information.\r\n"},
    {L"SELECT * FROM Win32_OperatingSystem", "MEMORY", "MEMORY", kMemory, CountOf(kMemory), false,
     "There was an exception getting Memory information.\r\n"},
};

u32 SystemFirmwareProbe()
{
    GetFirmwareEnvironmentVariableA("", "{00000000-0000-0000-0000-000000000000}", nullptr, 0);
    return GetLastError();
}

FirmwareVariableProbe &Probe()
{
    static FirmwareVariableProbe probe = SystemFirmwareProbe;
    return probe;
}

// One property in its form. A value the service gives as null (or a read
// that failed, where that is written) is an empty text, or JSON null for a
// number or a flag.
void WriteProperty(JSONWriter &section, const Property &property, WmiValue &value)
{
    switch (property.form) {
    case Form::Text:
        if (!value.IsNull() && !value.Text())
            value.ChangeType(8 /* text */);
        section.AddKeyValue(property.key, value.Text());
        return;
    case Form::Number: {
        long long number = 0;
        // The service gives its unsigned 16- and 32-bit properties as 32-bit
        // signed integers, and every number of these sections is unsigned:
        // a value of 2^31 or more must not read as negative.
        if (value.AsInteger(&number)) {
            if (value.Type() == VT_I4)
                number = static_cast<u32>(number);
            section.AddKeyValue(property.key, static_cast<int64_t>(number));
        } else {
            section.AddKeyValue(property.key);
        }
        return;
    }
    case Form::Real: {
        double number = 0;
        if (value.AsReal(&number))
            section.AddKeyValue(property.key, number);
        else
            section.AddKeyValue(property.key);
        return;
    }
    case Form::Flag: {
        bool flag = false;
        if (value.AsFlag(&flag))
            section.AddKeyValue(property.key, static_cast<int16_t>(flag ? -1 : 0));
        else
            section.AddKeyValue(property.key);
        return;
    }
    }
}

} // namespace

void SetFirmwareVariableProbe(FirmwareVariableProbe probe)
{
    Probe() = probe ? std::move(probe) : FirmwareVariableProbe(SystemFirmwareProbe);
}

CSnapshot::CSnapshot() : writer(new JSONWriter("SYSTEM_INFORMATION")), wmi(new WmiConnection)
{
    InitializeWMI();
}

CSnapshot::~CSnapshot()
{
    delete writer;
    // Releases what is still held and ends COM when this collector's
    // connection started it (never a second time).
    delete wmi;
}

int CSnapshot::InitializeWMI()
{
    zel::winnt::WmiConnectOptions options;
    options.model = zel::winnt::kComMultithreaded;
    options.blanket_required = false;
    options.refuse_other_model = true;
    const long result = wmi->Connect(L"ROOT\\CIMV2", options);
    lastStatus = wmi->LastResult();
    // The namespace's COM text could not be made.
    if (result == zel::winnt::kComOutOfMemory && wmi->FailedStep() == zel::winnt::WmiStep::Connect) {
        vexasend("There was an exception Initializing WMI.\r\n", kResults);
        return 0;
    }
    return result == 0 ? 0 : -1;
}

int CSnapshot::Section(int index)
{
    const SectionPlan &plan = kSections[index];
    // A released or missing connection is not used.
    if (!wmi->Connected())
        return -1;
    try {
        JSONWriter section(plan.tag);
        const long result = wmi->Query(plan.query, [&](const WmiObject &row) {
            WmiValue value;
            if (index == kBiosSection && row.Get(L"BIOSVersion", &value) == 0) {
                value.EachText([&](long element, const wchar_t *text) {
                    std::snprintf(keyBuffer, sizeof(keyBuffer), "BIOS Version %ld", element);
                    section.AddKeyValue(keyBuffer, text);
                    std::memset(keyBuffer, 0, sizeof(keyBuffer));
                });
            }
            for (size_t i = 0; i < plan.count; i++) {
                const long read = row.Get(plan.properties[i].name, &value);
                if (read >= 0 || !plan.onlyRead)
                    WriteProperty(section, plan.properties[i], value);
                value.Clear();
            }
        });
        lastStatus = result;
        if (result == zel::winnt::kComOutOfMemory)
            throw std::bad_alloc();
        if (result < 0) {
            wmi->Disconnect();
            return -1;
        }
        if (index == kBiosSection)
            section.AddKeyValue("BIOS Mode", Probe()() == ERROR_INVALID_FUNCTION ? "Legacy" : "UEFI");
        writer->AddKeyValue(plan.key, section);
    } catch (const std::exception &) {
        vexasend(plan.failure, kResults);
    }
    return 0;
}

int CSnapshot::GetSystemInformation(std::string &)
{
    return Section(kSystemSection);
}

int CSnapshot::GetOperatingSystemInformation(std::string &)
{
    return Section(kOsSection);
}

int CSnapshot::GetMotherboardInformation(std::string &)
{
    return Section(kBoardSection);
}

int CSnapshot::GetBiosInformation(std::string &)
{
    return Section(kBiosSection);
}

int CSnapshot::GetProcessorInformation(std::string &)
{
    return Section(kProcessorSection);
}

int CSnapshot::GetMemoryInformation(std::string &)
{
    return Section(kMemorySection);
}
