// A save ended by force at a random moment, hundreds of times: whatever the
// moment, the file afterwards (once the next load has finished what the
// save left) is the old one or the new one, whole, and nothing else is left
// beside it but a copy half-made, which the next save removes: that save
// is made after every kill, and must succeed. Every way of
// saving is killed: the replace of a plain file, the in-place write of a file
// with a second name, and the in-place write from a copy in the temporary
// folder, where none can be made beside the file.
//
// KESTRUM_KILL_COUNT sets the number of kills (default 240, shared by six
// files killed side by side); KESTRUM_KILL_SEED the random moments.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../src/profile/Recovery.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../../src/profile/WorkingNames.h"
#include "../common/Files.h"
#include "SaveTestSupport.h"
#include "../saver/SaverValues.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
    char text[32];
    const DWORD length = ::GetEnvironmentVariableA(name, text, sizeof text);
    return length > 0 && length < sizeof text ? std::strtoul(text, nullptr, 10) : fallback;
}

// About 17 KB: sections of the user's before and after the launcher's.
std::string UserFile() {
    std::string bytes;
    for (int s = 0; s < 100; ++s) bytes += "[user" + std::to_string(s) + "]\r\nnote=keep me " + std::to_string(s) + "\r\n";
    bytes += "[tools]\r\n";
    for (const profile::ProfileValue& v : saver::Values('a')) bytes += std::string(v.key) + "=first\r\n";
    for (int s = 100; s < 300; ++s) bytes += "[user" + std::to_string(s) + "]\r\nnote=keep me " + std::to_string(s) + "\r\n";
    return bytes;
}

struct Lane {
    const char* name;
    bool secondName;     // a hard link: the save writes in place
    bool nothingBeside;  // a folder of the user's has the copy's name: the copy goes to the temporary folder
};

// The program goes on saving after the kill: whatever it left, the next
// save that changes a value makes its copy, and leaves nothing beside the
// file or in the temporary folder. "" when so.
std::string NextSaveProblem(const std::string& folder, const std::string& file, const std::vector<std::string>& names,
                            char set) {
    try {
        profile::SaveProfileValues(file, "tools", saver::Values(set));
    } catch (const std::exception& error) {
        return std::string("the next save was refused: ") + error.what();
    }
    const std::optional<profile::WorkingNames> temp = save_test::TemporaryNamesOf(file);
    const std::vector<std::string> left = testing_support::FolderEntries(folder);
    if (left != names) {
        std::string problem = "the next save left something beside the file:";
        for (const std::string& name : left) problem += " " + name;
        return problem;
    }
    if (temp && (testing_support::FileExists(temp->made) || testing_support::FileExists(temp->journal)))
        return "the next save left its copy in the temporary folder";
    return {};
}

