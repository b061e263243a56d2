// stepforge-expand as CMake builds it, for the C++ tests (tests/cli).
#include "cli/tool.h"

int main(int argc, char** argv) { return stepforge_expand_main(argc, argv, STEPFORGE_VERSION); }
