// Hostile sizes end in a result or a clean error, on a thread with the
// 8 MiB stack a compiler thread may have.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "derive_fixture.h"

namespace stepforge::testing {
namespace {

// Runs `f` on a fresh thread with an 8 MiB stack.
void on_small_stack(std::function<void()> f) {
    // The thread is made with pthreads because std::thread has no way to set a stack size.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 8u << 20 is 8388608 bytes, so recursion that grows with the input overflows here even if the
    // main thread's stack is larger.
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes. `f`
    // travels as the void* argument, and its address stays valid because the join below comes
    // before this function returns.
    auto trampoline = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// The derive reports failure as tokens, so an error is known by its leading `compile_error`
// identifier. An empty stream does not count as one.
bool is_error(const syntax::TokenStream& out) { return !out.empty() && out.toks[0].is_ident("compile_error"); }

// Input that does not lex fails the test here and yields an empty stream, so the errors these
// tests look for must come from the derive and not from the lexer.
syntax::TokenStream expand_tokens(const std::string& src) {
    auto ts = syntax::lex(src);
    EXPECT_TRUE(ts.ok()) << (ts ? "" : ts.error().message());
    return ts ? stepforge::testing::published(derive_stepforge(std::move(ts).value())) : syntax::TokenStream{};
}

TEST(Limits, DeeplyNestedGroupsGiveAnError) {
    on_small_stack([] {
        const size_t depth = 100000;
        std::string type = std::string(depth, '(') + "u8" + std::string(depth, ')');
        EXPECT_TRUE(is_error(expand_tokens("struct S { a: " + type + " }")));
        std::string expr = std::string(depth, '[') + "0" + std::string(depth, ']');
        EXPECT_TRUE(is_error(expand_tokens("struct S { #[builder(default = " + expr + ")] a: u8 }")));
        // The chain is flat in tokens but has 100001 operands, which a parser may turn into a deep
        // tree. Either outcome is accepted, so the result is not checked: the call only has to
        // return.
        std::string chain = "0";
        for (int i = 0; i < 100000; ++i) chain += " + 0";
        expand_tokens("struct S { #[builder(default = " + chain + ")] a: u8 }");
    });
}

TEST(Limits, NestingThatRealCodeUsesStillWorks) {
    on_small_stack([] {
        std::string type = "u8";
        for (int i = 0; i < 64; ++i) type = "Vec<" + type + ">";
        EXPECT_FALSE(is_error(expand_tokens("struct S { a: " + type + " }")));
        std::string expr = std::string(128, '(') + "1" + std::string(128, ')');
        EXPECT_FALSE(is_error(expand_tokens("struct S { #[builder(default = " + expr + ")] a: u8 }")));
    });
}

TEST(Limits, AMillionTokenInput) {
    on_small_stack([] {
        std::string elems;
        elems.reserve(3000000);
        // Each element is two tokens, `0` and `,`, so one list has 1000000 tokens and the struct
        // holds two. An output above 2000000 tokens therefore has to carry both defaults in full.
        for (int i = 0; i < 500000; ++i) elems += "0,";
        syntax::TokenStream out = expand_tokens("struct S { #[builder(default = vec![" + elems + "])] a: Vec<u8>, "
                                                "#[builder(default = [" + elems + "])] b: [u8; 500000] }");
        EXPECT_FALSE(is_error(out));
        EXPECT_GT(out.size(), 2000000u);
    });
}

TEST(Limits, AThousandFieldsAndATenMegabyteString) {
    on_small_stack([] {
        std::string src = "struct S {\n";
        // With `big` the struct has 1001 fields, so output that grows with the square of the field
        // count passes a million tokens. The 10485760-byte string is still a single token.
        for (int i = 0; i < 1000; ++i) src += "  f" + std::to_string(i) + ": u32,\n";
        src += "  #[builder(default = \"" + std::string(10u << 20, 'x') + "\")] big: &'static str,\n}";
        syntax::TokenStream out = expand_tokens(src);
        EXPECT_FALSE(is_error(out));
        // Per field: a setter and guard over every other slot, and a missing-field impl.
        EXPECT_GT(out.size(), 1000u * 1000u);
    });
}

}  // namespace
}  // namespace stepforge::testing
