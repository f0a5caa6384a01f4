// The versions of the OS network drivers: what a driver reports for an
// adapter's interface (ethtool driver information), and a driver module's own
// version by base-driver id, read where the module information is kept (the
// loaded module's sysfs entry, else the module file or the built-in module
// list of the running kernel) instead of running a tool. Also the scan of an
// outside program's output.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_context.h"
#include "netdriver.h"
#include "netdriver_internal.h"
#include "os_platform.h"
#include "os_settings.h"
#include "public_call.h"
#include "zel_debug.h"

extern char **environ;

using namespace zel::os;

namespace {

constexpr u32 kOs = ZEL_DEBUG_OS;
constexpr size_t kVersionCharacters = 30;

// What "%*[^:]%*[^0123456789]%30s" takes from a "version:" line: from the
// first decimal digit up to 30 characters that are not blank.
std::string VersionFrom(const std::string &text)
{
    const size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos)
        return "";
    const size_t end = text.find_first_of(" \t\r\n\v\f", digit);
    std::string version = text.substr(digit, end == std::string::npos ? std::string::npos : end - digit);
    return version.substr(0, kVersionCharacters);
}

bool ReadSysfsText(const std::string &path, std::string *text)
{
    std::unique_ptr<SysfsFile> file = CurrentSysfs().Open(path, false);
    if (!file)
        return false;
    text->clear();
    char chunk[256];
    for (u64 offset = 0; offset < 65536;) {
        const long got = file->ReadAt(offset, chunk, sizeof(chunk));
        if (got <= 0)
            break;
        text->append(chunk, (size_t)got);
        offset += (u64)got;
    }
    return true;
}

bool ReadWholeFile(const std::string &path, std::string *bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::stringstream content;
    content << file.rdbuf();
    *bytes = content.str();
    return true;
}

// Module names treat "-" and "_" alike.
std::string Canonical(std::string name)
{
    for (char &c : name)
        c = c == '-' ? '_' : c;
    return name;
}

// The value of a "key=value" entry of a module information section: entries
// are separated by zero bytes.
bool ModuleInfoValue(const std::string &section, const std::string &key, std::string *value)
{
    size_t at = 0;
    while ((at = section.find(key, at)) != std::string::npos) {
        if (at == 0 || section[at - 1] == '\0') {
            const size_t end = section.find('\0', at);
            *value = section.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
            return true;
        }
        at += key.size();
    }
    return false;
}

// A module's version as its module information gives it: the loaded
// module's sysfs entry, the built-in module list, or the module file listed
// in the kernel's module index (uncompressed files only).
bool ModuleVersion(const std::string &name, std::string *version)
{
    std::string text;
    if (ReadSysfsText("module/" + Canonical(name) + "/version", &text) || ReadSysfsText("module/" + name + "/version", &text)) {
        *version = text;
        return true;
    }
    SystemIdentity identity;
    if (!CurrentKernelPlatform().Identify(&identity) || identity.release.empty())
        return false;
    const std::string directory = Settings().modules_directory + "/" + identity.release;
    std::string value;
    if (ReadWholeFile(directory + "/modules.builtin.modinfo", &text) &&
        ModuleInfoValue(text, Canonical(name) + ".version=", &value)) {
        *version = "version: " + value;
        return true;
    }
    std::ifstream index(directory + "/modules.dep");
    std::string line;
    while (std::getline(index, line)) {
        const std::string path = line.substr(0, line.find(':'));
        const size_t slash = path.rfind('/');
        const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (Canonical(file) != Canonical(name) + ".ko")
            continue; // compressed module files cannot be read here
        std::string bytes;
        if (!ReadWholeFile(path[0] == '/' ? path : directory + "/" + path, &bytes))
            return false;
        if (!ModuleInfoValue(bytes, "version=", &value))
            return false;
        *version = "version: " + value;
        return true;
    }
    return false;
}

// Runs a program by absolute path with its standard output on a pipe and
// its standard error discarded; null when it cannot be started.
FILE *StartProgram(const char *const *command, pid_t *child)
{
    if (command[0][0] != '/') {
        errno = ENOENT; // the search path is never consulted
        return nullptr;
    }
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copies;
    for (const char *const *argument = command; *argument; argument++)
        copies.emplace_back(*argument);
    std::vector<char *> argv;
    for (std::string &copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(child, command[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        errno = spawned;
        return nullptr;
    }
    FILE *output = fdopen(pipe_ends[0], "r");
    if (!output) {
        close(pipe_ends[0]);
        waitpid(*child, nullptr, 0);
    }
    return output;
}

} // namespace

STATUS_CODE ZelGetBaseDriverVersion(ADAPTER_HANDLE handle, char *buffer, u32 size)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || size == 0)
        return ZEL_INVALID_PARAMETER;
    const auto *context = static_cast<const DEVICE_CONTEXT *>(zel::core::Adapter(handle)->DeviceContext);
    const char *interface_name = context ? context->InterfaceName : "";
    Socket socket;
    ZEL_DRIVER_INFO info;
    const int error = socket.open() ? QueryDriverInfo(socket.descriptor(), interface_name, &info) : errno;
    if (error != 0) {
        ZelMaskedDebugPrint(kOs, "Interface info ioctl failed for %s (errno: %d - %s)\n", interface_name, error,
                            strerror(error));
        return ZEL_PCI_INVALID_SLOT;
    }
    return CopyText(buffer, size, info.Version);
}

