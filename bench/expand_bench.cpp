// Expansion time of the core per output token, for growing structs. The
// output grows with the square of the field count; the time per output
// token should stay flat.
#include <benchmark/benchmark.h>

#include <vector>

#include "abi/ffi.h"
#include "derive/expand.h"
#include "syntax/lexer.h"
#include "abi/records.h"
#include "workload.h"

static void BM_Expand(benchmark::State& state) {
    const int fields = static_cast<int>(state.range(0));
    syntax::TokenStream input = *syntax::lex(stepforge::bench::struct_source("Wide", fields));
    // Counted as rustc receives them.
    const size_t out_tokens = stepforge::published_tokens(stepforge::derive_stepforge(input))->size();
    for (auto _ : state) {
        syntax::Output out = stepforge::derive_stepforge(input);
        benchmark::DoNotOptimize(out.text().data());
    }
    state.counters["out_tokens"] = static_cast<double>(out_tokens);
    // Output tokens per second, inverted: time per output token.
    state.counters["per_token"] = benchmark::Counter(static_cast<double>(out_tokens) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Expand)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same through the C ABI, as the proc macro runs it: records in, the
// input rebuilt and checked, the output checked and published as records
// (text runs included), then freed. Per output token of the expansion.
static void BM_ExpandAbi(benchmark::State& state) {
    const int fields = static_cast<int>(state.range(0));
    syntax::TokenStream input = *syntax::lex(stepforge::bench::struct_source("Wide", fields));
    const syntax::Vec<SfToken> records = stepforge::input_records(input);
    const size_t out_tokens = stepforge::published_tokens(stepforge::derive_stepforge(input))->size();
    for (auto _ : state) {
        SfOutput out = stepforge_derive(records.data(), records.size());
        benchmark::DoNotOptimize(out.tokens);
        stepforge_free(out);
    }
    state.counters["out_tokens"] = static_cast<double>(out_tokens);
    state.counters["per_token"] = benchmark::Counter(static_cast<double>(out_tokens) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExpandAbi)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
