// The Windows side of scripts/memory.sh, which measures the peak memory of
// the launcher and of its exit floor on large settings files. The script
// starts the program from the Linux side, under /usr/bin/time, because only
// there the peak is known once the process has ended (Wine's
// GetProcessMemoryInfo answers for a running process only, its
// PeakWorkingSetSize is the Unix process's VmHWM, and its PeakPagefileUsage
// is no peak: the current anonymous memory). This driver does the rest:
//
//   kestrum_memory.exe close EXE [CHANGED]
//     finds the running EXE (by its full path), waits until it takes input
//     and shows its main window, and prints the peak working set so far (the
//     start's peak); with CHANGED, writes that file's bytes over Options.ini
//     beside EXE, dated half an hour back, so that one value the program
//     holds differs from the file's and the exit saves; then posts WM_CLOSE
//     to the main window and waits for the process's end.
//
//   kestrum_memory.exe plant FILE NEW
//     FILE holds the old bytes: writes beside it the journal of the write in
//     place that makes it NEW's bytes, with the program's own code
//     (profile::JournalOf, EncodeJournal, the file named by its volume's
//     serial number and its index), then leaves that write cut: the new
//     bytes' first half, in whole pages, over the file, the old ones after.
//     That is what a save killed during its write in place leaves, and
//     what the next start recovers from.
//
// "close" prints one line: "start_peak_kb N exit_ms T". It measures and
// prints; it is no test.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>

#include "../src/base/Handles.h"
#include "../src/profile/Journal.h"
#include "../src/profile/TargetFacts.h"
#include "../src/profile/WorkingNames.h"

namespace {

constexpr DWORD kStartDeadlineMs = 120000;
// A plain save of a 60 MB file rewrites it once per changed value; what the
// launcher does there is what is measured: the deadline only stops a hang.
constexpr DWORD kExitDeadlineMs = 600000;

double Milliseconds(LONGLONG ticks) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(f.QuadPart);
}

LONGLONG Now() {
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return t.QuadPart;
}

bool Expired(LONGLONG since, DWORD deadlineMs) { return Milliseconds(Now() - since) > deadlineMs; }

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The running process whose image is `exe` (compared without letter case),
// opened to be waited for, asked and, when the driver gives up, ended; none
// while there is no such process.
base::KernelHandle OpenRunning(const std::string& exe, DWORD& pid) {
    const base::KernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return {};
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const std::string name = FileNameOf(exe);
    for (BOOL more = ::Process32First(snapshot.get(), &entry); more; more = ::Process32Next(snapshot.get(), &entry)) {
        if (::lstrcmpiA(entry.szExeFile, name.c_str()) != 0) continue;
        base::KernelHandle process(::OpenProcess(
            PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
            entry.th32ProcessID));
        if (!process) continue;
        char image[MAX_PATH * 2] = {};
        DWORD size = sizeof image;
        if (::QueryFullProcessImageNameA(process.get(), 0, image, &size) && ::lstrcmpiA(image, exe.c_str()) == 0) {
            pid = entry.th32ProcessID;
            return process;
        }
    }
    return {};
}

struct WindowSearch {
    DWORD pid;
    HWND found;
};

// The main window: visible, of some size (the launcher's application window
// has the caption too, but no size), captioned "Kestrum".
BOOL CALLBACK MatchMainWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    RECT r;
    wchar_t caption[16] = {};
    if (owner != search->pid || !::IsWindowVisible(window) || !::GetWindowRect(window, &r) || r.right <= r.left)
        return TRUE;
    ::InternalGetWindowText(window, caption, sizeof caption / sizeof caption[0]);
    if (std::wcscmp(caption, L"Kestrum") != 0) return TRUE;
    search->found = window;
    return FALSE;
}

// One round trip through the window's message queue: what was posted before
// has been handled.
void RoundTrip(HWND window) {
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kStartDeadlineMs, &ignored);
}

