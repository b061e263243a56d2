// The core's view against std::string_view as the model: every search from
// every position (past the end too), for needles and sets of the text's
// own letters and others, empty ones included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "base/std_view.h"
#include "base/str_view.h"

namespace {

using syntax::StrView;

// Random short texts are searched through both view types, and each result must be equal,
// including the value returned when nothing is found. The fixed seed makes a failing round
// repeatable, and the trace names its inputs and position.
TEST(StrView, SearchesAsStdStringViewDoes) {
    std::mt19937 rng(7);
    // Lengths run from 0 to `max`, and three letters keep matches and repeats frequent.
    auto text = [&](size_t max) {
        std::string s(rng() % (max + 1), 'a');
        for (char& c : s) c = static_cast<char>('a' + rng() % 3);
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        // Every fourth round adds `x`, which the text cannot contain, to the set.
        const std::string hay = text(12), needle = text(3), set = text(2) + (round % 4 ? "" : "x");
        const std::string_view h = hay;
        const StrView v = hay;
        // One of the four letters, `d`, never occurs in the text.
        const char c = static_cast<char>('a' + rng() % 4);
        for (size_t pos = 0; pos <= hay.size() + 1; ++pos) {
            SCOPED_TRACE(hay + " / " + needle + " / " + set + " @" + std::to_string(pos));
            EXPECT_EQ(v.find(StrView(needle), pos), h.find(needle, pos));
            EXPECT_EQ(v.find(c, pos), h.find(c, pos));
            EXPECT_EQ(v.rfind(StrView(needle), pos), h.rfind(needle, pos));
            EXPECT_EQ(v.rfind(c, pos), h.rfind(c, pos));
            EXPECT_EQ(v.find_first_of(StrView(set), pos), h.find_first_of(set, pos));
            EXPECT_EQ(v.find_first_not_of(StrView(set), pos), h.find_first_not_of(set, pos));
            EXPECT_EQ(v.find_last_of(StrView(set), pos), h.find_last_of(set, pos));
            EXPECT_EQ(v.find_last_not_of(StrView(set), pos), h.find_last_not_of(set, pos));
            EXPECT_EQ(v.find_first_not_of(c, pos), h.find_first_not_of(c, pos));
            EXPECT_EQ(v.find_last_not_of(c, pos), h.find_last_not_of(c, pos));
            // `std::string_view::substr` throws past the end, while the searches accept such a
            // position.
            if (pos <= hay.size()) {
                EXPECT_EQ(syntax::std_view(v.substr(pos, 2)), h.substr(pos, 2));
            }
        }
        EXPECT_EQ(v.rfind(StrView(needle)), h.rfind(needle));
        // The standard fixes only the sign of `compare`, so magnitudes are not compared.
        const int sign = v.compare(StrView(needle)), model = h.compare(needle);
        EXPECT_EQ(sign < 0, model < 0);
        EXPECT_EQ(sign == 0, model == 0);
        EXPECT_EQ(v == StrView(needle), h == needle);
    }
}

}  // namespace
