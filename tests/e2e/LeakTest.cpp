// The options window and the About window opened and closed a few hundred
// times in one run: the launcher's GDI objects, kernel handles and windows
// stop growing once the first rounds have filled the caches.
//
// The rounds are driven by posted messages, for volume: BM_CLICK to
// "Настройки", F1 (WM_KEYDOWN) to the options window, BM_CLICK to
// "Закрыть" and to "ОК"; each step waits until the window it opens or
// closes has done so. KESTRUM_LEAK_ROUNDS sets the number of rounds.
//
// Wine implements neither GetGuiResources nor GetProcessHandleCount (both
// give 0), so the counts come from elsewhere: GDI objects from the
// process's GDI handle table, kernel handles from the system's handle list,
// USER objects only as the number of windows. Where the system's own
// figures are not zero they are checked too.
#include <gtest/gtest.h>

#include "ProofHarness.h"

using namespace e2e;

namespace {

bool Visible(HWND window) { return ::IsWindowVisible(window) != FALSE; }

TEST(Leak, OpeningAndClosingTheOptionsAndAboutWindowsLeavesTheCountsFlat) {
    const unsigned long rounds = proof::EnvironmentNumber("KESTRUM_LEAK_ROUNDS", 200);
    proof::Sandbox sandbox;
    std::string why;
    Launcher* launcher = sandbox.Start(why);
    ASSERT_NE(launcher, nullptr) << why;
    HWND settingsButton = nullptr;
    WaitUntil([&] { return (settingsButton = FindChild(sandbox.Main(), "Button", "Настройки")) != nullptr; }, 5s);
    const proof::OptionsControls options = proof::FindOptionsControls(*launcher);
    HWND about = nullptr;
    for (HWND window : launcher->AllWindows()) {
        if (TextOf(window) == "О Программе") about = window;
    }
    ASSERT_TRUE(settingsButton && options.window && options.okButton && about) << sandbox.Evidence("leak");
    const HWND closeAbout = FindChild(about, "Button", "Закрыть");
    ASSERT_NE(closeAbout, nullptr);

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
    const auto settle = [&] { ::WaitForInputIdle(launcher->Process(), 5000); };

    for (int warmUp = 0; warmUp < 5; ++warmUp) ASSERT_EQ(round(), "") << sandbox.Evidence("leak");
    settle();
    const proof::ResourceCounts early = proof::CountResources(*launcher);
    // The caches that grow over the first rounds settle later on a loaded
    // machine (seen: 260 entries after 5 rounds, 268 from then on). So the
    // counts are judged over the second half of the rounds: a leak keeps
    // growing through it, a cache has stopped.
    for (unsigned long i = 0; i < rounds / 2; ++i) ASSERT_EQ(round(), "") << "round " << i << "\n" << sandbox.Evidence("leak");
    settle();
    const proof::ResourceCounts first = proof::CountResources(*launcher);
    for (unsigned long i = rounds / 2; i < rounds; ++i)
        ASSERT_EQ(round(), "") << "round " << i << "\n" << sandbox.Evidence("leak");
    settle();
    const proof::ResourceCounts last = proof::CountResources(*launcher);
    std::cout << "after 5 rounds: " << proof::Describe(early) << "\nafter " << 5 + rounds / 2
              << " rounds: " << proof::Describe(first) << "\nafter " << done << " rounds: " << proof::Describe(last)
              << std::endl;

    ASSERT_GE(first.gdiObjects, 0) << "the GDI handle table could not be read";
    ASSERT_GE(first.kernelHandles, 0) << "the system's handle list could not be read";
    // A leak of one object per round would show as `rounds` / 2 more.
    EXPECT_LE(last.gdiObjects - first.gdiObjects, 3);
    EXPECT_LE(last.kernelHandles - first.kernelHandles, 3);
    EXPECT_EQ(last.windows, first.windows);
    const auto grown = [](DWORD before, DWORD after) { return static_cast<long>(after) - static_cast<long>(before); };
    if (first.guiGdi) {
        EXPECT_LE(grown(first.guiGdi, last.guiGdi), 3);
    }
    if (first.guiUser) {
        EXPECT_LE(grown(first.guiUser, last.guiUser), 3);
    }
    if (first.handleCount) {
        EXPECT_LE(grown(first.handleCount, last.handleCount), 3);
    }

    ASSERT_TRUE(proof::CloseAndWait(*launcher, sandbox.Main()));
    EXPECT_EQ(launcher->ExitCode(), 0u);
}

}  // namespace
