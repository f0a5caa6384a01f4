// REGTEST: a fixed run of the register bit-field operations on sample values,
// each step's value printed, then the binary print forms.
#include <cstdio>

#include "io_controller.h"
#include "reg_helper.h"
#include "vtcl_commands.h"

namespace {

void PrintValue(const char *label, u32 value) {
    char line[64];
    std::snprintf(line, sizeof(line), "%s = 0x%x\r\n", label, value);
    vexasend(line, PRI_SILENT);
}

} // namespace

int vexaCommandRegisterUnitTest(vtclInterp *, int, char **, void *) {
    u32 v = 0xFFFFFFFFu;
    PrintValue("Before", v);
    RegHelper::setField(v, 21, 16, 5);
    PrintValue("Val", v);
    PrintValue("Before", v);
    RegHelper::toggleBit(v, 0);
    PrintValue("After", v);
    RegHelper::toggleBit(v, 31);
    PrintValue("After", v);
    PrintValue("New Val", RegHelper::getField(v, 5, 0));
    const struct {
        u32 msb, lsb, field;
    } fields[] = {{0, 0, 1}, {31, 31, 1}, {3, 0, 0}, {7, 4, 0}};
    for (const auto &f : fields) {
        RegHelper::setField(v, f.msb, f.lsb, f.field);
        PrintValue("Val", v);
    }
    vexasend("val reset\r\n", PRI_SILENT);
    v = 0xFFFFFFFFu;
    RegHelper::clearBit(v, 5);
    PrintValue("Val", v);
    RegHelper::setBit(v, 5);
    PrintValue("Val", v);
    RegHelper::clearBit(v, 5);
    PrintValue("Val", v);
    RegHelper::clearBits(v, 3, 0);
    PrintValue("Val", v);
    u32 pattern = 0x55555555u;
    RegHelper::printBin(pattern);
    RegHelper::toggleBits(pattern, 31, 0);
    RegHelper::printBin(pattern);
    RegHelper::printBinGroupOfFive(0x83568);
    RegHelper::printBinGroupOfFour(0x83568);
    return VTCL_OK;
}