// Writes `bytes` over `path` in place, with a last-write time half an hour
// back: Wine's profile functions serve a file written less than about 2 s
// ago from their cache, and a time other than the one they loaded makes
// them read the file again.
void WriteDatedBack(const std::string& path, const std::string& bytes) {
    const base::FileHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw std::runtime_error("cannot write " + path);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 1800ULL * 10000000ULL;
    const FILETIME back{t.LowPart, t.HighPart};
    if (!::SetFileTime(file.get(), nullptr, nullptr, &back)) throw std::runtime_error("cannot date " + path);
}

std::string ReadWhole(const std::string& path) {
    const base::FileHandle file(
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size)) throw std::runtime_error("cannot read " + path);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

void WriteNew(const std::string& path, const std::string& bytes) {
    const base::FileHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(file.get()))
        throw std::runtime_error("cannot write " + path);
}

int Plant(const std::string& path, const std::string& newPath) {
    const std::string before = ReadWhole(path), after = ReadWhole(newPath);
    const std::optional<profile::FileIdentity> identity = profile::IdentityOfFile(path);
    if (!identity) throw std::runtime_error("no identity of " + path);
    WriteNew(profile::BesideFile(path).journal, profile::EncodeJournal(profile::JournalOf(*identity, before, after)));
    // The cut write: the same file (its index is the journal's), the new
    // bytes up to a page boundary near the middle, the old ones after.
    const std::size_t cut = std::min(before.size(), after.size()) / 2 / 4096 * 4096;
    const std::string torn = after.substr(0, cut) + before.substr(cut);
    const base::FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), torn.data(), static_cast<DWORD>(torn.size()), &written, nullptr) ||
        written != torn.size() || !::SetEndOfFile(file.get()) || !::FlushFileBuffers(file.get()))
        throw std::runtime_error("cannot tear " + path);
    return 0;
}

// Ends the process it was given unless it ended by itself: a driver that
// gives up leaves nothing running in the prefix.
class EndUnlessEnded {
public:
    explicit EndUnlessEnded(HANDLE process) : process_(process) {}
    ~EndUnlessEnded() {
        if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_, 99);
            ::WaitForSingleObject(process_, 5000);
        }
    }
    EndUnlessEnded(const EndUnlessEnded&) = delete;
    EndUnlessEnded& operator=(const EndUnlessEnded&) = delete;

private:
    HANDLE process_;
};

int Close(const std::string& exe, const char* changed) {
    const std::string alternative = changed ? ReadWhole(changed) : std::string();
    const LONGLONG start = Now();
    DWORD pid = 0;
    base::KernelHandle process;
    while (!(process = OpenRunning(exe, pid))) {
        if (Expired(start, kStartDeadlineMs)) throw std::runtime_error("no running " + exe);
        ::Sleep(10);
    }
    const EndUnlessEnded ender(process.get());
    if (::WaitForInputIdle(process.get(), kStartDeadlineMs) != 0) throw std::runtime_error("no input idle");
    WindowSearch search{pid, nullptr};
    while (::EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&search)), !search.found) {
        if (::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) throw std::runtime_error("ended before its window");
        if (Expired(start, kStartDeadlineMs)) throw std::runtime_error("no main window");
        ::Sleep(5);
    }
    // Let the start settle: what it posted to itself is handled.
    RoundTrip(search.found);
    ::Sleep(500);
    RoundTrip(search.found);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (!::GetProcessMemoryInfo(process.get(), &memory, sizeof memory)) throw std::runtime_error("no memory counters");
    if (changed) {
        WriteDatedBack(FolderOf(exe) + "Options.ini", alternative);
        ::Sleep(300);
        RoundTrip(search.found);
    }
    const LONGLONG closed = Now();
    ::PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process.get(), kExitDeadlineMs) != WAIT_OBJECT_0)
        throw std::runtime_error("did not end after WM_CLOSE");
    const double exitMs = Milliseconds(Now() - closed);
    std::printf("start_peak_kb %lu exit_ms %.1f\n", static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024), exitMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "close") == 0) return Close(argv[2], argc == 4 ? argv[3] : nullptr);
        if (argc == 4 && std::strcmp(argv[1], "plant") == 0) return Plant(argv[2], argv[3]);
        std::fprintf(stderr, "usage: kestrum_memory.exe close EXE [CHANGED] | plant FILE NEW\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrum_memory: %s\n", error.what());
        return 1;
    }
}
