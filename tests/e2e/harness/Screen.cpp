/*
 * Puts the state of the screen into text and BMP bytes, and reads or changes the resolution that
 * programs meet. The window list is built from the helpers of WindowReads.h, the picture from a
 * GDI copy of the screen. The resolution guard works through the current user's registry: its
 * constructor keeps the old value and writes the new one, its destructor puts the old one back, so
 * a program must be started while the guard lives.
 */
#include "Screen.h"

#include "../../common/Files.h"
#include "WindowReads.h"

namespace e2e {

std::string DescribeWindows(DWORD pid) {
    std::string out;
    auto line = [&](HWND w, const char* indent) {
        const RECT r = ScreenRect(w);
        char buffer[512];
        wsprintfA(buffer, "%s%s \"%s\" (%ld,%ld)-(%ld,%ld)%s\n", indent, ClassOf(w).c_str(), TextOf(w).c_str(),
                  r.left, r.top, r.right, r.bottom, ::IsWindowVisible(w) ? "" : " hidden");
        out += buffer;
    };
    // Only visible top-level windows start an entry, but their descendants of every depth follow
    // at one indent, the invisible ones marked as hidden.
    for (HWND top : TopLevelWindows(pid, true)) {
        line(top, "");
        for (HWND child : Children(top)) line(child, "    ");
    }
    return out.empty() ? "(no visible window)\n" : out;
}

void SaveScreenshot(const std::string& path) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height stores the rows from the bottom up, the order a BMP file has, so the
    // pixels can be written out as they lie.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // Rows are padded to a multiple of four bytes: a width of 1366 needs 4098 bytes and takes
    // 4100.
    const DWORD stride = (width * 3 + 3) & ~3u, size = stride * height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // A 24-bit picture has no colour table, so the pixels follow the two headers directly.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + size;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(static_cast<const char*>(bits), size);
    testing_support::WriteFileBytes(path, bytes);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

bool PerMonitorDpiAware() {
    // Windows 10's functions, looked up: the headers are set for Windows 7.
    using ThreadContext = HANDLE(WINAPI*)();
    using AwarenessOf = int(WINAPI*)(HANDLE);
    const HMODULE user32 = ::GetModuleHandleA("user32");
    const auto threadContext = reinterpret_cast<ThreadContext>(
        reinterpret_cast<void (*)()>(::GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto awarenessOf = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void (*)()>(::GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    const int kPerMonitorAware = 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
    // On a system that lacks either function the answer is false.
    return threadContext && awarenessOf && awarenessOf(threadContext()) == kPerMonitorAware;
}

namespace {
const char kDesktopKey[] = "Control Panel\\Desktop";
}

// Guards can be nested if they end in reverse order, since the inner one keeps the outer one's
// value as its previous.
ScreenDpi::ScreenDpi(DWORD dpi) {
    HKEY key;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return;
    DWORD size = sizeof previous_, type = 0;
    had_ = ::RegQueryValueExA(key, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&previous_), &size) ==
           ERROR_SUCCESS;
    ::RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    ::RegCloseKey(key);
}

ScreenDpi::~ScreenDpi() {
    HKEY key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    // A value that was absent before is deleted, because writing back 0 would leave one behind.
    if (had_) {
        ::RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_), sizeof previous_);
    } else {
        ::RegDeleteValueA(key, "LogPixels");
    }
    ::RegCloseKey(key);
}

}  // namespace e2e
