// The test matrix of an adapter: its states and steps, what it prints, and the
// loop over the open adapters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shell/function_info_capture.h"
#include "adapter.h"
#include "adapter_list.h"
#include "hal_matrix.h"

namespace {

// An adapter that answers MAC reads from a counter and records its steps.
class RecordingAdapter : public CAdapter {
public:
    u32 ReadMac(u32 reg, u32 *value) override
    {
        registers.push_back(reg);
        if (failing)
            return ZEL_NOT_IMPLEMENTED;
        *value = ++reads * 0x10;
        return 0;
    }
    u32 TransmitReceive() override
    {
        if (steps)
            steps->push_back("txrx " + std::to_string(slotNumber));
        return 0;
    }
    u32 processMatrix() override
    {
        if (steps)
            steps->push_back("matrix " + std::to_string(slotNumber));
        return CAdapter::processMatrix();
    }
    std::vector<u32> registers;
    std::vector<std::string> *steps = nullptr;
    u32 reads = 0;
    bool failing = false;
};

TEST(HalMatrixTest, StatesRunTheirStepsAndTheStatusCountsTheReadings)
{
    OutputCapture output;
    RecordingAdapter adapter;
    adapter.slotNumber = 2;
    auto *matrix = new HAL_Matrix();
    EXPECT_EQ(output.Text(), "Matrix created.\r\n");
    EXPECT_EQ(adapter.AddMatrix(matrix), 0u);

    // A new matrix runs no step.
    EXPECT_EQ(adapter.processMatrix(), 0u);
    EXPECT_TRUE(adapter.registers.empty());
    EXPECT_EQ(output.Text(), "Matrix created.\r\n");

    EXPECT_EQ(matrix->SetState(HAL_MATRIX_READ), 0u);
    for (int i = 0; i < 3; i++)
        adapter.processMatrix();
    EXPECT_EQ(adapter.registers, (std::vector<u32>{0x42A4, 0x42A4, 0x42A4}));
    EXPECT_EQ(adapter.getMatrix(), (std::vector<u32>{0x10, 0x20, 0x30}));

    // A failed read is kept as 0.
    adapter.failing = true;
    adapter.processMatrix();
    EXPECT_EQ(adapter.getMatrix().back(), 0u);

    matrix->SetState(HAL_MATRIX_PRINT_STATUS);
    EXPECT_EQ(matrix->lastState(), HAL_MATRIX_READ);
    adapter.processMatrix();
    EXPECT_EQ(output.Text(), "Matrix created.\r\nHandle:2\r\nMAC Matrix size: 4\r\n");

    // Write, reset and unknown states read nothing.
    for (u32 state : {1u, 5u, 7u}) {
        matrix->SetState((HAL_MATRIX_STATE)state);
        adapter.processMatrix();
    }
    EXPECT_EQ(adapter.getMatrix().size(), 4u);
    EXPECT_EQ(matrix->writeMatrix(), 2u);

    // A new matrix replaces (and frees) the old one.
    output.Clear();
    adapter.AddMatrix(new HAL_Matrix());
    EXPECT_TRUE(adapter.getMatrix().empty());
}

TEST(HalMatrixTest, ProcessAdaptersRunsEveryOpenAdapterInListOrder)
{
    OutputCapture output;
    std::vector<std::string> steps;
    RecordingAdapter first, second;
    first.slotNumber = 1;
    second.slotNumber = 3;
    first.steps = second.steps = &steps;
    ActiveAdapterNode tail{nullptr, &second, 3};
    ActiveAdapterNode head{&tail, &first, 1};

    AdapterList *saved = adapterList;
    adapterList = nullptr;
    EXPECT_EQ(ProcessAdapters(), 0u) << "no list yet";
    AdapterList list;
    list.openList = &head;
    adapterList = &list;
    EXPECT_EQ(ProcessAdapters(), 0u);
    list.openList = nullptr;
    adapterList = saved;
    EXPECT_EQ(steps, (std::vector<std::string>{"matrix 1", "txrx 1", "matrix 3", "txrx 3"}));
}

} // namespace
