// The options window and the About window opened and closed a few hundred
// times in one run: the launcher's GDI objects, kernel handles and windows
// do not keep rising with the rounds.
//
// The rounds are driven by posted messages, for volume: BM_CLICK to
// "Настройки", F1 (WM_KEYDOWN) to the options window, BM_CLICK to
// "Закрыть" and to "ОК"; each step waits until the window it opens or
// closes has done so. KESTRUM_LEAK_ROUNDS sets the number of rounds.
//
// Caches of the system fill during the first rounds (the GDI table grows by
// 4 or 5 entries whether the run has 50 or 1,000 rounds), so a count is
// judged by its growth over the second half of the rounds, which a leak
// keeps up and a cache does not (tests/common/Growth.h).
#include <gtest/gtest.h>

#include "../common/Growth.h"
#include "Harness.h"

using namespace e2e;
using testing_support::JudgeGrowth;

namespace {

// Samples of the counts: before the measured rounds and after each tenth of them.
constexpr unsigned long kSamples = 10;
// What a count may rise by over the second half of the rounds: a late
// settling of a cache, never one object in every few rounds.
constexpr long kAllowance = 2;

bool Visible(HWND window) { return ::IsWindowVisible(window) != FALSE; }

TEST(Leak, OpeningAndClosingTheOptionsAndAboutWindowsLeavesTheCountsFlat) {
    const unsigned long rounds = std::max(EnvironmentNumber("KESTRUM_LEAK_ROUNDS", 200), 2 * kSamples);
    Session session;
    Launcher& launcher = session.Start();
    HWND settingsButton = nullptr;
    WaitUntil([&] { return (settingsButton = FindChild(session.Main(), "Button", "Настройки")) != nullptr; }, 5s);
    const OptionsControls options = FindOptionsControls(launcher);
    ASSERT_TRUE(settingsButton && options.window && options.okButton) << session.Evidence("leak");
    // The About window's windows are made when it is first shown (F1 from
    // the options window); the rounds then open and close what exists.
    ::PostMessageA(settingsButton, BM_CLICK, 0, 0);
    ASSERT_NE(launcher.WaitForWindow(facts::kOptionsCaption), nullptr) << session.Evidence("leak");
    ::PostMessageA(options.window, WM_KEYDOWN, VK_F1, 0);
    const HWND about = launcher.WaitForWindow(facts::kAboutCaption);
    ASSERT_NE(about, nullptr) << session.Evidence("leak");
    const HWND closeAbout = FindChild(about, "Button", "Закрыть");
    ASSERT_NE(closeAbout, nullptr);
    ::PostMessageA(closeAbout, BM_CLICK, 0, 0);
    ASSERT_TRUE(launcher.WaitForWindowGone(facts::kAboutCaption)) << session.Evidence("leak");
    ::PostMessageA(options.okButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(launcher.WaitForWindowGone(facts::kOptionsCaption)) << session.Evidence("leak");

    unsigned long done = 0;
    const auto round = [&]() -> std::string {
        ::PostMessageA(settingsButton, BM_CLICK, 0, 0);
        if (!WaitUntil([&] { return Visible(options.window); }, 5s)) return "the options window did not open";
        ::PostMessageA(options.window, WM_KEYDOWN, VK_F1, 0);
        if (!WaitUntil([&] { return Visible(about); }, 5s)) return "F1 did not open the About window";
        ::PostMessageA(closeAbout, BM_CLICK, 0, 0);
        if (!WaitUntil([&] { return !Visible(about); }, 5s)) return "the About window did not close";
        ::PostMessageA(options.okButton, BM_CLICK, 0, 0);
        if (!WaitUntil([&] { return !Visible(options.window); }, 5s)) return "the options window did not close";
        ++done;
        return {};
    };
    std::vector<ResourceCounts> samples;
    // A count taken while the launcher still paints may hold its passing
    // objects: taken once two reads in a row agree.
    const auto sample = [&] {
        ::WaitForInputIdle(launcher.Process(), 5000);
        ResourceCounts now = CountResources(launcher), before;
        WaitUntil([&] {
            before = now;
            now = CountResources(launcher);
            return now.gdiObjects == before.gdiObjects && now.kernelHandles == before.kernelHandles &&
                   now.windows == before.windows;
        }, 5s);
        samples.push_back(now);
    };

    for (int warmUp = 0; warmUp < 5; ++warmUp) ASSERT_EQ(round(), "") << session.Evidence("leak");
    sample();
    for (unsigned long i = 0; i < rounds; ++i) {
        ASSERT_EQ(round(), "") << "round " << i << "\n" << session.Evidence("leak");
        if ((i + 1) * kSamples % rounds < kSamples) sample();
    }
    if (samples.size() < kSamples + 1) sample();
    const ResourceCounts &first = samples.front(), &last = samples.back();
    std::cout << "after 5 rounds: " << DescribeCounts(first) << "\nafter " << done << " rounds: " << DescribeCounts(last)
              << std::endl;

    ASSERT_GE(first.gdiObjects, 0) << "the GDI handle table could not be read";
    ASSERT_GE(first.kernelHandles, 0) << "the system's handle list could not be read";
    const auto series = [&](auto count) {
        std::vector<long> values;
        for (const ResourceCounts& counts : samples) values.push_back(static_cast<long>(count(counts)));
        return values;
    };
    const struct {
        const char* name;
        std::vector<long> values;
        bool filled;  // Wine gives 0 for the system's own figures
    } counts[] = {
        {"GDI table entries", series([](const ResourceCounts& c) { return c.gdiObjects; }), true},
        {"kernel handles", series([](const ResourceCounts& c) { return c.kernelHandles; }), true},
        {"GetGuiResources GDI", series([](const ResourceCounts& c) { return c.guiGdi; }), first.guiGdi != 0},
        {"GetGuiResources USER", series([](const ResourceCounts& c) { return c.guiUser; }), first.guiUser != 0},
        {"GetProcessHandleCount", series([](const ResourceCounts& c) { return c.handleCount; }), first.handleCount != 0},
    };
    for (const auto& count : counts) {
        if (!count.filled) continue;
        const auto verdict = JudgeGrowth(count.values, kAllowance);
        std::cout << count.name << ": " << verdict.description << std::endl;
        EXPECT_FALSE(verdict.leaking) << count.name << ": " << verdict.description;
    }
    // Windows are made once and hidden, never made again: their number stays.
    EXPECT_EQ(last.windows, first.windows);

    ASSERT_TRUE(session.CloseByMessage());
    EXPECT_EQ(launcher.ExitCode(), 0u);
}

}  // namespace
