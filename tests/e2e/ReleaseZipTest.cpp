// The release zip as a user gets it: unpacked into a fresh folder, it holds
// one folder with the launcher the tests ran, the guide and the licence, and
// nothing else; the guide is the repository's text as Notepad reads it; the
// launcher starts from there and leaves the default settings beside itself.
// scripts/release.sh makes the zip (scripts/test.sh runs it before the tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/Files.h"
#include "../common/UnixSide.h"
#include "Harness.h"

using namespace e2e;
using testing_support::FileExists;
using testing_support::ReadFileBytes;

namespace {

// KESTRUM_SOURCE_ROOT (the checkout, a Unix path) and KESTRUM_VERSION (the
// project's version) come from the build.
const std::string kVersion = KESTRUM_VERSION;
const std::string kFolderName = "Kestrum-" + kVersion;
const std::string kZipName = kFolderName + "-win32.zip";
const std::string kSourceRoot = KESTRUM_SOURCE_ROOT;

// The Windows name of a Unix path under Wine.
std::string DosPathOf(const std::string& unixPath) {
    using DosName = WCHAR*(CDECL*)(LPCSTR);
    const auto dosName = reinterpret_cast<DosName>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("kernel32"), "wine_get_dos_file_name")));
    if (!dosName) return {};
    WCHAR* wide = dosName(unixPath.c_str());
    if (!wide) return {};
    char path[MAX_PATH * 2] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, nullptr, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, wide);
    return path;
}

std::string InCheckout(const std::string& relative) { return DosPathOf(kSourceRoot + "/" + relative); }

std::wstring Decoded(const std::string& bytes, UINT codePage, DWORD flags = 0) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(), length);
    return text;
}

std::string WithCrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n' && (result.empty() || result.back() != '\r')) result += '\r';
        result += c;
    }
    return result;
}

// Every line ends with CR LF: no bare LF, no bare CR.
bool OnlyCrLfLineEnds(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    }
    return !text.empty() && text.back() == '\n';
}

