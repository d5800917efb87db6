// The facts that every test takes from the program's own tables
// (tests/common/ProgramFacts.h), held to what the user meets. When a caption
// or the number of slots changes in the program, the other tests follow it,
// and this is the one that says so.
#include <gtest/gtest.h>

#include "Harness.h"

using namespace e2e;

namespace {

TEST(ProgramFacts, CaptionsAndSlotCountAreTheOnesTheUserSees) {
    EXPECT_STREQ(facts::kMainCaption, "Kestrum");
    EXPECT_STREQ(facts::kOptionsCaption, "Опции");
    EXPECT_STREQ(facts::kOptionsPageCaption, "Опции");
    EXPECT_STREQ(facts::kAboutCaption, "О Программе");
    EXPECT_EQ(facts::kSlotCount, 12);
}

// The window classes are written out in the facts, as no header of the
// program shows them: the running launcher holds them to it.
TEST(ProgramFacts, WindowClassesAreTheRunningLaunchersOwn) {
    Session session;
    session.Start();
    ASSERT_NE(session.Main(), nullptr) << session.Evidence();
    EXPECT_EQ(ClassOf(session.Main()), facts::kFormClass);
    EXPECT_NE(session.App().ApplicationWindow(), nullptr) << session.Evidence();
    EXPECT_TRUE(session.CloseByButton()) << session.Evidence();
}

}  // namespace
