// The leak verdict on made-up count series: what a settling cache and what
// real leaks of various rates look like over 200 rounds sampled every 20.
#include <gtest/gtest.h>

#include <functional>

#include "../common/Growth.h"

namespace {

using testing_support::JudgeGrowth;

constexpr long kAllowance = 2;

// The count after each 20th round of 200, starting at 263, as `extra` says
// how much a round count has added.
std::vector<long> Series(const std::function<long(int round)>& extra) {
    std::vector<long> samples;
    for (int round = 0; round <= 200; round += 20) samples.push_back(263 + extra(round));
    return samples;
}

TEST(Growth, SettlingOnceOrJitteringIsNoLeak) {
    const struct {
        const char* name;
        std::function<long(int)> extra;
    } cases[] = {
        {"flat", [](int) { return 0L; }},
        // The measured case: 4 or 5 entries of a cache that fills within the first rounds.
        {"cache of 5 filled by round 20", [](int round) { return round >= 20 ? 5L : 0L; }},
        {"cache filled late in the first half", [](int round) { return round >= 100 ? 40L : 0L; }},
        {"one late entry", [](int round) { return round >= 160 ? 1L : 0L; }},
        {"up and down by 2", [](int round) { return (round / 20) % 2 ? 2L : 0L; }},
        {"falling", [](int round) { return -round / 20L; }},
    };
    for (const auto& c : cases) {
        const auto verdict = JudgeGrowth(Series(c.extra), kAllowance);
        EXPECT_FALSE(verdict.leaking) << c.name << ": " << verdict.description;
    }
}

TEST(Growth, CountThatKeepsRisingWithTheRoundsIsALeak) {
    const struct {
        const char* name;
        std::function<long(int)> extra;
    } cases[] = {
        {"one object every ten rounds", [](int round) { return round / 10L; }},
        {"one object every round", [](int round) { return static_cast<long>(round); }},
        {"a cache of 5, then one every ten rounds", [](int round) { return (round >= 20 ? 5L : 0L) + round / 10L; }},
        {"leaking only from the middle on", [](int round) { return round > 100 ? (round - 100) / 10L : 0L; }},
    };
    for (const auto& c : cases) {
        const auto verdict = JudgeGrowth(Series(c.extra), kAllowance);
        EXPECT_TRUE(verdict.leaking) << c.name << ": " << verdict.description;
    }
    // The figures of the slow leak: ten in each half of 200 rounds.
    const auto slow = JudgeGrowth(Series([](int round) { return round / 10L; }), kAllowance);
    EXPECT_EQ(slow.firstHalf, 10);
    EXPECT_EQ(slow.secondHalf, 10);
}

TEST(Growth, TooFewSamplesAreNeverJudgedFlat) {
    EXPECT_TRUE(JudgeGrowth({}, kAllowance).leaking);
    EXPECT_TRUE(JudgeGrowth({263, 263}, kAllowance).leaking);
    EXPECT_FALSE(JudgeGrowth({263, 268, 268}, kAllowance).leaking);
    EXPECT_TRUE(JudgeGrowth({263, 263, 266}, kAllowance).leaking);
}

}  // namespace
