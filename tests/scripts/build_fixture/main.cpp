// The fixture's agent: says it ran, with its arguments and the simulated
// host run.sh selects.
#include <cstdio>
#include <cstdlib>

int Parts();

int main(int argc, char **argv) {
    std::printf("fixture agent ran (%d parts) on '%s' with", Parts(), std::getenv("ZKT_SIMULATION"));
    for (int i = 1; i < argc; i++) std::printf(" %s", argv[i]);
    std::printf("\n");
    return 0;
}
