// The test matrix of an adapter and the loop over the open adapters.
#include "hal_matrix.h"

#include <stdio.h>

#include "adapter.h"
#include "adapter_list.h"
#include "io_controller.h"

namespace {
constexpr u32 kMatrixRegister = 0x42A4;
}

HAL_Matrix::HAL_Matrix()
{
    vexasend("Matrix created.\r\n", PRI_SILENT);
}

HAL_Matrix::~HAL_Matrix() = default;

u32 HAL_Matrix::AddAdapter(CAdapter *owner)
{
    adapter = owner;
    return 0;
}

u32 HAL_Matrix::SetState(HAL_MATRIX_STATE state)
{
    previousState = currentState;
    currentState = state;
    return 0;
}

u32 HAL_Matrix::processMatrix()
{
    switch (currentState) {
    case HAL_MATRIX_READ:
        readMatrix();
        break;
    case HAL_MATRIX_WRITE:
        writeMatrix();
        break;
    case HAL_MATRIX_PRINT_STATUS:
        printMatrixStatus();
        break;
    case HAL_MATRIX_RESET:
        resetMatrix();
        break;
    default:
        break;
    }
    return 0;
}

// A failed read keeps the value 0; the reading is appended either way.
u32 HAL_Matrix::readMatrix()
{
    u32 value = 0;
    if (adapter) {
        try {
            if (adapter->ReadMac(kMatrixRegister, &value) != 0)
                value = 0;
        } catch (...) {
            value = 0;
        }
    }
    data.readings.push_back(value);
    return 0;
}

u32 HAL_Matrix::writeMatrix()
{
    return 2;
}

u32 HAL_Matrix::printMatrixStatus()
{
    snprintf(text, sizeof(text), "Handle:%u\r\n", adapter ? adapter->slotNumber : 0u);
    vexasend(text, PRI_SILENT);
    snprintf(text, sizeof(text), "MAC Matrix size: %zu\r\n", data.readings.size());
    vexasend(text, PRI_SILENT);
    return 0;
}

u32 HAL_Matrix::resetMatrix()
{
    return 0;
}

u32 HAL_Matrix::printMatrix()
{
    return 0;
}

u32 ProcessAdapters()
{
    if (!adapterList)
        return 0;
    for (ActiveAdapterNode *node = adapterList->openList; node; node = node->next) {
        if (!node->adapter)
            continue;
        node->adapter->processMatrix();
        node->adapter->TransmitReceive();
    }
    return 0;
}
