// The core's growable array against std::vector as the model: random
// operations on both, with strings long enough to live on the heap (ASan
// and LSan see a wrong move, a double free or a leak), including
// appending an element or inserting a range of the array itself while it
// grows, and taking an array from inside its own elements. Tokens run the
// same operations: they move and copy as bytes (a heap text mended), where
// other types move element by element.
#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <string>
#include <vector>

#include "syntax/token.h"
#include "base/vec.h"

namespace {

using syntax::Vec;

// Elements made from and read as strings.
std::string text_of(const std::string& s) { return s; }
std::string text_of(const syntax::Token& t) { return std::string(t.text.view()); }
template <class T>
T element(const std::string& s) {
    if constexpr (std::is_same_v<T, std::string>) {
        return s;
    } else {
        T t;
        t.text = s;
        return t;
    }
}

template <class T>
void expect_same(const Vec<T>& got, const std::vector<std::string>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(text_of(got[i]), want[i]) << "at " << i;
}

template <class T>
class VecOf : public ::testing::Test {};
using ElementTypes = ::testing::Types<std::string, syntax::Token>;
TYPED_TEST_SUITE(VecOf, ElementTypes);

TYPED_TEST(VecOf, MatchesStdVectorUnderRandomOperations) {
    using T = TypeParam;
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        Vec<T> v;
        std::vector<std::string> model;
        for (int step = 0; step < 60; ++step) {
            size_t n = model.size();
            // Short texts too: a token keeps those inline.
            std::string fresh = std::to_string(round) + "/" + std::to_string(step) + std::string(rng() % 2 ? 24 : 0, 'x');
            switch (rng() % 9) {
            case 0: v.push_back(element<T>(fresh)), model.push_back(fresh); break;
            case 1:
                if (n) v.push_back(v[n / 2]), model.push_back(model[n / 2]);  // own element
                break;
            case 2:
                if (n) v.pop_back(), model.pop_back();
                break;
            case 3: {  // a range of the array itself, inserted inside it
                size_t a = n ? rng() % n : 0, b = n ? a + rng() % (n - a + 1) : 0, at = rng() % (n + 1);
                v.insert(v.begin() + at, v.begin() + a, v.begin() + b);
                // std::vector leaves this undefined: the model inserts a copy.
                std::vector<std::string> range(model.begin() + static_cast<long>(a), model.begin() + static_cast<long>(b));
                model.insert(model.begin() + static_cast<long>(at), range.begin(), range.end());
                break;
            }
            case 4: {
                size_t at = rng() % (n + 1);
                v.insert(v.begin() + at, element<T>(fresh));
                model.insert(model.begin() + static_cast<long>(at), fresh);
                break;
            }
            case 5: {
                size_t to = rng() % (n + 3);
                v.resize(to), model.resize(to);
                break;
            }
            case 6: {  // copies are deep, and assignments replace
                Vec<T> copy = v;
                v.clear();
                v = copy;
                break;
            }
            case 7: {
                Vec<T> moved = std::move(v);
                v = std::move(moved);
                v.shrink_to_fit();
                break;
            }
            case 8: v.reserve(n + rng() % 8); break;
            }
            expect_same(v, model);
            if (this->HasFailure()) return;
        }
    }
}

// The usual tree move: a node's children replaced by a grandchild's, whose
// array lives inside the elements the assignment frees.
TEST(Vec, TakesAnArrayFromInsideItsOwnElements) {
    struct Node {
        std::string name;
        Vec<Node> kids;
    };
    Node root{"root", {}};
    root.kids.push_back(Node{"child", {}});
    root.kids[0].kids.push_back(Node{"grandchild" + std::string(24, 'x'), {}});
    root.kids = std::move(root.kids[0].kids);
    ASSERT_EQ(root.kids.size(), 1u);
    EXPECT_EQ(root.kids[0].name, "grandchild" + std::string(24, 'x'));
}

TEST(Vec, ChecksItsIndexAndSize) {
    Vec<int> v{1, 2, 3};
    EXPECT_EQ(v.at(2), 3);
    try {
        v.at(3);
        ADD_FAILURE() << "no throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Vec::at: index out of range");
    }
    EXPECT_TRUE((v == Vec<int>{1, 2, 3}));
    EXPECT_TRUE((v != Vec<int>{1, 2}));
    Vec<std::string> huge;
    EXPECT_THROW(huge.reserve(static_cast<size_t>(-1) / 2), std::bad_alloc);
}

}  // namespace