STATUS_CODE ZelGetBaseDriverVersionByLocation(const DEVICE_LOCATION *location, char *buffer, u32 size)
{
    static const char *const kName = "ZelGetBaseDriverVersionByLocation";
    if (!location || !buffer || size == 0)
        return ZEL_INVALID_PARAMETER;
    const int bus = location->Bus, device = ZEL_LOCATION_DEVICE(*location), function = ZEL_LOCATION_FUNCTION(*location);
    char driver[100] = {};
    STATUS_CODE status = _ZelOsSpecFindBaseDriverName(*location, driver, sizeof(driver));
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOs, "%s: Cannot find base driver name for %d/%d/%d\n", kName, bus, device, function);
        return status;
    }
    char interface_name[ZEL_INTERFACE_NAME_SIZE] = {};
    status = _ZelOsSpecFindInterfaceName(*location, driver, interface_name);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOs, "%s: Cannot find interface name for %d/%d/%d\n", kName, bus, device, function);
        return status;
    }
    Socket socket;
    if (!socket.open()) {
        ZelMaskedDebugPrint(kOs, "%s: Cannot open socket for %d/%d/%d\n", kName, bus, device, function);
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    ZEL_DRIVER_INFO info;
    const int error = QueryDriverInfo(socket.descriptor(), interface_name, &info);
    if (error != 0) {
        ZelMaskedDebugPrint(kOs, "%s: Interface info ioctl failed for %s (errno: %d - %s)\n", kName, interface_name,
                            error, strerror(error));
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    if (!info.Version[0]) {
        ZelMaskedDebugPrint(kOs, "%s: Version of the driver is empty!\n", kName);
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    status = CopyText(buffer, size, info.Version);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOs, "%s: Version buffer is too small for '%s'!\n", kName, info.Version);
    return status;
}

STATUS_CODE _ZelOsSpecGetBaseDriverVersionViaCommand(const char *module_name, char *buffer, u32 size)
{
    static const char *const kName = "_ZelOsSpecGetBaseDriverVersionViaCommand";
    if (!module_name || !buffer || size == 0 || !*module_name) {
        ZelMaskedDebugPrint(kOs,
                            !module_name ? "%s: Base driver name is NULL!\n"
                            : !buffer    ? "%s: Version is NULL!\n"
                            : size == 0  ? "%s: VersionLength is 0!\n"
                                         : "%s: BaseDriverName length is 0!\n",
                            kName);
        return ZEL_INVALID_PARAMETER;
    }
    std::string information;
    std::string version;
    if (!ModuleVersion(module_name, &information) || (version = VersionFrom(information)).empty()) {
        ZelMaskedDebugPrint(kOs, "%s: modinfo command execution failed!\n", kName);
        return ZEL_BASE_DRIVER_NOT_FOUND;
    }
    const STATUS_CODE status = CopyText(buffer, size, version);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOs, "%s: Version string is too long (%s)!\n", kName, version.c_str());
    return status;
}

STATUS_CODE ZelGetBaseDriverVersionById(u32 id, char *buffer, u32 size)
{
    const OsSettings &settings = Settings();
    const std::string *name = nullptr;
    switch (id) {
    case ZEL_BASE_DRIVER_ID_GIGABIT:
        name = &settings.base_driver_gigabit;
        break;
    case ZEL_BASE_DRIVER_ID_10_GIGABIT:
        name = &settings.base_driver_10_gigabit;
        break;
    case ZEL_BASE_DRIVER_ID_40_GIGABIT:
        name = &settings.base_driver_40_gigabit;
        break;
    case ZEL_BASE_DRIVER_ID_100_GIGABIT:
        name = &settings.base_driver_100_gigabit;
        break;
    case ZEL_BASE_DRIVER_ID_LEGACY_GIGABIT:
    case ZEL_BASE_DRIVER_ID_LEGACY_10_GIGABIT:
    case ZEL_BASE_DRIVER_ID_LEGACY_40_GIGABIT:
    case ZEL_BASE_DRIVER_ID_LEGACY_100_GIGABIT:
        _ZelMaskedDebugPrintWithTrackFunction(kOs, __func__, __LINE__,
                                              "Legacy drivers are not available in the system\n");
        return ZEL_BASE_DRIVER_NOT_FOUND;
    default:
        _ZelMaskedDebugPrintWithTrackFunction(kOs, __func__, __LINE__, "Base driver ID (%d) is not supported!\n",
                                              (int)id);
        return ZEL_INVALID_PARAMETER;
    }
    return _ZelOsSpecGetBaseDriverVersionViaCommand(name->c_str(), buffer, size);
}

STATUS_CODE _ZelScanResponseOfCommand(const char *const *command, u32 failure_code, const char *format, ...)
{
    if (!command || !command[0] || !format) {
        ZelMaskedDebugPrint(kOs, "_ZelScanResponseOfCommand: Command or Format is NULL!\n");
        return ZEL_INVALID_PARAMETER;
    }
    pid_t child = 0;
    FILE *output = StartProgram(command, &child);
    if (!output) {
        // A program that is not there never counts as an answer.
        ZelMaskedDebugPrint(kOs, "_ZelScanResponseOfCommand: Command '%s' execution failed! Errno: %d\n", command[0],
                            errno);
        return failure_code;
    }
    va_list arguments;
    va_start(arguments, format);
    errno = 0;
    const int scanned = vfscanf(output, format, arguments);
    const int scan_error = errno;
    va_end(arguments);
    fclose(output); // a program still writing ends on the closed pipe
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (scanned == EOF) {
        ZelMaskedDebugPrint(kOs, "_ZelScanResponseOfCommand: Scanning for command '%s' failed! Errno: %d\n",
                            command[0], scan_error);
        return failure_code;
    }
    return ZEL_SUCCESS;
}
