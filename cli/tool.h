// The whole of stepforge-expand, for a `main` in C++ (cli/main.cpp, built
// by CMake) or in Rust (the installable tool, expand/). `version` is what
// --version prints after the tool's name. Returns the exit status.
#pragma once

extern "C" int stepforge_expand_main(int argc, const char* const* argv, const char* version);
