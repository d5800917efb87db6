/* The exit driver: times a whole exit of a program from outside.
 *
 *   exitdrv.exe PROGRAM CHANGED PAUSE_MS DATING
 *
 * Starts PROGRAM in its own folder, waits until it takes input and its main
 * window (visible, not empty, captioned "Kestrum") answers a message, then,
 * unless CHANGED is "-", copies the file CHANGED over Options.ini in that
 * folder: the file the program read at start-up no longer holds what the
 * program holds. DATING "old" dates the new file half an hour back (Wine's
 * profile functions serve a file younger than about 2 s from a cache of
 * their own); "now" leaves it as the copy made it. After PAUSE_MS more
 * milliseconds it posts WM_CLOSE to the main window and times that post to
 * the end of the process.
 *
 * Prints one line, {"ended":true,"exit_ms":12.345}, or "ended":false with
 * the reason when the program did not start, show its window or end within
 * 30 s (then it is ended). Exit code 0 when it ended, 1 otherwise.
 *
 * Plain C and the system's functions only; Unicode, so that any folder does. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

enum { kDeadlineMs = 30000 };

static double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

static int Fail(const char* why) {
    printf("{\"ended\":false,\"error\":\"%s\",\"code\":%lu}\n", why, GetLastError());
    return 1;
}

struct Search {
    DWORD pid;
    HWND found;
};

static BOOL CALLBACK MatchMain(HWND window, LPARAM data) {
    struct Search* search = (struct Search*)data;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t caption[16] = L"";
    RECT r;
    if (owner != search->pid || !IsWindowVisible(window) || !GetWindowRect(window, &r) || r.right <= r.left ||
        GetWindowTextW(window, caption, 16) <= 0 || wcscmp(caption, L"Kestrum") != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

static HWND MainWindow(DWORD pid) {
    struct Search search = {pid, NULL};
    const DWORD end = GetTickCount() + kDeadlineMs;
    while (EnumWindows(MatchMain, (LPARAM)&search) && !search.found && (LONG)(GetTickCount() - end) < 0) Sleep(1);
    return search.found;
}

/* Dates the file's last write `minutes` before now. */
static BOOL DateBack(const wchar_t* path, int minutes) {
    HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= (ULONGLONG)minutes * 60 * 10000000;
    FILETIME back = {t.LowPart, t.HighPart};
    const BOOL dated = SetFileTime(file, NULL, NULL, &back);
    CloseHandle(file);
    return dated;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: exitdrv.exe PROGRAM CHANGED|- PAUSE_MS old|now\n");
        return 2;
    }
    const wchar_t* program = argv[1];
    const wchar_t* changed = argv[2];
    const DWORD pauseMs = wcstoul(argv[3], NULL, 10);
    const BOOL old = wcscmp(argv[4], L"old") == 0;

    /* The program's folder, with its settings file. */
    wchar_t folder[MAX_PATH], settings[MAX_PATH + 16];
    if (!GetFullPathNameW(program, MAX_PATH, folder, NULL)) return Fail("bad program path");
    wchar_t* slash = wcsrchr(folder, L'\\');
    if (!slash) return Fail("bad program path");
    slash[1] = L'\0';
    swprintf(settings, sizeof settings / sizeof settings[0], L"%lsOptions.ini", folder);

    wchar_t commandLine[MAX_PATH + 3];
    swprintf(commandLine, sizeof commandLine / sizeof commandLine[0], L"\"%ls\"", program);
    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info;
    if (!CreateProcessW(program, commandLine, NULL, NULL, FALSE, NORMAL_PRIORITY_CLASS, NULL, folder, &startup, &info))
        return Fail("cannot start the program");
    CloseHandle(info.hThread);

    int result = 0;
    HWND main = NULL;
    DWORD_PTR ignored = 0;
    if (WaitForInputIdle(info.hProcess, kDeadlineMs) != 0 || !(main = MainWindow(info.dwProcessId)) ||
        !SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &ignored)) {
        result = Fail("no main window");
    } else if (wcscmp(changed, L"-") != 0 &&
               (!CopyFileW(changed, settings, FALSE) || (old && !DateBack(settings, 30)))) {
        result = Fail("cannot change the settings file");
    } else {
        if (pauseMs) Sleep(pauseMs);
        LARGE_INTEGER posted, ended;
        QueryPerformanceCounter(&posted);
        PostMessageW(main, WM_CLOSE, 0, 0);
        const DWORD waited = WaitForSingleObject(info.hProcess, kDeadlineMs);
        QueryPerformanceCounter(&ended);
        if (waited == WAIT_OBJECT_0)
            printf("{\"ended\":true,\"exit_ms\":%.3f}\n", Milliseconds(posted, ended));
        else
            result = Fail("did not end");
    }
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info.hProcess, 99);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hProcess);
    fflush(stdout);
    return result;
}
