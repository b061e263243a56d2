// Struct sources for benchmarks: mixed field types, some with `default`
// and `into`, as real builder structs have.
#pragma once

#include <string>
#include <vector>

#include "abi/ffi.h"
#include "syntax/token.h"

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

// The C ABI's input records for `input`, as the host sends a struct's
// tokens: span k for the k-th record. They point into `input`'s texts.
inline std::vector<SfToken> input_records(const syntax::TokenStream& input) {
    std::vector<SfToken> records;
    for (size_t i = 0; i < input.toks.size(); ++i) {
        const syntax::Token& t = input.toks[i];
        uint8_t flag = t.is_group() ? static_cast<uint8_t>(t.delim) : t.joint() ? 1 : 0;
        records.push_back(SfToken{static_cast<uint8_t>(t.kind), flag, static_cast<uint32_t>(i + 1), t.len,
                                  t.text.data(), t.text.size()});
    }
    return records;
}

}  // namespace stepforge::bench
