// Struct sources for benchmarks: mixed field types, some with `default`
// and `into`, as real builder structs have.
#pragma once

#include <string>

namespace stepforge::bench {

inline std::string struct_source(const std::string& name, int fields) {
    static const char* const types[] = {"u32", "String", "Option<Vec<u8>>", "bool", "std::collections::HashMap<String, i64>"};
    std::string s = "#[doc = \" A benchmark struct.\"]\npub struct " + name + " {\n";
    for (int i = 0; i < fields; ++i) {
        if (i % 4 == 1) s += "    #[builder(default)]\n";
        if (i % 4 == 2) s += "    #[builder(setter(into))]\n";
        if (i % 8 == 3) s += "    #[builder(default = 7, setter(skip))]\n";
        s += "    pub field_" + std::to_string(i) + ": " + (i % 8 == 3 ? "u32" : types[i % 5]) + ",\n";
    }
    return s + "}\n";
}

}  // namespace stepforge::bench
