// Eye tests' helpers: a library handle with the built-in log, an eye-data
// record, and the synthetic eye files of eye_model.py with the model's
// analytic values.
#ifndef ZKT_TESTS_VENDOR_EYE_FIXTURE_H
#define ZKT_TESTS_VENDOR_EYE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "python_process.h"
#include "sdal_eye.h"
#include "tests/support/test_paths.h"

namespace zkt::test {

constexpr const char *kSystemPython = "/usr/bin/python3";

// Runs eye_model.py for one model; the file lands at path, the analytic
// values in the map (empty when the generator failed).
inline std::map<std::string, double> MakeSyntheticEye(const std::string &kind, const std::string &path)
{
    std::map<std::string, double> values;
    PythonProcess python;
    python.interpreter = kSystemPython;
    if (!python.Start("eye_model.py", {kind, path}))
        return values;
    for (std::string line = python.ReadLine(); !line.empty(); line = python.ReadLine()) {
        std::istringstream words(line);
        std::string name;
        double value = 0;
        if (words >> name >> value)
            values[name] = value;
    }
    if (python.Wait() != 0 || !values.count("end"))
        values.clear();
    return values;
}

class EyeTest : public testing::Test {
protected:
    EyeTest()
    {
        sdal_ = sdal_construct();
        sdal_->stream_err_logging = 0;
        sdal_->debug = 0;
        sdal_register_logging_fn(sdal_, sdal_built_in_logging_fn, nullptr, nullptr);
        data_ = kelvra_serdes_eye_data_construct(sdal_);
    }
    ~EyeTest() override
    {
        kelvra_serdes_eye_data_destruct(sdal_, data_);
        sdal_destruct(sdal_);
    }
    std::string Log() const { return sdal_->log ? sdal_->log : ""; }

    // Reads the synthetic eye of the given model; its analytic values.
    std::map<std::string, double> ReadSynthetic(const std::string &kind)
    {
        const std::string path = UniqueTempPath("eye_" + kind + ".txt");
        std::map<std::string, double> model = MakeSyntheticEye(kind, path);
        EXPECT_FALSE(model.empty()) << "eye_model.py needs python3-numpy and python3-scipy";
        EXPECT_EQ(kelvra_serdes_eye_data_read_file(sdal_, path.c_str(), data_), 0) << Log();
        std::remove(path.c_str());
        return model;
    }

    // A blank grid of the given size, every point unmeasured.
    void Grid(uint columns, uint rows, int eyes = 1)
    {
        data_->ed_x_points = columns;
        data_->ed_y_points = rows;
        data_->ed_x_resolution = columns > 1 ? columns - 1 : 1;
        data_->ed_x_UI = 1;
        data_->ed_x_step = 1;
        data_->ed_y_step = 1;
        data_->ed_y_mission_points = rows;
        data_->ed_y_mission_step = 1;
        data_->ed_y_resolution = 256;
        data_->ed_dac_scale = 1.0;
        data_->ed_dc_balance = 0.5f;
        data_->ed_trans_density = 0.5f;
        data_->ed_error_threshold = 30;
        data_->ed_eye_count = eyes;
        ASSERT_EQ(allocate_eye_arrays(sdal_, data_), 0);
    }
    void Set(int x, int y, int64_t errors, int64_t bits)
    {
        if (x < 0) {
            data_->ed_mission_errors[-x - 1][y] = errors;
            data_->ed_mission_bits[-x - 1][y] = bits;
            return;
        }
        data_->ed_errorsp[(size_t)x * data_->ed_y_points + (size_t)y] = errors;
        data_->ed_bitsp[(size_t)x * data_->ed_y_points + (size_t)y] = bits;
    }
    int64_t ErrorsAt(int x, int y) const { return data_->ed_errorsp[(size_t)x * data_->ed_y_points + (size_t)y]; }
    int64_t BitsAt(int x, int y) const { return data_->ed_bitsp[(size_t)x * data_->ed_y_points + (size_t)y]; }

    Sdal_t *sdal_ = nullptr;
    Kelvra_serdes_eye_data_t *data_ = nullptr;
};

// Takes ownership of a text the library allocated.
inline std::string Take(char *text)
{
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

} // namespace zkt::test

#endif
