/* The floor of the launcher's start-up and exit: the least program that does
 * the work the launcher must do, and nothing more, so that the benchmark can
 * tell what the launcher's own code costs on top of it.
 *
 * At start-up: the application window that carries the taskbar button, the
 * tool main window "Kestrum" with its bold label and two buttons, the icon
 * from the resources, the 24 profile reads of Options.ini beside the
 * executable, one measure of the label's text, the focus on the first button,
 * then a message loop.
 *
 * Built with EXIT_SAVE (exit_floor.exe) it also saves at exit: on WM_CLOSE the
 * 24 values it holds go back with one WritePrivateProfileStringA each, paths
 * first, then flags, before the window goes. Built without, it is same_work.exe.
 *
 * Plain C and the system's functions only: no C++ runtime, no class library.
 * scripts/bench.sh builds it with the launcher's cross compiler. */
#include <windows.h>
#include <commctrl.h>

#include <stdlib.h>
#include <string.h>

enum { kSlots = 12, kValueChars = 2048 };

/* The design of the launcher's main window, in pixels at 96 dpi. */
static const wchar_t kCaption[] = L"Kestrum";
static const wchar_t kLabel[] = L"Запустить ботов,жми ОК";
static const wchar_t kSettingsButton[] = L"Настройки";
static const char kSection[] = "tools";

static char settingsPath[MAX_PATH + 16];
static char paths[kSlots][kValueChars];
static char flags[kSlots][16];

/* Options.ini beside the executable. */
static void FindSettings(void) {
    DWORD length = GetModuleFileNameA(NULL, settingsPath, MAX_PATH);
    while (length > 0 && settingsPath[length - 1] != '\\' && settingsPath[length - 1] != ':') --length;
    strcpy(settingsPath + length, "Options.ini");
}

static void ReadSettings(void) {
    char key[16];
    for (int n = 0; n < kSlots; ++n) {
        wsprintfA(key, "Edit%d", n + 1);
        GetPrivateProfileStringA(kSection, key, "C:\\", paths[n], kValueChars, settingsPath);
    }
    for (int n = 0; n < kSlots; ++n) {
        wsprintfA(key, "check%d", n + 1);
        char text[32];
        GetPrivateProfileStringA(kSection, key, "", text, sizeof text, settingsPath);
        /* Set unless the value is a number that is zero; no more parsing
           than that, the floor only has to hold a 1 or a 0. */
        char* end = NULL;
        const long value = strtol(text, &end, 10);
        strcpy(flags[n], end != text && *end == '\0' && value == 0 ? "0" : "1");
    }
}

#ifdef EXIT_SAVE
static void SaveSettings(void) {
    char key[16];
    for (int n = 0; n < kSlots; ++n) {
        wsprintfA(key, "Edit%d", n + 1);
        WritePrivateProfileStringA(kSection, key, paths[n], settingsPath);
    }
    for (int n = 0; n < kSlots; ++n) {
        wsprintfA(key, "check%d", n + 1);
        WritePrivateProfileStringA(kSection, key, flags[n], settingsPath);
    }
}
#endif

static LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
#ifdef EXIT_SAVE
        SaveSettings();
#endif
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

static HFONT Font(int weight) {
    return CreateFontA(-11, 0, 0, 0, weight, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

static HWND Child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int x, int y, int width,
                  int height, int id, HFONT font) {
    HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 (HMENU)(INT_PTR)id, GetModuleHandleW(NULL), NULL);
    SendMessageW(child, WM_SETFONT, (WPARAM)font, FALSE);
    return child;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)previous;
    (void)commandLine;
    (void)show;
    FindSettings();
    ReadSettings();

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW wc = {0};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "MAINICON");
    wc.hIconSm = (HICON)LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"FloorApplication";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = MainProcedure;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"FloorMain";
    RegisterClassExW(&wc);

    /* Zero-sized but shown: the taskbar button, as the launcher's. */
    HWND application = CreateWindowExW(0, L"FloorApplication", kCaption,
                                       WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                       GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                       NULL, NULL, instance, NULL);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    RECT bounds = {0, 0, 237, 96};
    AdjustWindowRectEx(&bounds, style, FALSE, exStyle);
    HWND main = CreateWindowExW(exStyle, L"FloorMain", kCaption, style, 418, 224, bounds.right - bounds.left,
                                bounds.bottom - bounds.top, application, NULL, instance, NULL);
    HFONT normal = Font(FW_NORMAL), bold = Font(FW_BOLD);
    SendMessageW(main, WM_SETFONT, (WPARAM)normal, FALSE);

    /* The label takes the size of its text, measured once in its bold font. */
    RECT text = {0, 0, 150, 13};
    HDC screen = GetDC(NULL);
    HGDIOBJ before = SelectObject(screen, bold);
    DrawTextW(screen, kLabel, -1, &text, DT_CALCRECT | DT_EXPANDTABS);
    SelectObject(screen, before);
    ReleaseDC(NULL, screen);
    Child(main, L"Static", kLabel, SS_LEFT | SS_NOPREFIX, 40, 16, text.right - text.left, text.bottom - text.top, 0,
          bold);
    HWND ok = Child(main, L"Button", L"OK", WS_TABSTOP | BS_PUSHBUTTON, 32, 56, 75, 25, 1, normal);
    Child(main, L"Button", kSettingsButton, WS_TABSTOP | BS_PUSHBUTTON, 120, 56, 75, 25, 2, normal);

    ShowWindow(application, SW_SHOWNOACTIVATE);
    ShowWindow(main, SW_SHOWNORMAL);
    SetForegroundWindow(main);
    SetFocus(ok);

    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    /* The fonts and the windows go with the process. */
    return 0;
}
