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
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    const DWORD stride = (width * 3 + 3) & ~3u, size = stride * height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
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

namespace {
const char kDesktopKey[] = "Control Panel\\Desktop";
}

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
    if (had_) {
        ::RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_), sizeof previous_);
    } else {
        ::RegDeleteValueA(key, "LogPixels");
    }
    ::RegCloseKey(key);
}

}  // namespace e2e
