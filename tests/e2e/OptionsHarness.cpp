/*
 * Reads and drives the launcher's windows from another process, and runs a launcher in a folder of
 * its own. Messages that take a pointer get a buffer allocated inside the launcher: it is written
 * first, the message is sent, and the answer is copied back. Those messages, the hit tests and the
 * selection queries share one send with a time limit, so a hung launcher cannot hold the test for
 * good. A session puts its programs and settings in place before the launcher starts, and ends the
 * launcher before the folder goes.
 */
#include "OptionsHarness.h"

#include <commctrl.h>

#include <stdexcept>

#include <gtest/gtest.h>

namespace e2e {

namespace {

// Memory inside another process, given back with the guard.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, std::size_t size)
        : process_(process), address_(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {
        // A constructor that throws never gets its destructor run, so no release is tried on a
        // null address.
        if (!address_) throw std::runtime_error("cannot allocate memory in the launcher");
    }
    ~RemoteMemory() { ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
    // A copy would release the same block a second time.
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    char* At(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
    void Write(std::size_t offset, const void* data, std::size_t size) const {
        ::WriteProcessMemory(process_, At(offset), data, size, nullptr);
    }
    void Read(std::size_t offset, void* data, std::size_t size) const {
        ::ReadProcessMemory(process_, At(offset), data, size, nullptr);
    }

private:
    HANDLE process_;
    void* address_;
};

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Starts at 0 so that the return value is defined even when the launcher does not answer
    // within the 2 seconds.
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
    return static_cast<LRESULT>(result);
}

}  // namespace

std::vector<std::string> TabCaptions(HANDLE process, HWND tabControl) {
    constexpr std::size_t kTextSize = 256;
    RemoteMemory memory(process, sizeof(TCITEMA) + kTextSize);
    const int count = static_cast<int>(Send(tabControl, TCM_GETITEMCOUNT, 0, 0));
    std::vector<std::string> captions;
    for (int i = 0; i < count; ++i) {
        const char empty[kTextSize] = {};
        // Cleared for each tab, so a caption that does not arrive reads as empty instead of
        // repeating the one before it.
        memory.Write(sizeof(TCITEMA), empty, kTextSize);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = memory.At(sizeof(TCITEMA));
        item.cchTextMax = kTextSize;
        memory.Write(0, &item, sizeof item);
        Send(tabControl, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(memory.At(0)));
        char text[kTextSize] = {};
        // One byte less than the zeroed local buffer, so the text ends in a null whatever the
        // control wrote.
        memory.Read(sizeof(TCITEMA), text, kTextSize - 1);
        captions.emplace_back(text);
    }
    return captions;
}

RECT TabRectOnScreen(HANDLE process, HWND tabControl, int index) {
    RemoteMemory memory(process, sizeof(RECT));
    RECT r{};
    memory.Write(0, &r, sizeof r);
    Send(tabControl, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(memory.At(0)));
    memory.Read(0, &r, sizeof r);
    ::MapWindowPoints(tabControl, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int SelectedTab(HWND tabControl) { return static_cast<int>(Send(tabControl, TCM_GETCURSEL, 0, 0)); }

// Walks up one pixel column from just above the client area, at most 59 rows, and stops at the
// first row past the bar. With the client top at 200 and menu hits from 199 up to 181, the point
// gets y = 190. When no row answers as menu, `point` is left as it was.
bool MenuBarPoint(HWND topLevel, int dx, POINT& point) {
    const RECT client = ClientRectOnScreen(topLevel);
    const int x = client.left + dx;
    int bottom = 0, top = 0;
    for (int y = client.top - 1; y > client.top - 60; --y) {
        const bool onBar = Send(topLevel, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTMENU;
        if (onBar && !bottom) bottom = top = y;
        if (onBar) top = y;
        if (!onBar && bottom) break;
    }
    if (!bottom) return false;
    point = {x, (top + bottom) / 2};
    return true;
}

bool InMenuMode(HWND topLevel) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(topLevel, nullptr), &info) &&
           (info.flags & GUI_INMENUMODE) != 0;
}

std::pair<int, int> SelectionOf(HWND edit) {
    const auto packed = static_cast<DWORD>(Send(edit, EM_GETSEL, 0, 0));
    return {LOWORD(packed), HIWORD(packed)};
}

Session::Session(const std::string& settings, const std::vector<std::string>& programs) {
    testing_support::CopyFileOrFail(KestrumExe(), dir_ / "Kestrum.exe");
    for (const std::string& name : programs) testing_support::CopyFileOrFail(RecorderExe(), dir_ / name);
    if (!settings.empty()) testing_support::WriteFileBytes(SettingsPath(), settings);
    // The launcher starts only now, with the settings and programs already in its folder.
    launcher_ = std::make_unique<Launcher>(dir_ / "Kestrum.exe", std::string(),
                                           std::map<std::string, std::string>{{"KESTRUM_RECORDER_LOG", LogPath()}});
    main_ = launcher_->WaitForWindow("Kestrum");
    if (!main_) throw std::runtime_error("the main window did not come up:\n" + DescribeWindows(launcher_->ProcessId()));
}

Session::~Session() {
    // Ended before its folder goes: a running program keeps its files.
    launcher_.reset();
}

HWND Session::OpenOptions() {
    HWND settingsButton = FindChild(main_, "Button", "Настройки");
    if (!settingsButton) return nullptr;
    Click(settingsButton);
    HWND options = launcher_->WaitForWindow("Опции");
    if (options) BringToFront(options);
    return options;
}

std::string Session::Evidence() const {
    char base[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, base);
    std::string name = "kestrum-failure";
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("-") + test->test_suite_name() + "-" + test->name();
    // Names of parameterised tests contain slashes, which would read as folders: "Dpi/Main"
    // becomes "Dpi_Main".
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':') c = '_';
    }
    const std::string shot = std::string(base) + name + ".bmp";
    SaveScreenshot(shot);
    return "\non screen:\n" + DescribeWindows(launcher_->ProcessId()) + "screenshot: " + shot + "\n";
}

std::string SettingsValue(const std::string& file, const char* key) {
    // A key that is absent gives "<missing>", while a key with nothing after the "=" gives an
    // empty string.
    char value[1024] = {};
    ::GetPrivateProfileStringA("tools", key, "<missing>", value, sizeof value, file.c_str());
    return value;
}

}  // namespace e2e
