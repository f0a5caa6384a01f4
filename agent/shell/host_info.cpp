// Host information snapshot: /proc and /sys/class/dmi files gathered into
// nested JSON objects, and the HOSTINFO command that prints them.
#include "host_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "io_controller.h"

namespace {

constexpr u32 kResults = PRI_SILENT;

std::filesystem::path HostPath(const char *relative)
{
    return std::filesystem::path(HostInfoConfiguration().root_directory) / relative;
}

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path &path, std::string *text)
{
    text->clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got > 0) {
            text->append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// The file's text, empty when it cannot be read.
std::string ReadFileOrEmpty(const std::filesystem::path &path)
{
    std::string text;
    if (!ReadWholeFile(path, &text)) {
        text.clear();
    }
    return text;
}

std::string Without(std::string text, const char *characters)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (std::strchr(characters, c) == nullptr) {
            out += c;
        }
    }
    return out;
}

// "key: value" lines: the text before each colon is a key, the rest of its
// line the value; the characters given are removed from each.
void AddColonLines(JSONWriter &section, const std::string &text, const char *keyDrop, const char *valueDrop)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t colon = text.find(':', pos);
        if (colon == std::string::npos) {
            break;
        }
        size_t end = text.find('\n', colon + 1);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string key = Without(text.substr(pos, colon - pos), keyDrop);
        std::string value = Without(text.substr(colon + 1, end - colon - 1), valueDrop);
        section.AddKeyValue(key, value);
        pos = end + 1;
    }
}

// Runs one section, sending the failure text when anything goes wrong.
template <typename Build> int Guarded(const char *failure, Build build)
{
    try {
        build();
    } catch (const std::exception &) {
        vexasend(failure, kResults);
    }
    return 0;
}

} // namespace

HostInfoSettings &HostInfoConfiguration()
{
    static HostInfoSettings settings;
    return settings;
}

CSnapshot::CSnapshot() : writer(new JSONWriter("SYSTEM_INFORMATION")) {}

CSnapshot::~CSnapshot()
{
    delete writer;
}

int CSnapshot::GetSystemInformation(std::string & /*text*/)
{
    return 0;
}

int CSnapshot::GetMotherboardInformation(std::string & /*text*/)
{
    return 0;
}

int CSnapshot::GetOperatingSystemInformation(std::string & /*text*/)
{
    return Guarded("There was an exception getting OS information.\r\n", [this] {
        JSONWriter section;
        section.AddKeyValue("Linux Version", Without(ReadFileOrEmpty(HostPath("proc/version")), "\n"));
        section.AddKeyValue("OS Version", Without(ReadFileOrEmpty(HostPath("proc/version_signature")), "\n"));
        writer->AddKeyValue("OPERATING SYSTEM", section);
    });
}

int CSnapshot::GetBiosInformation(std::string & /*text*/)
{
    return Guarded("There was an exception getting BIOS information.\r\n", [this] {
        JSONWriter section;
        std::filesystem::path directory = HostPath("sys/class/dmi/id");
        std::error_code error;
        for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
             entry.increment(error)) {
            std::string name = entry->path().filename().string();
            if (name == "power" || name == "subsystem" || name == "." || name == "..") {
                continue;
            }
            std::string text;
            if (ReadWholeFile(directory / name, &text)) {
                section.AddKeyValue(name, Without(text, "\n"));
            }
        }
        writer->AddKeyValue("BIOS", section);
    });
}

int CSnapshot::GetProcessorInformation(std::string & /*text*/)
{
    return Guarded("There was an exception getting Processor information.\r\n", [this] {
        JSONWriter section;
        AddColonLines(section, ReadFileOrEmpty(HostPath("proc/cpuinfo")), "\t\n", "\t\n");
        writer->AddKeyValue("PROCESSOR", section);
    });
}

int CSnapshot::GetMemoryInformation(std::string & /*text*/)
{
    return Guarded("There was an exception getting Memory information.\r\n", [this] {
        JSONWriter section;
        AddColonLines(section, ReadFileOrEmpty(HostPath("proc/meminfo")), "\t", " ");
        writer->AddKeyValue("MEMORY", section);
    });
}
