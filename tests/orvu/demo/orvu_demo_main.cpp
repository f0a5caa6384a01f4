// A small program that shows the console library's screens: a menu, message
// and question boxes, an input box, the file dialog, the device selection
// screen (over a fixed device list), a long scrolling list, and the register
// screens of the first gigabit adapter the access layer finds (MAC, PCI and
// PHY register tables, the raw PCI and PCI Express screens, the debug print
// options). The result of each screen is shown on the second row.
//
// Options: -rows=25|50 (default: what the terminal has room for),
// -devices=N (devices in the list, default 5), -dir=PATH (where the file
// dialog starts), -scheme=0..2 (a premade colour scheme), -scan (list the
// devices the access layer's bus scan finds instead of the fixed list),
// -line (line mode: the device list as text), -help.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dorv.h"
#include "fixture/device_fixture.h"
#include "orvu.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zel_phy_calls.h"

namespace {

// The values index the option table in main, and kOptionCount gives its size, so a new option goes
// before it.
enum Option { kRows, kDevices, kDir, kScheme, kScan, kLine, kHelp, kOptionCount };

const char kUsage[] =
    "Usage: orvu-demo [-rows=25|50] [-devices=N] [-dir=PATH] [-scheme=0..2] [-scan] [-line] [-help]\n";

// Whether the access layer runs (started by -scan or the register screens).
bool g_access_layer_started = false;

// Shared by the menus, which write the result of each screen, and the background painter, which
// shows it. It belongs to main, which prints the text once more at the end.
struct DemoState {
    std::string last = "Choose an action; Escape leaves the menu with 255.";
};

// The application background: the scheme's clear, a title row and the
// result of the last action under it.
void PaintBackground(void *context)
{
    // The context is the state that main registers together with this function, so the cast must
    // match that call.
    const DemoState &state = *(const DemoState *)context;
    OrvuClearScreenWithColorScheme();
    // The colour is saved around the title, or the result row below would take the hotkey colour
    // too.
    const u32 foreground = OrvuGetCurrentForegroundColor();
    OrvuSetForegroundColor(OrvuGetColorSchemeHotkeyTextColor());
    OrvuCenterTextAt(0, "%s", "Console library demo");
    OrvuSetForegroundColor(foreground);
    // The result goes in as an argument and not as the format, because it can hold a typed name or
    // a path with a percent sign in it.
    OrvuPrintTextAt(1, 1, "Last: %s", state.last.c_str());
}

// The format must hold exactly one conversion for an unsigned 32-bit value; it is not a literal
// here, so the caller has to see to that. Text beyond 127 characters is cut off.
std::string Format(const char *format, u32 value)
{
    char text[128];
    snprintf(text, sizeof(text), format, value);
    return text;
}

std::string ShowLongList()
{
    SelectionScreen screen;
    if (OrvuInitializeSelectionScreen(&screen) != ORVU_SUCCESS)
        return "Long list could not be built";
    // Ten rows for thirty items, so the list has to scroll.
    screen.VisibleRows = 10;
    OrvuSetSelectionScreenTitle(&screen, "[ Long List ]");
    for (u32 i = 0; i < 30; i++) {
        char text[32];
        snprintf(text, sizeof(text), "List item %02u", i);
        OrvuAddSelectionScreenItem(&screen, text, i == 0, 0, nullptr);
    }
    OrvuClearScreenApp();
    // Preset to the Escape value, so the result is defined even if the screen returns without
    // setting it.
    u8 result = ORVU_SELECTION_ESCAPE;
    OrvuShowSelectionScreen(&screen, &result);
    // The screen is freed before the text is made, which needs only the result byte.
    OrvuFreeSelectionScreen(&screen);
    return Format("Long list returned %u", result);
}

std::string ShowDeviceSelection()
{
    ORVU_DEVICE_LOCATION location;
    const STATUS_CODE status = OrvuSelectDevice(DORV_CLASS_ALL, &location);
    // The location is read only after success; on failure it may never have been filled in.
    if (status != ORVU_SUCCESS)
        return Format("Device selection returned 0x%08X", status);
    char text[96];
    snprintf(text, sizeof(text), "Device selected at %d:%02d.%d", ORVU_LOCATION_BUS(location),
             ORVU_LOCATION_DEVICE(location), ORVU_LOCATION_FUNCTION(location));
    return text;
}

// The first adapter of the gigabit module, opened; null when there is none.
ADAPTER_HANDLE OpenGigabitAdapter(std::string *error)
{
    u32 count = 0;
    // The scan is called twice: with a null list it reports only the count, then it fills a list
    // of that size.
    ZelScanForDevices(nullptr, &count);
    std::vector<DEVICE_LOCATION> locations(count ? count : 1);
    // With a count of 0 the second scan is skipped, so the one spare element made above is never
    // handed over as a device.
    if (count == 0 || ZelScanForDevices(locations.data(), &count) != ZEL_SUCCESS) {
        *error = "no devices found";
        return nullptr;
    }
    for (u32 i = 0; i < count; i++) {
        // Only devices of family 0 are opened; the others are passed over without an error.
        if (ZelGetDeviceFamily(&locations[i]) != 0)
            continue;
        ADAPTER_HANDLE handle = nullptr;
        // The first match decides: if it does not open, the search ends with its status and later
        // adapters are not tried. An opened handle passes to the caller, who has to release it.
        const STATUS_CODE status = ZelInitializeAdapter(locations[i], nullptr, &handle, 0);
        if (status == ZEL_SUCCESS)
            return handle;
        *error = Format("the gigabit adapter did not open (0x%08X)", status);
        return nullptr;
    }
    *error = "no gigabit adapter found";
    return nullptr;
}

std::string ShowMacTable(ADAPTER_HANDLE handle)
{
    // The register at 0x05404 is listed twice, once whole and once as the single bit 31. Both rows
    // show the same storage, so a change made in one also concerns the other.
    RegisterEntry entries[] = {
        {0x00000, 0, 0, 0, 0, "Device Control"},
        {0x00008, 0, 0, 0, 0, "Device Status"},
        {0x05200, 0, 0, 0, 0, "Multicast Table 0"},
        {0x05400, 0, 0, 0, 0, "Receive Address Low 0"},
        {0x05404, 0, 0, 0, 0, "Receive Address High 0"},
        {0x05404, 0, 31, 1, 0, "Receive Address 0 Valid"},
    };
    // The count must match the table above; a row added there needs the 6 raised as well.
    const STATUS_CODE status = OrvuShowMacRegisterScreen(handle, entries, 6, "Gigabit MAC Registers");
    // What the device holds now, read through the access layer.
    u32 mta = 0, rah = 0;
    // The values start at 0, so a failed read shows zeros. Reading again after the screen has
    // closed shows whether an edit reached the device.
    ZelReadMacRegister32(handle, 0x05200, &mta);
    ZelReadMacRegister32(handle, 0x05404, &rah);
    char text[96];
    snprintf(text, sizeof(text), "Register table returned 0x%08X, MTA0 0x%08X RAH0 0x%08X", status, mta, rah);
    return text;
}

std::string ShowRegisterScreens(DemoState &state)
{
    // The access layer is started on first use. The flag is set only after success, so a failed
    // start is tried again at the next choice, and main later reads it to know whether to shut the
    // layer down.
    if (!g_access_layer_started) {
        const STATUS_CODE status = ZelInitializeOs();
        if (status != ZEL_SUCCESS)
            return Format("The access layer did not start (0x%08X)", status);
        g_access_layer_started = true;
    }
    std::string error;
    ADAPTER_HANDLE handle = OpenGigabitAdapter(&error);
    if (!handle)
        return "Register screens: " + error;
    // The raw screens and configuration reads below take a location and not the handle, so it is
    // fetched once here.
    DEVICE_LOCATION location = {};
    ZelGetAdapterLocation(handle, &location);
    // The position of a row is the number the menu returns, so the order must match the branches
    // below and the row count of 7. The row with key 0 ends the table.
    static const MenuItem kRegisterMenu[] = {
        {'M', "MAC register table", "Edits the gigabit adapter's MAC registers"},
        {'C', "PCI configuration table", "Edits the first configuration dwords"},
        {'Y', "PHY register table", "Edits the PHY's first registers"},
        {'P', "Raw PCI registers", "The configuration header as a buffer"},
        {'E', "Raw PCI Express registers", "The 4 KiB of configuration space as a buffer"},
        {'B', "Debug print options", "Chooses the access layer's debug classes"},
        {'X', "Back", "Back to the demo menu"},
        {0, "End", nullptr},
    };
    u8 current = 0;
    for (;;) {
        // Clearing at the top of each turn repaints the background, which then shows the result of
        // the screen just closed.
        OrvuClearScreenApp();
        SelectionScreen screen;
        // The variable goes both ways: in as the row to start on, out as the choice.
        u8 item = current;
        OrvuCreateMenuScreen(&screen, "[ Register Screens ]", kRegisterMenu, &item, 1);
        // Only real rows are remembered. Escape gives 255, which must not become the starting row
        // of the next menu.
        if (item < 7)
            current = item;
        if (item == 0) {
            state.last = ShowMacTable(handle);
        } else if (item == 1) {
            // The first number counts dwords and not bytes: Base Address 0 lies at byte 16 of the
            // configuration header, so its row says 4.
            RegisterEntry entries[] = {
                {0, 0, 0, 0, 0, "Device and Vendor"}, {1, 0, 0, 0, 0, "Status and Command"},
                {2, 0, 0, 0, 0, "Class and Revision"}, {4, 0, 0, 0, 0, "Base Address 0"},
            };
            state.last = Format("PCI table returned 0x%08X",
                                OrvuShowRegisterScreenOfKind(handle, entries, 4, "PCI Configuration",
                                                             ORVU_REGISTER_PCI, 0));
        } else if (item == 2) {
            const u32 offsets[] = {0, 1, 2, 3, 4, 5, 6};
            const STATUS_CODE status = OrvuShowPhyRegisterScreen(handle, offsets, 7, "PHY Registers");
            u16 value = 0;
            // Register 4 is read again through the access layer, so the result row shows what the
            // PHY holds after the table was closed.
            ZelReadPhyRegister16Ex(handle, Global_PhyPageSelected, 4, &value);
            char text[96];
            snprintf(text, sizeof(text), "PHY table returned 0x%08X, PHY register 4 reads 0x%04X", status, value);
            state.last = text;
        } else if (item == 3) {
            OrvuDisplayPciRawRegistersScreen(location, 0);
            u32 value = 0;
            // Dword 15 is at byte 60, inside the header that the raw screen has just shown as a
            // buffer.
            ZelReadPciConfig32(location, 15, &value);
            state.last = Format("Raw PCI screen closed, dword 15 reads 0x%08X", value);
        } else if (item == 4) {
            OrvuDisplayPciExRawRegistersScreen(location, 0);
            u32 value = 0;
            ZelReadPciConfig32(location, 15, &value);
            state.last = Format("Raw PCI Express screen closed, dword 15 reads 0x%08X", value);
        } else if (item == 5) {
            u8 file = 0;
            OrvuSetDebugMaskScreen(nullptr, &file);
            // The mask is read back from the access layer, so the text shows what is in force
            // after the screen, whether or not it was changed.
            state.last = Format("Debug print mask 0x%08X", ZelGetCurrentDebugPrintMask());
        } else {
            // Back and Escape both end here. This is an if chain and not a switch, so the break
            // leaves the loop.
            break;
        }
        // Once no more keys can come, the menu would return at once each time and the loop would
        // never end.
        if (!OrvuIsKeyboardAvailable())
            break;
    }
    // The loop has no return inside it, so each way out passes this release. The result equals
    // what state already holds, so the caller's assignment changes nothing, even if no screen was
    // opened.
    ZelReleaseAdapter(handle);
    return state.last;
}

void RunMenu(DemoState &state)
{
    // As in the register menu, the row positions are the case numbers below, and the limit of 8
    // for a remembered row must follow the table.
    static const MenuItem kMenu[] = {
        {'M', "Message box", "Shows a message box with one OK button"},
        {'Q', "Question box", "Asks a question with YES and NO buttons"},
        {'I', "Input box", "Asks for a name in an input box"},
        {'F', "File dialog", "Browses the directories and picks a file"},
        {'D', "Device selection", "Lists the devices and picks one"},
        {'L', "Long list", "A list of thirty items that scrolls"},
        {'R', "Register screens", "Registers of the first gigabit adapter"},
        {'X', "Exit", "Ends the demo"},
        {0, "End", nullptr},
    };
    u8 current = 0;
    for (;;) {
        SelectionScreen screen;
        u8 item = current;
        OrvuCreateMenuScreen(&screen, "[ Console Demo ]", kMenu, &item, 1);
        if (item < 8)
            current = item;
        switch (item) {
        case 0:
            state.last = Format("Message box returned %u", OrvuMessageBox("Hello", ORVU_MB_OK, ORVU_MB_COLOR_SCHEME));
            break;
        case 1:
            state.last = Format("Question box returned %u",
                                OrvuMessageBox("Keep the changes?", ORVU_MB_YES_NO, ORVU_MB_COLOR_SCHEME));
            break;
        case 2: {
            const char *name = _OrvuInputBox("Enter a name:", "", ORVU_INPUT_BOX_TEXT, ORVU_MB_COLOR_SCHEME);
            // The text is copied into the state at once, so nothing here depends on how long the
            // library keeps its buffer.
            state.last = std::string("Input box returned '") + name + "'";
            break;
        }
        case 3: {
            const char *path = OrvuOpenFileDialog(nullptr, ORVU_SCAN_FILTER_ALL, ORVU_SCAN_ORDER_DIRS_FIRST_PREV_LAST,
                                                  nullptr, 1, 1, 0);
            // The path is null when no file was picked, and a null pointer must not reach the
            // string.
            state.last = std::string("File dialog returned ") + (path ? path : "nothing");
            break;
        }
        case 4:
            state.last = ShowDeviceSelection();
            break;
        case 5:
            state.last = ShowLongList();
            break;
        case 6:
            // The state is passed along as well as assigned, because the inner menu updates the
            // result row after each of its own screens.
            state.last = ShowRegisterScreens(state);
            break;
        case 7:
            // Exit leaves the last result as it was, and main prints it after the screen has
            // closed.
            return;
        default:
            // Escape arrives here as 255. It is noted in the result row and the menu comes up
            // again; only Exit or the end of the input leaves the loop.
            state.last = Format("Menu returned %u", item);
            // The interrupt key does not end the program; it is only noted.
            if (OrvuWasCtrlBreakPressed()) {
                state.last += ", Ctrl-Break was pressed";
                // Without the reset one key press would be reported again at each later Escape.
                OrvuResetCtrlBreak();
            }
            if (!OrvuIsKeyboardAvailable())
                return;
            break;
        }
    }
}

} // namespace

