// The C ABI's input records for a token stream, as the host sends a
// derive's input: the k-th record has span id k. They point into the
// stream's texts. For the tests, the fuzz targets and the benchmarks that
// call the C ABI as the host does.
#ifndef STEPFORGE_TESTS_INPUT_RECORDS_H
#define STEPFORGE_TESTS_INPUT_RECORDS_H

#include <vector>

#include "abi/ffi.h"
#include "syntax/token.h"

namespace stepforge::testing {

inline std::vector<SfToken> input_records(const syntax::TokenStream& input) {
    std::vector<SfToken> records;
    records.reserve(input.size());
    for (size_t i = 0; i < input.toks.size(); ++i) {
        const syntax::Token& t = input.toks[i];
        uint8_t flag = t.is_group() ? static_cast<uint8_t>(t.delim) : t.joint() ? 1 : 0;
        records.push_back(SfToken{static_cast<uint8_t>(t.kind), flag, static_cast<uint32_t>(i + 1), t.len,
                                  t.text.data(), t.text.size()});
    }
    return records;
}

}  // namespace stepforge::testing

#endif
