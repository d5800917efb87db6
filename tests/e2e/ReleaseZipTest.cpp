// The release zip as a user gets it: unpacked into a fresh folder, it holds
// one folder with the launcher the tests ran, the guide, the licence and the
// runtime's notices, and nothing else; the zip, its folder and the
// launcher's version information and manifest name the same version; the
// guide is the repository's text as Notepad reads it; the notices name every
// runtime file the link map shows; the launcher starts from there and leaves
// the default settings beside itself. scripts/release.sh makes the zip
// (scripts/test.sh runs it before the tests).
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

// KESTRUM_SOURCE_ROOT and KESTRUM_BINARY_DIR (the checkout and the build
// folder, Unix paths) and KESTRUM_PROJECT_VERSION (the four numbers) come
// from the build.
const std::string kSourceRoot = KESTRUM_SOURCE_ROOT;
const std::string kBinaryDir = KESTRUM_BINARY_DIR;
const std::string kProjectVersion = KESTRUM_PROJECT_VERSION;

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
std::string InBuild(const std::string& relative) { return DosPathOf(kBinaryDir + "/" + relative); }

// The version the tested build carries, as the build worked it out: the
// first line of res/version.txt.
const std::string& BuildVersion() {
    static const std::string version = [] {
        const std::string text = ReadFileBytes(InBuild("res/version.txt"));
        return text.substr(0, text.find_first_of("\r\n"));
    }();
    return version;
}
std::string FolderName() { return "Kestrum-" + BuildVersion(); }
std::string ZipName() { return FolderName() + "-win32.zip"; }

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
        ASSERT_FALSE(BuildVersion().empty()) << "no version in " << InBuild("res/version.txt");
        const std::string zip = InCheckout("dist/" + ZipName());
        ASSERT_TRUE(FileExists(zip)) << "no release zip at " << zip
                                     << ": run scripts/release.sh (scripts/test.sh runs it before the tests)";
        std::string unixDir = testing_support::UnixPathOf(dir_.Path());
        ASSERT_FALSE(unixDir.empty()) << "no Unix name for " << dir_.Path();
        if (unixDir.back() != '/') unixDir += '/';
        const std::string command = "/bin/sh -c \"unzip -q '" + kSourceRoot + "/dist/" + ZipName() + "' -d '" +
                                    unixDir + "part' >'" + unixDir + "unzip.log' 2>&1 && mv '" + unixDir + "part' '" +
                                    unixDir + "unpacked' || touch '" + unixDir + "failed'\"";
        ASSERT_TRUE(testing_support::StartUnixCommand(command)) << command;
        ASSERT_TRUE(WaitUntil([&] { return FileExists(dir_ / "unpacked") || FileExists(dir_ / "failed"); }))
            << "unzip did not finish: " << command;
        ASSERT_FALSE(FileExists(dir_ / "failed")) << "unzip failed: " << ReadFileBytes(dir_ / "unzip.log");
    }

    std::string Unpacked() const { return dir_ / "unpacked\\"; }
    std::string Folder() const { return Unpacked() + FolderName() + "\\"; }

    // The guide as Notepad reads it: UTF-8 after its byte-order mark.
    std::wstring ShippedGuide() const {
        const std::string bytes = ReadFileBytes(Folder() + "README-ru.txt");
        if (bytes.rfind("\xEF\xBB\xBF", 0) != 0) return {};
        return Decoded(bytes.substr(3), CP_UTF8, MB_ERR_INVALID_CHARS);
    }

    testing_support::TempDir dir_;
};

TEST_F(ReleaseZip, HoldsOneFolderWithTheLauncherTheGuideTheLicenceAndTheNoticesOnly) {
    EXPECT_EQ(testing_support::FolderEntries(Unpacked()), std::vector<std::string>{FolderName() + "\\"});
    EXPECT_EQ(testing_support::FolderEntries(Folder()),
              (std::vector<std::string>{"Kestrum.exe", "LICENSE.txt", "README-ru.txt", "THIRD-PARTY-NOTICES.txt"}));
}