// Exits with 2 for a wrong setup or option, 1 when the terminal or the access layer cannot start,
// and 0 otherwise. Everything that can fail without the screen is done before the library starts,
// so those messages go to a plain terminal.
int main(int argc, char **argv)
{
    std::string error;
    // This comes before anything that reaches the access layer, which is started only further
    // down.
    if (!zkt::sim::InstallFromEnvironment(&error)) {
        fprintf(stderr, "orvu-demo: %s\n", error.c_str());
        return 2;
    }

    // The parser gets no count, so the extra zeroed element marks the end of the table.
    ParseOption options[kOptionCount + 1] = {};
    options[kRows] = {"ROWS", ORVU_PARSE_UNSIGNED, 0, 25, 0, 50, 0, nullptr, 0};
    options[kDevices] = {"DEVICES", ORVU_PARSE_UNSIGNED, 0, 0, 0, 300, 0x1, nullptr, 0};
    options[kDir] = {"DIR", ORVU_PARSE_TEXT, 0, 0, 0, 0, 0, nullptr, 0};
    options[kScheme] = {"SCHEME", ORVU_PARSE_UNSIGNED, 0, 0, 0, 2, 0, nullptr, 0};
    options[kScan] = {"SCAN", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0x1, nullptr, 0};
    options[kLine] = {"LINE", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0, nullptr, 0};
    options[kHelp] = {"HELP", ORVU_PARSE_FLAG, 0, 0, 0, 0, 0, nullptr, 0};
    const STATUS_CODE parsed = OrvuParseCommandLine((u32)argc, argv, options);
    if (parsed != ORVU_SUCCESS) {
        s32 row = -1, other = -1;
        // Stays null when the error concerns no single word; the three strings after the status
        // are then empty and the quotes disappear from the message.
        const char *token = nullptr;
        OrvuGetLastParseError(&row, &other, &token);
        const char *text = ZelGetStatusCodeDescription(parsed);
        fprintf(stderr, "orvu-demo: %s (0x%08X)%s%s%s\n%s", text ? text : "bad option", parsed,
                token ? " at '" : "", token ? token : "", token ? "'" : "", kUsage);
        return 2;
    }
    if (options[kHelp].Present == 1) {
        fputs(kUsage, stdout);
        return 0;
    }
    // A text option carries its pointer in the numeric Value, hence the casts. Changing directory
    // here is enough for -dir, because the file dialog is later opened without a path.
    if (options[kDir].Present == 1 && chdir((const char *)(uintptr_t)options[kDir].Value) != 0) {
        fprintf(stderr, "orvu-demo: cannot enter the directory %s\n", (const char *)(uintptr_t)options[kDir].Value);
        return 2;
    }

    const bool line_mode = options[kLine].Present == 1;
    u8 screen_mode = 0;
    if (options[kRows].Present == 1) {
        // Any accepted number below 50 gives the 25-row mode: 30 leaves the mode at 0.
        screen_mode = options[kRows].Value >= 50;
    } else {
        u16 rows = 0, columns = 0;
        // If the size cannot be read, the 25-row mode stays.
        if (OrvuGetTerminalSize(&rows, &columns) == ORVU_SUCCESS && rows >= 50)
            screen_mode = 1;
    }
    const STATUS_CODE status = OrvuInitializeLibraryEx(screen_mode, line_mode ? 0 : 1);
    // In line mode the library can start even though no keys can be read, and the selection could
    // then not be answered, so that is checked as well.
    if (status != ORVU_SUCCESS || (line_mode && !OrvuIsKeyboardAvailable())) {
        // The library is closed before the messages are printed, so that they do not land on a
        // screen it still controls.
        OrvuExitLibrary(0);
        const char *text = ZelGetStatusCodeDescription(status);
        if (status != ORVU_SUCCESS)
            fprintf(stderr, "orvu-demo: no terminal to work with: %s (0x%08X).\n", text ? text : "start failed",
                    status);
        else
            fprintf(stderr, "orvu-demo: no terminal to work with: no keys can be read.\n");
        fprintf(stderr, "Standard input and output must be an interactive terminal.\n");
        return 1;
    }

    const bool scan = options[kScan].Present == 1;
    // Set before the start is tried, which does no harm: if the start fails, main returns below
    // without using the flag.
    g_access_layer_started = scan;
    if (scan) {
        const STATUS_CODE started = ZelInitializeOs();
        if (started != ZEL_SUCCESS) {
            OrvuExitLibrary(0);
            const char *text = ZelGetStatusCodeDescription(started);
            fprintf(stderr, "orvu-demo: the access layer did not start: %s (0x%08X)\n", text ? text : "failed",
                    started);
            return 1;
        }
    }
    // The library is given a source from this object, so it must live as long as devices can be
    // selected; as a local of main it does.
    orvu::fixture::DeviceFixture fixture;
    fixture.devices = orvu::fixture::DeviceFixture::SampleDevices(
        options[kDevices].Present == 1 ? (u32)options[kDevices].Value : 5);
    // A null source makes the selection screen use the bus scan of the access layer.
    OrvuSetDeviceSource(scan ? nullptr : fixture.Source());
    OrvuEnableSelectDeviceOptions(1);

    if (line_mode) {
        // Line mode shows the device list once and ends. No register screen can be reached from
        // here, so scan alone tells whether the access layer has to be shut down.
        const std::string result = ShowDeviceSelection();
        OrvuPrintText("\n%s\n", result.c_str());
        OrvuExitLibrary(0);
        if (scan)
            ZelExitOs();
        return 0;
    }

    if (options[kScheme].Present == 1)
        OrvuSelectPremadeColorScheme((u32)options[kScheme].Value);
    DemoState state;
    // The library keeps the address of the state, so the painter is unregistered after the menu,
    // while the state still exists.
    OrvuRegisterClearScreen(PaintBackground, &state);
    RunMenu(state);
    OrvuUnregisterClearScreen();
    // The screen is closed first, so that the final result line stays visible on the normal
    // terminal.
    OrvuExitLibrary(1);
    // The flag is asked and not scan, because the register screens may have started the access
    // layer on their own.
    if (g_access_layer_started)
        ZelExitOs();
    printf("orvu-demo: %s\n", state.last.c_str());
    return 0;
}
