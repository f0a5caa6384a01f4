// Online help: group listings, command and parameter help from the help
// table, minimum argument counts, and the H command.
#include "online_help.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "help_table.h"
#include "io_controller.h"

COnlineHelp *onlineHelp = nullptr;

const char *const kTclReferenceLine =
    "Tcl command: see the Tcl language reference at https://www.tcl-lang.org/man/tcl/TclCmd/contents.htm\r\n";

namespace {

constexpr u32 kResults = PRI_SILENT;
constexpr size_t kFormatBuffer = 256;
constexpr unsigned kListingWidth = 76;

const char *const kCommandNotFound = "Error: Group or Command not found.\r\n";
const char *const kOptionNotFound = "Error: Command and/or Option not found.\r\n";

// One long text of the help: its label and how it is cut.
struct WrapStyle {
    const char *label;
    size_t width;
    const char *indent;
};

const WrapStyle kUsage = {"Usage: ", 70, "       "};
const WrapStyle kCommandExampleDescription = {"Ex. Description: ", 60, "                 "};
const WrapStyle kOptionExampleDescription = {"Ex. Description: ", 63, "                 "};
const WrapStyle kDescription = {"Description: ", 65, "             "};

void Send(const char *text)
{
    vexasend(text, kResults);
}

bool Is(const char *text, const char *word)
{
    return std::strcmp(text, word) == 0;
}

const char *Column(u32 row, HelpColumn column)
{
    return help[row].text[column];
}

// Sends the label, then the text: on one line when it fits the width,
// otherwise cut into chunks of the width, later chunks indented.
void SendWrapped(const WrapStyle &style, const char *text)
{
    char buffer[kFormatBuffer];
    Send(style.label);
    size_t length = std::strlen(text);
    if (length <= style.width) {
        std::snprintf(buffer, sizeof(buffer), "%s \r\n", text);
        vexasendEx(buffer, kResults);
        return;
    }
    for (size_t offset = 0; offset < length; offset += style.width) {
        int chunk = static_cast<int>(length - offset < style.width ? length - offset : style.width);
        std::snprintf(buffer, sizeof(buffer), "%s%.*s\r\n", offset == 0 ? "" : style.indent, chunk, text + offset);
        Send(buffer);
    }
}

void SendCommandBlock(u32 row)
{
    char buffer[kFormatBuffer];
    SendWrapped(kUsage, Column(row, HELP_USAGE));
    Send("\r\n");
    std::snprintf(buffer, sizeof(buffer), "Example: %s \r\n", Column(row, HELP_EXAMPLE));
    Send(buffer);
    if (std::strlen(Column(row, HELP_EXAMPLE_DESCRIPTION)) > 1) {
        SendWrapped(kCommandExampleDescription, Column(row, HELP_EXAMPLE_DESCRIPTION));
    }
    Send("\r\n");
    SendWrapped(kDescription, Column(row, HELP_DESCRIPTION));
}

bool IsCommandOrOption(u32 row)
{
    return Is(Column(row, HELP_CATEGORY), "CMD") || Is(Column(row, HELP_CATEGORY), "ARGV");
}

// Reads an unsigned 32-bit decimal number with an optional sign; a leading
// "-" negates it modulo 2^32. False when the text is not such a number.
bool ReadMinimum(const char *text, u32 *value)
{
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = (*text == '-');
        ++text;
    }
    if (*text == '\0') {
        return false;
    }
    u64 number = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        number = number * 10 + static_cast<u64>(*text - '0');
        if (number > 0xFFFFFFFFull) {
            return false;
        }
    }
    *value = negative ? 0u - static_cast<u32>(number) : static_cast<u32>(number);
    return true;
}

