// Token text: the inline and heap forms must behave as one string type
// through every copy, move and assignment a token goes through.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "syntax/token.h"

using syntax::TokenText;

namespace {

// Around the inline capacity, plus empty and a long literal.
const std::vector<std::string> kTexts = {
    "", "a", "StepforgeFie", "StepforgeFiel", "non_camel_case_types", std::string(100000, 'x'),
};

TEST(TokenText, KeepsItsTextThroughCopiesMovesAndAssignments) {
    for (const std::string& s : kTexts) {
        SCOPED_TRACE(s.size());
        TokenText t(s);
        EXPECT_EQ(t.view(), s);
        EXPECT_EQ(t.size(), s.size());
        EXPECT_EQ(t.empty(), s.empty());

        TokenText copy(t);
        EXPECT_EQ(copy, t);
        TokenText moved(std::move(copy));
        EXPECT_EQ(moved.view(), s);
        EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from text is empty and reusable
        copy = "reused";
        EXPECT_EQ(copy, "reused");

        // Assignment across forms in both directions, and onto itself.
        for (const std::string& other : kTexts) {
            TokenText a(other);
            a = t;
            EXPECT_EQ(a.view(), s);
            TokenText b(s);
            b = TokenText(other);
            EXPECT_EQ(b.view(), other);
        }
        TokenText& self = t;
        t = self;
        t = std::move(self);
        EXPECT_EQ(t.view(), s);
    }
}

// The hash reads inline bytes past the text, so equal texts must hash
// equal whatever the text held before: a longer text, a move, a heap text.
TEST(TokenText, EqualTextsHashEqualWhateverTheyHeldBefore) {
    for (const std::string& s : kTexts) {
        SCOPED_TRACE(s.size());
        const uint64_t fresh = TokenText(s).hash();
        for (const std::string& before : kTexts) {
            TokenText assigned(before);
            assigned = TokenText(s);
            EXPECT_EQ(assigned.hash(), fresh);
            TokenText moved_from(before);
            TokenText taken(std::move(moved_from));
            EXPECT_EQ(moved_from.hash(), TokenText().hash());  // NOLINT: empty again
            moved_from = s;
            EXPECT_EQ(moved_from.hash(), fresh);
        }
        EXPECT_EQ(TokenText(TokenText(s)).hash(), fresh);
    }
    EXPECT_NE(TokenText("__field_17").hash(), TokenText("__field_97").hash());
}

TEST(TokenText, TokensStayCompactAndVectorsOfThemCopyDeeply) {
    static_assert(sizeof(syntax::Token) <= 24, "a token is three words");
    syntax::Vec<syntax::Token> toks(3);
    toks[0].text = "short";
    toks[1].text = std::string(40, 'y');
    syntax::Vec<syntax::Token> copy = toks;
    toks.clear();
    toks.shrink_to_fit();
    EXPECT_EQ(copy[0].text, "short");
    EXPECT_EQ(copy[1].text, std::string(40, 'y'));
    EXPECT_TRUE(copy[2].text.empty());
}

// Growing a stream moves its tokens: building from the stream's own text or
// tokens must copy them before (ASan reports the read otherwise).
TEST(TokenText, StreamsBuiltFromTheirOwnTokens) {
    for (const std::string& s : kTexts) {
        if (s.empty()) continue;
        SCOPED_TRACE(s.size());
        syntax::TokenStream ts;
        ts.ident(s);
        ts.toks.shrink_to_fit();
        ts.ident(ts.toks[0].text);
        ts.literal(ts.toks[0].text);
        ts.append(ts);
        ts.append(ts.toks.data() + 1, ts.toks.data() + 3);
        ASSERT_EQ(ts.size(), 8u);
        for (const syntax::Token& t : ts.toks) EXPECT_EQ(t.text.view(), s);
    }
}

}  // namespace
