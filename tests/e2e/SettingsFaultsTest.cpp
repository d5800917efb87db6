// The settings file cannot be written at exit, for each reason a user's
// machine can give: the file is read-only, another process holds it without
// sharing, a folder has its name, or its folder may not be written. The
// launcher shows one error box with the file's full path, finishes its exit
// once the box is closed, and leaves the file's content as it was.
//
// Under Wine, root writes over a file whose read-only attribute (mode 0444)
// is set, so the truly unwritable file and folder are made with chattr +i;
// a case whose fault cannot be made on this machine is skipped, saying why.
#include <gtest/gtest.h>

#include "Harness.h"

using namespace e2e;

namespace {

enum class Fault {
    ReadOnlyAttribute,  // FILE_ATTRIBUTE_READONLY, as Explorer's check box sets it
    ImmutableFile,      // the file refuses every write
    LockedByAnotherProcess,
    FolderInItsPlace,
    FolderNotWritableNoFile,   // the file would have to be created
    FolderNotWritableFileThere,  // the file exists and may be written
};

struct FaultCase {
    const char* name;
    Fault fault;
    bool writeFails;  // what the launcher meets
};

const char kContent[] = "; kept by the user\r\n[user]\r\nkey=value\r\n[tools]\r\nEdit1=C:\\kept\\bot.exe\r\ncheck1=0\r\n";

class SettingsFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SettingsFault, OneErrorBoxWithTheFullPathThenTheExitCompletesAndNothingIsLost) {
    const FaultCase& c = GetParam();
    Session session;
    const std::string settings = session.SettingsPath();
    const bool fileThere = c.fault != Fault::FolderInItsPlace && c.fault != Fault::FolderNotWritableNoFile;
    if (fileThere) testing_support::WriteFileBytes(settings, kContent);

    std::unique_ptr<LockedFile> lock;
    std::unique_ptr<Immutable> immutable;
    switch (c.fault) {
    case Fault::ReadOnlyAttribute:
        ASSERT_TRUE(::SetFileAttributesA(settings.c_str(), FILE_ATTRIBUTE_READONLY));
        if (FileWritable(settings)) {
            ::SetFileAttributesA(settings.c_str(), FILE_ATTRIBUTE_NORMAL);
            GTEST_SKIP() << "the read-only attribute does not stop this user's writes here (Wine as root)";
        }
        break;
    case Fault::ImmutableFile:
        immutable = std::make_unique<Immutable>(settings);
        if (!immutable->Engaged()) GTEST_SKIP() << immutable->WhyNot();
        break;
    case Fault::LockedByAnotherProcess:
        lock = std::make_unique<LockedFile>(settings);
        ASSERT_TRUE(lock->Locked());
        break;
    case Fault::FolderInItsPlace:
        PutFolderInPlace(settings, "kept");
        break;
    case Fault::FolderNotWritableNoFile:
    case Fault::FolderNotWritableFileThere:
        immutable = std::make_unique<Immutable>(session.Dir().Path());
        if (!immutable->Engaged()) GTEST_SKIP() << immutable->WhyNot();
        break;
    }

    Launcher* launcher = &session.Start();
    // A file the launcher may read loads as usual; a locked one reads as no file.
    const OptionsControls controls = FindOptionsControls(*launcher);
    ASSERT_EQ(controls.edits.size(), std::size_t{facts::kSlotCount}) << session.Evidence(c.name);
    const bool readable = fileThere && c.fault != Fault::LockedByAnotherProcess;
    EXPECT_EQ(TextOf(controls.edits[0]), readable ? "C:\\kept\\bot.exe" : "C:\\");
    EXPECT_EQ(IsChecked(controls.checkBoxes[0]), !readable);

    ASSERT_TRUE(ClickCloseButton(session.Main())) << session.Evidence(c.name);
    if (c.writeFails) {
        const HWND box = launcher->WaitForMessageBox();
        ASSERT_NE(box, nullptr) << session.Evidence(c.name);
        EXPECT_FALSE(::IsWindowVisible(session.Main())) << "the box comes after the windows have gone";
        EXPECT_EQ(TextOf(box), "Kestrum");
        EXPECT_EQ(MessageBoxText(box), "Unable to write to " + settings + ".");
        const std::vector<HWND> buttons = Children(box, "Button");
        ASSERT_EQ(buttons.size(), 1u) << session.Evidence(c.name);
        EXPECT_TRUE(launcher->Running());
        Click(buttons.front());
    }
    // The save stops at the refused value: no second box, the process ends.
    ASSERT_TRUE(launcher->WaitForExit()) << session.Evidence(c.name);
    EXPECT_EQ(launcher->ExitCode(), 0u);

    switch (c.fault) {
    case Fault::LockedByAnotherProcess:
        EXPECT_EQ(lock->Content(), kContent);
        break;
    case Fault::FolderInItsPlace:
        EXPECT_EQ(testing_support::ReadFileBytes(settings + "\\inside.txt"), "kept");
        break;
    case Fault::FolderNotWritableNoFile:
        EXPECT_FALSE(testing_support::FileExists(settings));
        break;
    case Fault::FolderNotWritableFileThere: {
        // Written in place, which needs no new name in the folder: saved as usual.
        const std::string after = testing_support::ReadFileBytes(settings);
        EXPECT_NE(after.find("[user]\r\nkey=value\r\n"), std::string::npos) << after;
        EXPECT_NE(after.find("Edit12=C:\\\r\n"), std::string::npos) << after;
        EXPECT_NE(after.find("check1=0\r\n"), std::string::npos) << after;
        break;
    }
    default:
        EXPECT_EQ(testing_support::ReadFileBytes(settings), kContent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsFault,
    testing::Values(FaultCase{"ReadOnlyAttribute", Fault::ReadOnlyAttribute, true},
                    FaultCase{"ImmutableFile", Fault::ImmutableFile, true},
                    FaultCase{"LockedWithoutSharing", Fault::LockedByAnotherProcess, true},
                    FaultCase{"FolderInItsPlace", Fault::FolderInItsPlace, true},
                    FaultCase{"FolderNotWritableNoFile", Fault::FolderNotWritableNoFile, true},
                    FaultCase{"FolderNotWritableFileThere", Fault::FolderNotWritableFileThere, false}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
