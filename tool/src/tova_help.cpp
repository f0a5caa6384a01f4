// The nine help pages and their display.
#include "tova_help.h"

#include "orvu.h"
#include "tova_print.h"
#include "tova_state.h"

#define TOVA_HELP_CONTINUE "\n  --------  Press any key to continue ---------\n"

namespace {

const char kPage1[] =
    "TOVA [Options]\n"
    "OPTIONS:\n"
    "Non-Network Diagnostics:\n"
    "   /EEPROM              - Test EEPROM checksum and size.\n"
    "   /FIFOS               - Test FIFO buffers.\n"
    "   /IRQ                 - Test interrupt generation.\n"
    "   /REGS                - Test device registers.\n"
    "   /DIAGS               - Test REGS, EEPROM, FIFOS and Internal Loopback\n"
    "                          (the default when no test is named).\n"
    "   /MACADDR X           - Test the first three bytes of the MAC address.\n"
    "                          X is a six-digit hexadecimal number; up to five\n"
    "                          prefixes may be given, separated by blanks.\n"
    "   /FLASH               - Test the flash memory.\n"
    "   /RDMA                - Test the RDMA engine.\n" TOVA_HELP_CONTINUE;

const char kPage2[] =
    "Network Diagnostics:\n"
    "   /LINK                - Test for link.\n"
    "   /TTL                 - Measure the time to link.\n"
    "   /LB                  - Internal loopback test (extended where the\n"
    "                          adapter supports it).\n"
    "\n --------  Press any key to continue ---------\n";

const char kPage3[] =
    "   /EXTLB [A B C D E F G H I J]\n"
    "                        - Test External Loopback with an external dongle where\n"
    "                          A = <10Mbps Tx Count - default: 500>,\n"
    "                          B = <100Mbps Tx Count - default: 500>,\n"
    "                          C = <1000Mbps Tx Count - default: 5000>,\n"
    "                          D = <2500Mbps Tx Count - default: 5000>,\n"
    "                          E = <10000Mbps Tx Count - default: 5000>,\n"
    "                          F = <20000Mbps Tx Count - default: 5000>,\n"
    "                          G = <25000Mbps Tx Count - default: 5000>,\n"
    "                          H = <40000Mbps Tx Count - default: 5000>,\n"
    "                          I = <50000Mbps Tx Count - default: 5000>,\n"
    "                          J = <100000Mbps Tx Count - default: 5000>\n"
    "                          Example of running tests for 1000Mbs and 10000Mbs:\n"
    "                          /EXTLB 0 0 1 0 1 0 0 0 0 0 \n"
    "   /TIMEOUT [n]         - With /EXTLB: fail the test after n seconds.\n"
    "   /TDR                 - Cable diagnostics (TDR) test.\n"
    "   /NWTEST              - Network test: searches for a responder, sends\n"
    "                          directed packets in lock-step with random sizes\n"
    "                          and contents and validates each one. Fails when\n"
    "                          no responder is found; needs link.\n"
    "   /NETWORK             - Runs LINK and NWTEST.\n" TOVA_HELP_CONTINUE;

const char kPage4[] =
    "   /SENDRESP [X Y]      - Peer sender/responder test from adapter X to\n"
    "                          adapter Y in the same system, at all speeds both\n"
    "                          support, over a direct cable.\n"
    "   /MAXSPEED            - Deprecated; accepted without effect.\n"
    "   /CARD=XX             - Test only adapter XX (1-256).\n"
    "   /CARD X Y Z          - Test only the adapter at bus X, device Y and\n"
    "                          function Z (decimal numbers).\n"
    "   /NIC                 - The same as /CARD.\n" TOVA_HELP_CONTINUE;

const char kPage5[] =
    "   /EXCLUDE=XX          - Do not test adapter XX.\n"
    "   /EXCLUDE X Y Z       - Do not test the adapter at bus X, device Y and\n"
    "                          function Z. The excluded card is assumed to be\n"
    "                          the only one with drivers loaded.\n"
    "Bypass configuration: \n"
    "  /BYPASS_DEVICES       - List the adapters and their bypass support.\n"
    "  /BYPASS_FORCE=forceMode\n"
    "                        - Force an action on the bypass relay.\n"
    "  /BYPASS_STATUS        - Show the bypass status.\n" TOVA_HELP_CONTINUE;

const char kPage6[] =
    "  /BYPASS_AUX_ON=mode   - Action when auxiliary power comes on.\n"
    "  /BYPASS_MAIN_ON=mode  - Action when main power comes on.\n"
    "  /BYPASS_MAIN_OFF=mode - Action when main power goes off.\n"
    "  /BYPASS_AUX_OFF=mode  - Action when auxiliary power goes off.\n"
    "  /BYPASS_WD_TIMEOUT=mode\n"
    "                        - Action when the watchdog expires.\n"
    "  /BYPASS_ENABLE_WD     - Enable the bypass watchdog.\n"
    "  /BYPASS_DISABLE_WD    - Disable the bypass watchdog.\n"
    "  /BYPASS_TIMEOUT_VALUE=timeout\n"
    "                        - Set the bypass watchdog time-out.\n"
    "  /BYPASS_RESTORE       - Restore the default bypass settings.\n" TOVA_HELP_CONTINUE;

const char kPage7[] =
    "  /BYPASS_CLEARLOG      - Clear the event log of the bypass adapter.\n"
    "      forceMode - one of: {AUTO, NORMAL, BYPASS, ISOLATE}\n"
    "      mode - one of: {KEEP, NORMAL, BYPASS, ISOLATE}\n"
    "      timeout - one of: {1, 1.5, 2, 3, 4, 8, 16, 32}\n"
    "Other:\n"
    "   /? or /HELP          - Show this help.\n"
    "   /LOOP                - Repeat the tests until stopped with <ESC>.\n"
    "   /LOOP n              - Repeat the tests n times.\n"
    "   /STOPFAIL            - Stop at the first failure.\n"
    "   /LOGFILE=(<[path\\]filename> | OFF)\n"
    "                        - Log to the file (default TOVA.LOG), or not at all.\n"
    "   /DEBUGLOG            - Write debug output to TOVADBG.LOG.\n" TOVA_HELP_CONTINUE;

const char kPage8[] =
    "   /ERRORLOG[=<[path\\]filename>]\n"
    "                        - Log failures only (default ERROR.LOG).\n"
    "   /SILENT              - No screen output.\n"
    "   /SHOWLINKINFO        - Show the link state of each adapter (link\n"
    "                          auto-negotiation may take up to 10 seconds).\n"
    "   /EEPROMVER           - Show the EEPROM image version.\n"
    "   /FORCEDSPEED X       - Force the link speed: 10H, 10F, 100H, 100F.\n"
    "   /AUTONEGSPEED X      - Advertise one link speed: 10H, 10F, 100H, 100F,\n"
    "                          1000, 2.5G, 5G, 10G, 20G, 25G, 40G.\n" TOVA_HELP_CONTINUE;

const char kPage9[] =
    "   /DEVICES             - List the adapters.\n"
    "   /VERSION             - Show the tool's version.\n"
    "   /RESPONDER           - Answer the network test of another host.\n"
    "   /NVMSECURITY         - NVM security test.\n"
    "   /ONVMVERIFY /FILE=<[path\\]filename>\n"
    "                        - Verify the oNVM against a configuration file.\n"
    "   /ONVMISLOCKED        - Test that the oNVM is protected.\n"
    "   /ONVMTEST=XXX        - Test that XXX bytes of the oNVM are free.\n"
    "   /ONVMVERSION         - Show the oNVM version.\n"
    "   /QDMX                - Test the platform's chipset DMA engine.\n"
    "   /PRINT_STATS         - Show traffic statistics after /LB or /EXTLB.\n";

const char *const kPages[TOVA_HELP_PAGES] = {kPage1, kPage2, kPage3, kPage4, kPage5,
                                              kPage6, kPage7, kPage8, kPage9};

} // namespace

const char *TovaHelpPage(u32 page)
{
    return page >= 1 && page <= TOVA_HELP_PAGES ? kPages[page - 1] : nullptr;
}

void TovaDisplayHelpScreen(void)
{
    if (Global_SilentMode)
        return;
    for (u32 page = 1; page <= TOVA_HELP_PAGES; page++) {
        OrvuClearScreen();
        TovaSilentAwarePrintf("%s", TovaHelpPage(page));
        if (page < TOVA_HELP_PAGES)
            OrvuWaitForKeyPress(nullptr);
    }
}
