// Runs REPS expansions of one benchmark struct through the C ABI, as the
// proc macro does, for counting the core's instructions from outside
// (bench/core_instructions.sh): the difference between two REPS counts is
// the cost of the expansions alone, without the program's start.
//   expand_count FIELDS REPS
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "abi/ffi.h"
#include "syntax/lexer.h"
#include "abi/records.h"
#include "workload.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: expand_count FIELDS REPS\n");
        return 2;
    }
    const int fields = std::atoi(argv[1]), reps = std::atoi(argv[2]);
    syntax::TokenStream input = *syntax::lex(stepforge::bench::struct_source("Wide", fields));
    const syntax::Vec<SfToken> records = stepforge::input_records(input);
    size_t published = 0;
    for (int r = 0; r < reps; ++r) {
        SfOutput out = stepforge_derive(records.data(), records.size());
        published += out.count;
        stepforge_free(out);
    }
    std::printf("%zu records\n", published);
}
