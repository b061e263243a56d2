// The C ABI's entry when memory runs out. The core is compiled without
// exceptions, so a failed allocation anywhere passes through frames that
// run no cleanups, up to the entry. Every answer must still be whole (the
// expansion, or an internal error), and the next expansion must find the
// core as good as new: above all, the templates compiled on first use are
// never left half-built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "abi/ffi.h"
#include "syntax/lexer.h"
#include "abi/records.h"

#if defined(__SANITIZE_ADDRESS__)
#define LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAKS_CHECKED 1
#endif
#endif
#ifdef LEAKS_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Allocations left before one fails; 0: none fails.
long g_fail_countdown = 0;
bool g_failed = false;

void* allocate(size_t n) {
    if (g_fail_countdown > 0 && --g_fail_countdown == 0) {
        g_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// The records' kinds and texts, one line each.
std::string dump(const SfOutput& out) {
    std::string s;
    for (size_t i = 0; i < out.count; ++i) {
        s += std::to_string(out.tokens[i].kind) + " ";
        s.append(out.tokens[i].text ? out.tokens[i].text : "", out.tokens[i].text_len);
        s += "\n";
    }
    return s;
}

TEST(Entry, AnswersWholeWhereverMemoryRunsOut) {
    // Options, a default, a conversion and a transform: most templates and
    // parsers get their turn.
    auto input = syntax::lex(R"(
        #[builder(doc, field_defaults(setter(into)))]
        pub struct S<'a, T: Clone> where T: Default {
            a: &'a str,
            #[builder(default = vec![1, 2], setter(!strip_option, doc = "b"))]
            b: Vec<u8>,
            #[builder(setter(transform = |x: i32, y: i32| (x + y) as i64))]
            c: i64,
            t: T,
        })");
    ASSERT_TRUE(input);
    const syntax::Vec<SfToken> records = stepforge::input_records(*input);
    const std::string error = "0 compile_error\n1 !\n";
    // The k-th allocation fails, for k = 1, 2, ... until an expansion needs
    // fewer. Nothing runs in between, so each failure lands past the point
    // where the last one did, and the templates' first compiles meet some
    // of them. (That no static can keep a guard taken, tests/
    // no_runtime_statics.sh checks in the objects.)
    for (long k = 1;; ++k) {
        g_failed = false;
        g_fail_countdown = k;
#ifdef LEAKS_CHECKED
        __lsan_disable();  // a failed expansion leaves its memory behind
#endif
        SfOutput out = stepforge_derive(records.data(), records.size());
#ifdef LEAKS_CHECKED
        __lsan_enable();
#endif
        g_fail_countdown = 0;
        std::string got = dump(out);
        stepforge_free(out);
        if (g_failed) {
            EXPECT_EQ(got.rfind(error, 0), 0u) << "failing allocation " << k << ":\n" << got;
            EXPECT_NE(got.find("internal error in Stepforge: "), std::string::npos) << got;
            continue;
        }
        // The expansion itself, after k - 1 failures, and again the same.
        ASSERT_EQ(got.rfind(error, 0), std::string::npos) << "after " << k - 1 << " failures:\n" << got;
        SfOutput again = stepforge_derive(records.data(), records.size());
        EXPECT_EQ(dump(again), got);
        stepforge_free(again);
        EXPECT_GT(k, 100);
        break;
    }
}

}  // namespace