TEST(SafeSave, AKillAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
    const unsigned long kills = EnvironmentNumber("KESTRUM_KILL_COUNT", 240);
    const auto seed = static_cast<std::uint32_t>(EnvironmentNumber("KESTRUM_KILL_SEED", 20241218));
    const Lane kLanes[] = {{"replaced", false, false}, {"in place", true, false}, {"from the temporary folder", false, true},
                           {"replaced", false, false}, {"in place", true, false}, {"from the temporary folder", false, true}};
    const std::string saver = testing_support::ProgramFolder() + "saver.exe";
    ASSERT_TRUE(testing_support::FileExists(saver));

    // The three files a kill may leave: the first, and each set whole. The
    // profile functions rewrite a file in their own layout, so each is made
    // by a save of its own.
    TempDir reference;
    const std::string ref = reference / "Options.ini";
    WriteFileBytes(ref, UserFile());
    profile::SaveProfileValues(ref, "tools", {{"Edit1", "first!"}});
    const std::string first = ReadFileBytes(ref);
    profile::SaveProfileValues(ref, "tools", saver::Values('a'));
    const std::string setA = ReadFileBytes(ref);
    profile::SaveProfileValues(ref, "tools", saver::Values('b'));
    const std::string setB = ReadFileBytes(ref);
    profile::SaveProfileValues(ref, "tools", saver::Values('a'));
    ASSERT_EQ(ReadFileBytes(ref), setA) << "a set's file depends on the one before";

    std::mutex report;
    std::vector<std::string> failures;
    std::atomic<int> midSave = 0, done = 0;
    std::vector<std::atomic<int>> laneMidSave(std::size(kLanes));
    const auto started = ::GetTickCount();
    std::vector<std::thread> threads;
    for (std::size_t l = 0; l < std::size(kLanes); ++l) {
        threads.emplace_back([&, l] {
            const Lane& lane = kLanes[l];
            TempDir dir;
            const std::string file = dir / "Options.ini", other = dir / "other-name.ini";
            WriteFileBytes(file, first);
            if (lane.secondName) ::CreateHardLinkA(other.c_str(), file.c_str(), nullptr);
            if (lane.nothingBeside) testing_support::MakeDirectory(file + ".kstnew");
            const std::vector<std::string> names = testing_support::FolderEntries(dir.Path());
            const std::optional<profile::WorkingNames> temp =
                save_test::TemporaryNamesOf(file);
            const auto copyThere = [&] {
                return lane.nothingBeside ? temp && (testing_support::FileExists(temp->made) ||
                                                     testing_support::FileExists(temp->journal))
                                          : testing_support::FolderEntries(dir.Path()) != names;
            };
            std::mt19937 random(seed + static_cast<std::uint32_t>(l));
            std::uniform_int_distribution<DWORD> moment(0, 400);
            for (unsigned long k = l; k < kills; k += std::size(kLanes)) {
                std::string commandLine = "\"" + saver + "\" \"" + file + "\"";
                STARTUPINFOA startup{};
                startup.cb = sizeof startup;
                PROCESS_INFORMATION process{};
                if (!::CreateProcessA(saver.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process)) {
                    const std::lock_guard guard(report);
                    failures.push_back(std::string(lane.name) + ": the saver did not start");
                    return;
                }
                // The kill's moment is what the test varies, counted from the
                // first save under way: a start slowed by a loaded machine
                // does not move the kills out of the saves.
                for (const DWORD start = ::GetTickCount(); !copyThere() && ::GetTickCount() - start < 10000;) ::Sleep(1);
                ::Sleep(moment(random));
                ::TerminateProcess(process.hProcess, 9);
                ::WaitForSingleObject(process.hProcess, 10000);
                ::CloseHandle(process.hThread);
                ::CloseHandle(process.hProcess);

                if (copyThere()) {
                    ++midSave;
                    ++laneMidSave[l];
                }
                profile::RecoverInterruptedSave(file);  // what the next load does first
                ++done;
                const std::string bytes = ReadFileBytes(file);
                std::vector<std::string> left = testing_support::FolderEntries(dir.Path());
                if (!lane.nothingBeside) std::erase(left, "Options.ini.kstnew");  // the next save's to remove
                std::string problem;
                if (bytes != first && bytes != setA && bytes != setB)
                    problem = "the file is neither the old one nor a whole new one (" + std::to_string(bytes.size()) +
                              " bytes)";
                else if (left != names)
                    problem = "something was left beside the file";
                else if (lane.secondName && ReadFileBytes(other) != bytes)
                    problem = "the file's second name holds something else";
                else if (lane.nothingBeside && temp && testing_support::FileExists(temp->journal))
                    problem = "the journal stayed in the temporary folder";
                else
                    problem = NextSaveProblem(dir.Path(), file, names, bytes == setA ? 'b' : 'a');
                if (!problem.empty()) {
                    const std::lock_guard guard(report);
                    failures.push_back(std::string(lane.name) + ", kill " + std::to_string(k) + ": " + problem);
                    WriteFileBytes(file, first);  // go on from a known file
                }
            }
            // The file's index changes with every replace: the names of
            // its index now, and of the one it began with.
            for (const auto& copies : {temp, save_test::TemporaryNamesOf(file)}) {
                if (!copies) continue;
                ::DeleteFileA(copies->made.c_str());
                ::DeleteFileA(copies->journal.c_str());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::cout << "kills: " << done << " in " << (::GetTickCount() - started) / 1000.0 << " s, " << midSave
              << " of them with a save's copy there (by lane:";
    for (const std::atomic<int>& n : laneMidSave) std::cout << " " << n;
    std::cout << "); " << failures.size() << " failed" << std::endl;
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    // A kill between two saves proves nothing: enough must land inside one.
    // The saver saves back to back, and a save's copy is there for about
    // half of each (the read of the section before it is the rest), so the
    // kills that find a copy are about half of them, at any load: a third
    // leaves room for the spread of 240 random moments.
    EXPECT_GE(midSave * 3, done) << "too few kills landed while a save was under way";
}

}  // namespace
