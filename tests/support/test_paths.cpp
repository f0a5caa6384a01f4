// The paths behind test_paths.h, given to this one file by the build.
#include "tests/support/test_paths.h"

namespace zkt::test {

const char* SourceDir() { return ZKT_TEST_SOURCE_DIR; }
const char* BinaryDir() { return ZKT_TEST_BINARY_DIR; }
const char* OrvuDemoPath() { return ZKT_TEST_ORVU_DEMO; }
const char* OrvuWrapperPath() { return ZKT_TEST_ORVU_WRAPPER; }

}  // namespace zkt::test