// The zip's name and folder, the version strings and the manifest's
// description name the build's version; the fixed numbers and the
// manifest's assemblyIdentity, which take four numbers only, the project's.
// A development build says so wherever there is text: "+dev" after the
// project's number, never the bare number.
TEST_F(ReleaseZip, LauncherIsTheTestedOneAndEveryPlaceNamesTheBuildsVersion) {
    const std::string shipped = ReadFileBytes(Folder() + "Kestrum.exe");
    const std::string tested = ReadFileBytes(KestrumExe());
    ASSERT_FALSE(tested.empty()) << KestrumExe();
    EXPECT_TRUE(shipped == tested) << "the zip's Kestrum.exe (" << shipped.size() << " bytes) is not the tested "
                                   << KestrumExe() << " (" << tested.size()
                                   << " bytes): run scripts/release.sh again after building";

    const std::string& version = BuildVersion();
    const std::string release = version.substr(0, version.find('+'));
    EXPECT_EQ(kProjectVersion.rfind(release + ".", 0), 0u) << version << " is not of the project's " << kProjectVersion;
    if (version != release) {
        EXPECT_EQ(version.rfind(release + "+dev.", 0), 0u) << version;
    }

    const std::string exe = Folder() + "Kestrum.exe";
    DWORD ignored = 0;
    std::vector<char> info(::GetFileVersionInfoSizeA(exe.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << "no version information in " << exe;
    ASSERT_TRUE(::GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    EXPECT_EQ(VersionValue(info, "FileVersion"), version);
    EXPECT_EQ(VersionValue(info, "ProductVersion"), version);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, kProjectVersion);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    // Tools see a development build as pre-release and private, and which
    // commit it is; the release as neither.
    const DWORD flags = fixed->dwFileFlags & fixed->dwFileFlagsMask;
    if (version == release) {
        EXPECT_EQ(flags, 0u) << version;
        EXPECT_EQ(VersionValue(info, "PrivateBuild"), "") << version;
    } else {
        EXPECT_EQ(flags, static_cast<DWORD>(VS_FF_PRERELEASE | VS_FF_PRIVATEBUILD)) << version;
        EXPECT_EQ(VersionValue(info, "PrivateBuild"), version.substr(version.find('+') + 1));
    }

    const HMODULE image = ::LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr) << exe;
    std::string manifest;
    if (const HRSRC found = ::FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        if (const HGLOBAL loaded = ::LoadResource(image, found)) {
            manifest.assign(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(image, found));
        }
    }
    ::FreeLibrary(image);
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << exe;
    EXPECT_NE(manifest.find("name=\"Kestrum\" version=\"" + kProjectVersion + "\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("<description>Kestrum " + version + "</description>"), std::string::npos) << manifest;
}

TEST_F(ReleaseZip, GuideAndLicenceAreTheRepositoryTextsAsNotepadReadsThem) {
    const std::string guide = ReadFileBytes(Folder() + "README-ru.txt");
    ASSERT_EQ(guide.substr(0, 3), "\xEF\xBB\xBF") << "the guide lacks the UTF-8 byte-order mark";
    EXPECT_TRUE(OnlyCrLfLineEnds(guide.substr(3))) << "the guide has a line end other than CR LF";
    const std::wstring shipped = ShippedGuide();
    ASSERT_FALSE(shipped.empty()) << "the guide is not valid UTF-8";

    std::string source = ReadFileBytes(InCheckout("docs/guide/README-ru.txt"));
    ASSERT_FALSE(source.empty()) << InCheckout("docs/guide/README-ru.txt");
    // The zip's guide has one mark, whether or not the repository's has one.
    if (source.rfind("\xEF\xBB\xBF", 0) == 0) source.erase(0, 3);
    EXPECT_NE(guide.substr(3, 3), "\xEF\xBB\xBF") << "the guide has a second byte-order mark";
    EXPECT_TRUE(shipped == Decoded(WithCrLf(source), CP_UTF8, MB_ERR_INVALID_CHARS))
        << "the zip's guide is not docs/guide/README-ru.txt: run scripts/release.sh";
    EXPECT_NE(shipped.find(L"Настройки"), std::wstring::npos) << "the guide has no Russian text";

    const std::string licence = ReadFileBytes(Folder() + "LICENSE.txt");
    EXPECT_TRUE(OnlyCrLfLineEnds(licence));
    EXPECT_EQ(licence, WithCrLf(ReadFileBytes(InCheckout("LICENSE"))));
    EXPECT_NE(licence.find("MIT License"), std::string::npos);
}

// The toolchain's files that gave the executable code or data, by file
// name: the archives with a member in the link map and the objects it loaded
// whole. The program's own libraries are named relative to the build folder,
// and the link-time objects are temporary files.
std::vector<std::string> RuntimeFilesInLinkMap(const std::string& map) {
    std::vector<std::string> names;
    const auto add = [&](const std::string& path) {
        if (path.empty() || path[0] != '/') return;
        const std::string name = path.substr(path.rfind('/') + 1);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    std::size_t start = 0;
    while (start < map.size()) {
        std::size_t end = map.find('\n', start);
        if (end == std::string::npos) end = map.size();
        const std::string line = map.substr(start, end - start);
        start = end + 1;
        if (line.rfind("LOAD /", 0) == 0 && line.size() > 2 && line.compare(line.size() - 2, 2, ".o") == 0 &&
            line.find(".ltrans") == std::string::npos) {
            add(line.substr(5));
        }
        for (std::size_t member = line.find(".a("); member != std::string::npos; member = line.find(".a(", member + 3)) {
            const std::size_t from = line.find_last_of(" \t", member);
            add(line.substr(from == std::string::npos ? 0 : from + 1, member + 2 - (from == std::string::npos ? 0 : from + 1)));
        }
    }
    return names;
}

TEST_F(ReleaseZip, NoticesNameEveryRuntimeFileOfTheLinkMapAndGiveItsLicence) {
    const std::string notices = ReadFileBytes(Folder() + "THIRD-PARTY-NOTICES.txt");
    ASSERT_FALSE(notices.empty());
    EXPECT_TRUE(OnlyCrLfLineEnds(notices)) << "the notices have a line end other than CR LF";
    EXPECT_TRUE(std::all_of(notices.begin(), notices.end(),
                            [](char c) { return c == '\r' || c == '\n' || c == '\t' || (c >= ' ' && c <= '~'); }))
        << "the notices hold a character outside ASCII";

    const std::string map = ReadFileBytes(InBuild("Kestrum.map"));
    ASSERT_FALSE(map.empty()) << InBuild("Kestrum.map");
    const std::vector<std::string> runtime = RuntimeFilesInLinkMap(map);
    // The C++ library, the compiler's support library and unwinder, and the
    // mingw-w64 start-up code are in every build of the program.
    for (const char* expected : {"libstdc++.a", "libgcc.a", "libgcc_eh.a", "libmingw32.a", "crt2.o"}) {
        EXPECT_NE(std::find(runtime.begin(), runtime.end(), expected), runtime.end())
            << expected << " is not in the link map: the map's format changed?";
    }
    for (const std::string& name : runtime) {
        EXPECT_NE(notices.find(" " + name), std::string::npos) << "the notices do not name " << name;
    }

    // The texts the licences ask for, from the build machine's copyright files.
    for (const char* text : {"GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1, 31 March 2009",
                             "1. Grant of Additional Permission.", "GNU General Public License, version 3",
                             "Free Software Foundation, Inc.", "License: ZPL-2.1",
                             "Redistributions in binary form must reproduce", "placed in the Public"}) {
        EXPECT_NE(notices.find(text), std::string::npos) << "the notices lack \"" << text << "\"";
    }
}

// The licence, the version information and the notices name Kestrum's
// holder alike: the licence's copyright line, word for word.
TEST_F(ReleaseZip, LicenceVersionInformationAndNoticesNameOneHolder) {
    const std::string licence = ReadFileBytes(Folder() + "LICENSE.txt");
    const std::size_t start = licence.find("\r\nCopyright (c) ");
    ASSERT_NE(start, std::string::npos) << "no copyright line in the licence";
    const std::size_t end = licence.find("\r\n", start + 2);
    ASSERT_NE(end, std::string::npos);
    const std::string holder = licence.substr(start + 2, end - start - 2);

    const std::string exe = Folder() + "Kestrum.exe";
    DWORD ignored = 0;
    std::vector<char> info(::GetFileVersionInfoSizeA(exe.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << "no version information in " << exe;
    ASSERT_TRUE(::GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    EXPECT_EQ(VersionValue(info, "LegalCopyright"), holder);

    const std::string notices = ReadFileBytes(Folder() + "THIRD-PARTY-NOTICES.txt");
    EXPECT_NE(notices.find(holder + ", MIT licence"), std::string::npos) << "the notices do not name " << holder;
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
              (std::vector<std::string>{"Kestrum.exe", "LICENSE.txt", "Options.ini", "README-ru.txt",
                                        "THIRD-PARTY-NOTICES.txt"}));
}

}  // namespace
