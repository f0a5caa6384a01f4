// HAL_Matrix: a per-adapter test matrix driven by a state (read MAC register
// 0x42A4 into a list of readings, print its status), and ProcessAdapters,
// which runs every open adapter's matrix step and transmit-and-receive step.
#ifndef AGENT_ADAPTER_HAL_MATRIX_H
#define AGENT_ADAPTER_HAL_MATRIX_H

#include <map>
#include <vector>

#include "zel_types.h"

class CAdapter;

// The step processMatrix runs; any value not listed runs none.
enum HAL_MATRIX_STATE : u32 {
    HAL_MATRIX_READ = 0,
    HAL_MATRIX_WRITE = 1,
    HAL_MATRIX_PRINT_STATUS = 3,
    HAL_MATRIX_NONE = 4,
    HAL_MATRIX_RESET = 5,
};

struct _MATRIX_STRUCT {
    std::vector<u32> readings;
    std::vector<u32> sequence;   // not filled
    std::map<u32, u32> mapping;  // not filled
};

class HAL_Matrix {
public:
    HAL_Matrix();
    ~HAL_Matrix();
    HAL_Matrix(const HAL_Matrix &) = delete;
    HAL_Matrix &operator=(const HAL_Matrix &) = delete;

    u32 AddAdapter(CAdapter *adapter);
    u32 SetState(HAL_MATRIX_STATE state);
    u32 processMatrix();

    u32 readMatrix();
    u32 writeMatrix();
    u32 printMatrixStatus();
    u32 resetMatrix();
    u32 printMatrix();

    const std::vector<u32> &values() const { return data.readings; }
    HAL_MATRIX_STATE state() const { return currentState; }
    HAL_MATRIX_STATE lastState() const { return previousState; }

private:
    _MATRIX_STRUCT data;
    char text[256] = {};
    CAdapter *adapter = nullptr;  // not owned
    HAL_MATRIX_STATE previousState = HAL_MATRIX_NONE;
    HAL_MATRIX_STATE currentState = HAL_MATRIX_NONE;
};

// Runs processMatrix and then TransmitReceive of every open adapter, in list
// order; returns 0.
u32 ProcessAdapters();

#endif