std::string VersionValue(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\041904E3\\") + name;
    if (!::VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return {};
    return std::string(value, length ? length - 1 : 0);
}

// A fresh folder with the release zip unpacked in it by the Unix side's
// unzip, as Explorer's "Extract all" would; it shows only when complete.
class ReleaseZip : public testing::Test {
protected:
    void SetUp() override {
        const std::string zip = InCheckout("dist/" + kZipName);
        ASSERT_TRUE(FileExists(zip)) << "no release zip at " << zip
                                     << ": run scripts/release.sh (scripts/test.sh runs it before the tests)";
        std::string unixDir = testing_support::UnixPathOf(dir_.Path());
        ASSERT_FALSE(unixDir.empty()) << "no Unix name for " << dir_.Path();
        if (unixDir.back() != '/') unixDir += '/';
        const std::string command = "/bin/sh -c \"unzip -q '" + kSourceRoot + "/dist/" + kZipName + "' -d '" +
                                    unixDir + "part' >'" + unixDir + "unzip.log' 2>&1 && mv '" + unixDir + "part' '" +
                                    unixDir + "unpacked' || touch '" + unixDir + "failed'\"";
        ASSERT_TRUE(testing_support::StartUnixCommand(command)) << command;
        ASSERT_TRUE(WaitUntil([&] { return FileExists(dir_ / "unpacked") || FileExists(dir_ / "failed"); }))
            << "unzip did not finish: " << command;
        ASSERT_FALSE(FileExists(dir_ / "failed")) << "unzip failed: " << ReadFileBytes(dir_ / "unzip.log");
    }

    std::string Unpacked() const { return dir_ / "unpacked\\"; }
    std::string Folder() const { return Unpacked() + kFolderName + "\\"; }

    // The guide as Notepad reads it: UTF-8 after its byte-order mark.
    std::wstring ShippedGuide() const {
        const std::string bytes = ReadFileBytes(Folder() + "README-ru.txt");
        if (bytes.rfind("\xEF\xBB\xBF", 0) != 0) return {};
        return Decoded(bytes.substr(3), CP_UTF8, MB_ERR_INVALID_CHARS);
    }

    testing_support::TempDir dir_;
};

TEST_F(ReleaseZip, HoldsOneFolderWithTheLauncherTheGuideAndTheLicenceOnly) {
    EXPECT_EQ(testing_support::FolderEntries(Unpacked()), std::vector<std::string>{kFolderName + "\\"});
    EXPECT_EQ(testing_support::FolderEntries(Folder()), (std::vector<std::string>{"Kestrum.exe", "LICENSE.txt", "README-ru.txt"}));
}

TEST_F(ReleaseZip, LauncherIsTheTestedOneAndCarriesTheProjectVersion) {
    const std::string shipped = ReadFileBytes(Folder() + "Kestrum.exe");
    const std::string tested = ReadFileBytes(KestrumExe());
    ASSERT_FALSE(tested.empty()) << KestrumExe();
    EXPECT_TRUE(shipped == tested) << "the zip's Kestrum.exe (" << shipped.size() << " bytes) is not the tested "
                                   << KestrumExe() << " (" << tested.size()
                                   << " bytes): run scripts/release.sh again after building";

    const std::string exe = Folder() + "Kestrum.exe";
    DWORD ignored = 0;
    std::vector<char> info(::GetFileVersionInfoSizeA(exe.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << "no version information in " << exe;
    ASSERT_TRUE(::GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    EXPECT_EQ(VersionValue(info, "FileVersion"), kVersion);
    EXPECT_EQ(VersionValue(info, "ProductVersion"), kVersion);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers.rfind(kVersion + ".", 0), 0u) << numbers;
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

TEST_F(ReleaseZip, GuideAndLicenceAreTheRepositoryTextsAsNotepadReadsThem) {
    const std::string guide = ReadFileBytes(Folder() + "README-ru.txt");
    ASSERT_EQ(guide.substr(0, 3), "\xEF\xBB\xBF") << "the guide lacks the UTF-8 byte-order mark";
    EXPECT_TRUE(OnlyCrLfLineEnds(guide.substr(3))) << "the guide has a line end other than CR LF";
    const std::wstring shipped = ShippedGuide();
    ASSERT_FALSE(shipped.empty()) << "the guide is not valid UTF-8";

    const std::string source = ReadFileBytes(InCheckout("docs/guide/README-ru.txt"));
    ASSERT_FALSE(source.empty()) << InCheckout("docs/guide/README-ru.txt");
    EXPECT_TRUE(shipped == Decoded(WithCrLf(source), CP_UTF8, MB_ERR_INVALID_CHARS))
        << "the zip's guide is not docs/guide/README-ru.txt: run scripts/release.sh";
    EXPECT_NE(shipped.find(L"Настройки"), std::wstring::npos) << "the guide has no Russian text";

    const std::string licence = ReadFileBytes(Folder() + "LICENSE.txt");
    EXPECT_TRUE(OnlyCrLfLineEnds(licence));
    EXPECT_EQ(licence, WithCrLf(ReadFileBytes(InCheckout("LICENSE"))));
    EXPECT_NE(licence.find("MIT License"), std::string::npos);
}

TEST_F(ReleaseZip, LauncherStartsFromTheUnpackedFolderAndLeavesTheDefaultSettingsBesideItself) {
    // Started as Explorer starts it: from its own folder.
    Launcher launcher(Folder() + "Kestrum.exe");
    const HWND main = launcher.WaitForWindow(facts::kMainCaption);
    ASSERT_NE(main, nullptr) << SaveEvidence(launcher.ProcessId(), "start");

    // The guide names the buttons and the options window as the launcher shows them.
    std::vector<std::string> shown;
    for (HWND button : Children(main, "Button")) shown.push_back(TextOf(button));
    EXPECT_EQ(shown.size(), 2u) << SaveEvidence(launcher.ProcessId(), "main");
    const HWND settings = FindChild(main, "Button", "Настройки");
    ASSERT_NE(settings, nullptr) << SaveEvidence(launcher.ProcessId(), "main");
    Click(settings);
    const HWND options = launcher.WaitForWindow(facts::kOptionsCaption);
    ASSERT_NE(options, nullptr) << SaveEvidence(launcher.ProcessId(), "options");
    shown.push_back(TextOf(options));
    // The group box of the first page is the one container with a caption.
    for (HWND page : Children(options, "KestrumContainer")) {
        if (!TextOf(page).empty()) shown.push_back(TextOf(page));
    }
    HWND ok = nullptr;
    for (HWND button : Children(options, "Button")) {
        const DWORD type = StyleOf(button) & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            ok = button;
            shown.push_back(TextOf(button));
        }
    }
    EXPECT_EQ(shown.size(), 5u) << SaveEvidence(launcher.ProcessId(), "options");
    const std::wstring guide = ShippedGuide();
    for (const std::string& text : shown) {
        EXPECT_NE(guide.find(L"«" + Decoded(text, CP_ACP) + L"»"), std::wstring::npos)
            << "the guide does not name \"" << text << "\"";
    }
    ASSERT_NE(ok, nullptr);
    Click(ok);
    ASSERT_TRUE(launcher.WaitForWindowGone(facts::kOptionsCaption)) << SaveEvidence(launcher.ProcessId(), "options");

    ASSERT_TRUE(ClickCloseButton(main)) << SaveEvidence(launcher.ProcessId(), "close");
    ASSERT_TRUE(launcher.WaitForExit()) << SaveEvidence(launcher.ProcessId(), "close");
    EXPECT_EQ(launcher.ExitCode(), 0u);
    EXPECT_EQ(SplitLines(ReadFileBytes(Folder() + "Options.ini")), SavedOrder(DefaultSlotValues()));
    EXPECT_EQ(testing_support::FolderEntries(Folder()),
              (std::vector<std::string>{"Kestrum.exe", "LICENSE.txt", "Options.ini", "README-ru.txt"}));
}

}  // namespace