bool BeginsWith(const char *text, const char *prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

COnlineHelp::COnlineHelp()
{
    setNumberOfRecord();
}

COnlineHelp::~COnlineHelp() = default;

void COnlineHelp::setNumberOfRecord()
{
    recordCount = kHelpRowCount;
}

void COnlineHelp::printSelectedGroup(const char *group)
{
    static const char *const kWrappedGroups[] = {"COMMON", "JTAG", "REGISTER", "TCL-COMMAND", "IEEE", "TCL"};
    bool wrapped = false;
    for (const char *name : kWrappedGroups) {
        wrapped = wrapped || Is(group, name);
    }

    char buffer[kFormatBuffer];
    unsigned width = 0;
    for (u32 row = 0; row < recordCount; ++row) {
        const char *word = Column(row, HELP_WORD);
        const char *rowGroup = Column(row, HELP_GROUP);
        if (wrapped && Is(rowGroup, group)) {
            width += static_cast<unsigned>(std::strlen(word)) + 1;
            if (width > kListingWidth) {
                Send("\r\n");
                width = 0;
            }
        } else if (!((Is(group, "ARGV") && Is(rowGroup, "ARGV")) ||
                     (Is(group, "HSS") && Is(rowGroup, "HSS") && Is(Column(row, HELP_CATEGORY), "CMD")) ||
                     (Is(group, "ALL") && Is(rowGroup, "ALL")))) {
            continue;
        }
        std::snprintf(buffer, sizeof(buffer), "%s ", word);
        Send(buffer);
    }
    Send("\r\n");
}

void COnlineHelp::printAllGroup()
{
    static const struct {
        const char *group;
        const char *heading;
    } kGroups[] = {
        {"COMMON", "- Group COMMON -\r\n"},
        {"REGISTER", "- Group REGISTER -\r\n"},
        {"JTAG", "- Group JTAG -\r\n"},
        {"ARGV", "- Group ARGV (Command line) -\r\n"},
        {"HSS", "- Group HSS -\r\n"},
        {"IEEE", "- Group IEEE -\r\n"},
        {"TCL-COMMAND", "- Group TCL-COMMAND -\r\n"},
        {"TCL", "- Group TCL -\r\n"},
    };
    const size_t count = sizeof(kGroups) / sizeof(kGroups[0]);
    for (size_t i = 0; i < count; ++i) {
        Send(kGroups[i].heading);
        printSelectedGroup(kGroups[i].group);
        if (i + 1 < count) {
            Send("\r\n");
        }
    }
}

void COnlineHelp::printCommandHelp(const char *word)
{
    bool tclCommand = false;
    for (u32 row = 0; row < recordCount; ++row) {
        if (!Is(Column(row, HELP_WORD), word)) {
            continue;
        }
        if (IsCommandOrOption(row)) {
            SendCommandBlock(row);
            if (tclCommand) {
                Send(kTclReferenceLine);
            }
            return;
        }
        if (Is(Column(row, HELP_CATEGORY), "TCL")) {
            tclCommand = true;
        }
    }
    Send(tclCommand ? kTclReferenceLine : kCommandNotFound);
}

void COnlineHelp::printOptionHelp(const char *command, const char *option)
{
    for (u32 row = 0; row < recordCount; ++row) {
        if (!Is(Column(row, HELP_WORD), option) || !Is(Column(row, HELP_CATEGORY), "PARAM") ||
            !Is(Column(row, HELP_PARENT), command)) {
            continue;
        }
        char buffer[kFormatBuffer];
        SendWrapped(kUsage, Column(row, HELP_USAGE));
        bool example = std::strlen(Column(row, HELP_EXAMPLE)) > 1;
        if (example) {
            Send("\r\n");
            std::snprintf(buffer, sizeof(buffer), "Example: %s \r\n", Column(row, HELP_EXAMPLE));
            Send(buffer);
        }
        if (example && std::strlen(Column(row, HELP_EXAMPLE_DESCRIPTION)) > 1) {
            SendWrapped(kOptionExampleDescription, Column(row, HELP_EXAMPLE_DESCRIPTION));
        }
        Send("\r\n");
        SendWrapped(kDescription, Column(row, HELP_DESCRIPTION));
        return;
    }
    Send(kOptionNotFound);
}

void COnlineHelp::printErrorMessage(const char *text)
{
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof(buffer), "%s", text);
    Send(buffer);
}

int COnlineHelp::GetMinNumberOfArgc(const char *word)
{
    for (u32 row = 0; row < recordCount; ++row) {
        if (Is(Column(row, HELP_WORD), word) && IsCommandOrOption(row)) {
            u32 value = 0;
            return ReadMinimum(Column(row, HELP_MIN_ARGC), &value) ? static_cast<int>(value) : -1;
        }
    }
    return -1;
}

int vexaCommandH(vtclInterp * /*interp*/, int argc, char **argv, void * /*pd*/)
{
    COnlineHelp local;
    COnlineHelp *helper = onlineHelp != nullptr ? onlineHelp : &local;
    if (argc == 1) {
        helper->printAllGroup();
    } else if (argc == 2) {
        static const char *const kGroups[] = {"COMMON", "JTAG", "REGISTER", "IEEE", "ARGV", "TCL-COMMAND", "TCL"};
        for (const char *group : kGroups) {
            if (BeginsWith(argv[1], group)) {
                helper->printSelectedGroup(group);
                return 0;
            }
        }
        helper->printCommandHelp(argv[1]);
    } else if (argc == 3) {
        helper->printOptionHelp(argv[1], argv[2]);
    }
    return 0;
}
