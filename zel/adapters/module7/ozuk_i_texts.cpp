// The texts of the shared code's statuses and of the firmware's admin-queue
// return codes, and the text of an adapter's last admin-queue return code.
#include "ozuk_adapter.h"

namespace {

struct Text {
    s32 code;
    const char *text;
};

const Text kStatusTexts[] = {
    {0, "Success"},
    {-1, "Invalid Parameter"},
    {-2, "Not implemented"},
    {-3, "Not ready"},
    {-4, "Not supported"},
    {-5, "Bad pointer"},
    {-6, "Invalid size"},
    {-7, "Timeout"},
    {-8, "Device not supported"},
    {-9, "Reset failed"},
    {-10, "Wrong FW API ver"},
    {-11, "No memory"},
    {-12, "Wrong configuration"},
    {-13, "Out of range"},
    {-14, "Already exists"},
    {-15, "Does not exist"},
    {-16, "In use"},
    {-17, "Max limit"},
    {-18, "Reset ongoing"},
    {-19, "HW Table error"},
    {-50, "NVM Error"},
    {-51, "NVM Checksum error"},
    {-52, "Buffer is too short"},
    {-53, "NVM Blank mode"},
    {-100, "Admin Queue error"},
    {-101, "Admin Queue timeout"},
    {-102, "Admin Queue is full"},
    {-103, "Admin Queue no work"},
    {-104, "Admin Queue is empty"},
};

const Text kAdminQueueTexts[] = {
    {0, "Success"},
    {1, "Operation not permitted"},
    {2, "No such element"},
    {3, "Bad opcode"},
    {4, "Operation Interrupted"},
    {5, "I/O error"},
    {6, "No such resource"},
    {7, "Arg too long"},
    {8, "Try again"},
    {9, "Out of memory"},
    {10, "Permission Denied"},
    {11, "Bad Address"},
    {12, "Device or resource busy"},
    {13, "object already exists"},
    {14, "Invalid argument"},
    {15, "Not a typewriter"},
    {16, "No space left or allocation failure"},
    {17, "Function not implemented"},
    {18, "Parameter out of range"},
    {19, "Cmd flushed due to prev cmd error"},
    {20, "Descriptor contains a bad pointer"},
    {21, "Op not allowed in current dev mode"},
    {22, "File too big"},
    {23, "SB-OXBR completion unsuccessful"},
    {24, "Missing security manifest"},
    {25, "Bad RSA signature"},
    {26, "SVN number prohibits this package"},
    {27, "Manifest hash mismatch"},
    {28, "Buffer hash mismatches manifest"},
    {29, "BMC Update in progress"},
};

template <unsigned N> const char *Lookup(const Text (&table)[N], s32 code, const char *unknown)
{
    for (const Text &entry : table) {
        if (entry.code == code)
            return entry.text;
    }
    return unknown;
}

} // namespace

const char *_ZelOzukGetStatusString(s32 status)
{
    return Lookup(kStatusTexts, status, "Unknown Status returned");
}

const char *_ZelOzukGetAdminQueueErrorString(u32 code)
{
    return Lookup(kAdminQueueTexts, (s32)code, "Unknown OZUK AQ error");
}

const char *_ZelOzukGetLastAdminQueueErrorString(ADAPTER_HANDLE handle)
{
    hw_100g *hw = zel::ozuk::HwOf(zel::ozuk::OpenAdapter(handle));
    return _ZelOzukGetAdminQueueErrorString(hw ? hw->cq[OZUK_CQ_ADMIN].sq_last_retval : 0);
}
