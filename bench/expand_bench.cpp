// Expansion time of the core per output token, for growing structs. The
// output grows with the square of the field count; the time per output
// token should stay flat.
#include <benchmark/benchmark.h>

#include "src/lib.h"
#include "syntax/lexer.h"
#include "workload.h"

static void BM_Expand(benchmark::State& state) {
    const int fields = static_cast<int>(state.range(0));
    syntax::TokenStream input = *syntax::lex(stepforge::bench::struct_source("Wide", fields));
    size_t out_tokens = 0;
    for (auto _ : state) {
        syntax::TokenStream out = stepforge::derive_stepforge(input);
        out_tokens = out.size();
        benchmark::DoNotOptimize(out.toks.data());
    }
    state.counters["out_tokens"] = static_cast<double>(out_tokens);
    // Output tokens per second, inverted: time per output token.
    state.counters["per_token"] = benchmark::Counter(static_cast<double>(out_tokens) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Expand)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
