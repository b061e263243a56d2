// The core's string against std::string as the model: random operations
// on both, across the boundary between a text kept in the object and one
// on the heap, including appending and assigning parts of the string
// itself while it grows (ASan sees a read of a freed block).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <type_traits>
#include <utility>

#include "base/str.h"

namespace {

using syntax::Str;

template <class A, class B, class = void>
struct Addable : std::false_type {};
template <class A, class B>
struct Addable<A, B, std::void_t<decltype(std::declval<A>() + std::declval<B>())>> : std::true_type {};
template <class A, class B, class = void>
struct Comparable : std::false_type {};
template <class A, class B>
struct Comparable<A, B, std::void_t<decltype(std::declval<A>() == std::declval<B>())>> : std::true_type {};

// What std::string refuses does not compile: a number added as one
// character, a null pointer (strlen would read it), a list of characters.
static_assert(Addable<Str, char>::value && !Addable<Str, int>::value && !Addable<Str, size_t>::value);
static_assert(!Comparable<Str, int>::value && !Comparable<Str, std::nullptr_t>::value);
static_assert(!std::is_constructible<Str, std::nullptr_t>::value && !std::is_assignable<Str&, std::nullptr_t>::value);
static_assert(!std::is_constructible<Str, std::initializer_list<char>>::value);

TEST(Str, MatchesStdStringUnderRandomOperations) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        Str s;
        std::string model;
        for (int step = 0; step < 40; ++step) {
            size_t n = model.size();
            size_t a = n ? rng() % n : 0, len = n ? rng() % (n - a + 1) : 0;
            std::string piece(rng() % 20, static_cast<char>('a' + step % 26));
            switch (rng() % 10) {
            case 0: s += piece, model += piece; break;
            case 1: s.append(s.data() + a, len), model += model.substr(a, len); break;  // itself
            case 2: s.assign(s.data() + a, len), model = model.substr(a, len); break;   // itself
            case 3: s.push_back('z'), model.push_back('z'); break;
            case 4:
                if (n) s.pop_back(), model.pop_back();
                break;
            case 5: s.erase(a, len), model.erase(a, len); break;
            case 6: {
                size_t to = rng() % 40;
                s.resize(to, '-'), model.resize(to, '-');
                break;
            }
            case 7: {  // copies are deep; moves leave the source empty
                Str copy = s;
                s.clear();
                EXPECT_TRUE(s.empty());
                Str moved = std::move(copy);
                EXPECT_TRUE(copy.empty());
                s = moved;
                break;
            }
            case 8: s = s.substr(a, len), model = model.substr(a, len); break;
            case 9: {
                Str other(piece);
                std::swap(s, other);
                s = std::move(other);
                break;
            }
            }
            ASSERT_EQ(std::string(s), model) << "round " << round << " step " << step;
            ASSERT_EQ(s.c_str()[s.size()], '\0');
            ASSERT_GE(s.capacity(), s.size());
        }
    }
}

TEST(Str, ComparesConcatenatesAndPrintsNumbers) {
    Str a = "ab";
    EXPECT_TRUE(a == "ab" && "ab" == a && a == std::string_view("ab") && a == Str("ab"));
    EXPECT_TRUE(a != "abc" && a < Str("b"));
    EXPECT_EQ(std::string("x" + a + 'c' + Str("d") + std::string_view("e")), "xabcde");
    EXPECT_EQ(a.find('b'), 1u);
    EXPECT_EQ(a.rfind("ab", 0), 0u);
    for (uint64_t v : {uint64_t{0}, uint64_t{7}, uint64_t{1234567890}, ~uint64_t{0}})
        EXPECT_EQ(std::string(syntax::to_str(v)), std::to_string(v));
    // Lengths that overflow, and a position past the end, are refused.
    EXPECT_THROW(a.append(Str::npos, 'y'), std::exception);
    EXPECT_THROW(a.resize(Str::npos), std::exception);
    EXPECT_THROW(a.erase(3), std::exception);
    EXPECT_EQ(std::string(a), "ab");
}

}  // namespace
