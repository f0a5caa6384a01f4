// Where the tests find the source tree, the build tree and the programs they
// start. Kept out of the compile flags so that the test objects do not carry
// the checkout's absolute path and a build in another clone reuses the cache.
#ifndef TESTS_SUPPORT_TEST_PATHS_H
#define TESTS_SUPPORT_TEST_PATHS_H

#include <string>

namespace zkt::test {

const char* SourceDir();
const char* BinaryDir();
const char* OrvuDemoPath();
const char* OrvuWrapperPath();
// The console probe over the FreeBSD build of the console library.
const char* OrvuFreeBsdProbePath();
// A file holding the placeholder topology (the tests' machine), for the
// programs the tests start; written once per build tree.
const char* PlaceholderTopologyFile();
// A path in the temporary folder that no other test process uses: the name
// with this process's ID before it (test programs run side by side),
// removed when the process ends (taken_paths.h).
std::string UniqueTempPath(const std::string& name);

}  // namespace zkt::test

#define ZKT_SOURCE_DIR (::zkt::test::SourceDir())
#define ZKT_BINARY_DIR (::zkt::test::BinaryDir())
#define ORVU_DEMO_PATH (::zkt::test::OrvuDemoPath())
#define ORVU_WRAPPER_PATH (::zkt::test::OrvuWrapperPath())

#endif
