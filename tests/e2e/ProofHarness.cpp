/*
 * Supports tests that run a copy of the launcher and judge it from outside its process. A Sandbox
 * copies the executable and starts it, and the free functions then read the settings file, find
 * and fill the options fields, and count the resources the process holds. ReadProfile and
 * ExpectedSlotsOf go through the Windows profile functions, so a file changed by other means calls
 * for ForgetProfileCache first. Immutable and UnixPathOf depend on Wine and leave things as they
 * are where its extra export is absent. Failures mostly come back as null, false, an empty value
 * or -1, which the caller has to check.
 */
#include "ProofHarness.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdlib>

namespace proof {

using namespace std::chrono_literals;

namespace {

// A function looked up at run time; the detour through void (*)() is how a
// FARPROC becomes a pointer of another type without a warning.
template <typename Function>
Function Lookup(const char* module, const char* name) {
    // GetModuleHandleA loads nothing, so the module must already be in the process. The result is
    // null when the export is absent, and callers test it before calling.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
}

}  // namespace

// Base 0 lets the value be decimal, hexadecimal or octal: "16", "0x10" and "020" all give 16.
// Unset, empty or overlong values give the fallback, and so does trailing text such as "12ms",
// because the whole string must be consumed.
unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
    char value[64] = {};
    const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0 || length >= sizeof value) return fallback;
    char* end = nullptr;
    const unsigned long number = std::strtoul(value, &end, 0);
    return end && *end == '\0' ? number : fallback;
}

namespace {

// A profile function that fills a list of strings ending in two NULs and,
// when the buffer is too small, returns its size less two.
template <typename Call>
std::vector<std::string> ProfileList(Call call) {
    // The buffer is static, so a size once reached serves later calls too; it also means that two
    // threads must not run the same instantiation at once.
    static std::string buffer(1 << 16, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = call(buffer.data(), size);
        // A full buffer shows as length == size - 2, for example 65534 of 65536, and the call is
        // repeated with four times the room. At 256 MB the growth stops and the list is taken as
        // it is, possibly cut.
        if (length + 2 >= size && size < (256u << 20)) {
            buffer.assign(buffer.size() * 4, '\0');
            continue;
        }
        std::vector<std::string> items;
        // The length leaves out the final NUL of the list but counts the one after each string.
        // For "a\0b\0\0" it is 4: the items start at 0 and 2, and start then reaches 4 and ends
        // the loop.
        for (std::size_t start = 0; start < length;) {
            const std::size_t end = std::find(buffer.begin() + start, buffer.begin() + length, '\0') - buffer.begin();
            items.emplace_back(buffer, start, end - start);
            start = end + 1;
        }
        return items;
    }
}

}  // namespace

// Asks first for the section names and then for each section's lines, keeping both in the order
// the profile functions return them. A missing or empty file yields no sections.
std::vector<ProfileSection> ReadProfile(const std::string& path) {
    std::vector<ProfileSection> sections;
    for (std::string& name : ProfileList([&](char* b, DWORD n) { return ::GetPrivateProfileSectionNamesA(b, n, path.c_str()); })) {
        ProfileSection section{std::move(name), {}};
        section.entries = ProfileList(
            [&](char* b, DWORD n) { return ::GetPrivateProfileSectionA(section.name.c_str(), b, n, path.c_str()); });
        sections.push_back(std::move(section));
    }
    return sections;
}

// With all three names null the call writes nothing and only drops the cached copy, so that the
// next read takes the file from disk.
void ForgetProfileCache(const std::string& path) { ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()); }

// Decides whether a check value counts as set: only a well-formed zero clears it. "0", "-0", "$00"
// and "0x0" give false, while "1", "", "abc" and "0 " give true, the last because a trailing space
// is no digit.
bool FlagIsSet(const std::string& value) {
    std::string text = value;
    // Turns a leading "0x10" into "$10". A prefix behind blanks or a sign, as in "-0x0", is not at
    // position 0 and is handled by the second hex branch below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    const auto isDigit = [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    if (i == text.size()) return true;  // no digits: not a number
    bool allZero = true;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return true;
        if (text[i] != '0') allZero = false;
    }
    // A well-formed number: only zero clears the flag, and a number out of
    // range is never zero, so the range does not matter here.
    return !allZero;
}

// Works out what the launcher should make of a settings file, slot n going to index n - 1. The
// defaults matter: a missing Edit key gives "C:\", whereas one present but empty gives an empty
// path.
ExpectedSlots ExpectedSlotsOf(const std::string& settingsPath) {
    ExpectedSlots slots;
    char value[2048];
    for (int n = 1; n <= 12; ++n) {
        const std::string pathKey = "Edit" + std::to_string(n), flagKey = "check" + std::to_string(n);
        DWORD length = ::GetPrivateProfileStringA("tools", pathKey.c_str(), "C:\\", value, sizeof value, settingsPath.c_str());
        slots[n - 1].path.assign(value, length);
        // A missing check key reads as "", which FlagIsSet takes as set, so a slot without the key
        // counts as enabled.
        length = ::GetPrivateProfileStringA("tools", flagKey.c_str(), "", value, sizeof value, settingsPath.c_str());
        slots[n - 1].enabled = FlagIsSet(std::string(value, length));
    }
    return slots;
}

namespace {

// The options and About windows are made when first shown: open each once,
// as a user would, and close it again, so that they exist from then on.
void OpenOptionsAndAboutOnce(const e2e::Launcher& launcher) {
    // Clicks and keys are posted, not sent, so this thread does not block if the handler stays in
    // a modal loop; each wait then confirms the step before the next one is posted.
    const HWND settings = e2e::FindChild(launcher.FindWindowNow("Kestrum"), "Button", "Настройки");
    if (!settings) return;
    ::PostMessageA(settings, BM_CLICK, 0, 0);
    const HWND options = launcher.WaitForWindow("Опции");
    if (!options) return;
    ::PostMessageA(options, WM_KEYDOWN, VK_F1, 0);
    // If the About window never shows, the options window is still closed below, so that it is not
    // left open for the test.
    if (const HWND about = launcher.WaitForWindow("О Программе")) {
        ::PostMessageA(e2e::FindChild(about, "Button", "Закрыть"), BM_CLICK, 0, 0);
        launcher.WaitForWindowGone("О Программе");
    }
    ::PostMessageA(e2e::FindChild(options, "Button", "ОК"), BM_CLICK, 0, 0);
    launcher.WaitForWindowGone("Опции");
}

HWND OptionsWindow(const e2e::Launcher& launcher) {
    for (HWND window : launcher.AllWindows()) {
        if (e2e::TextOf(window) == "Опции") return window;
    }
    return nullptr;
}

}  // namespace

// Finds the options controls and puts edits and check boxes in control ID order, which callers
// rely on to reach slot n at index n - 1. If the window cannot be found the lists stay empty, so
// check their sizes before indexing.
OptionsControls FindOptionsControls(const e2e::Launcher& launcher) {
    OptionsControls found;
    found.window = OptionsWindow(launcher);
    // The window may not exist yet. Opening it once creates it, and the second lookup goes by
    // caption after it has been closed again.
    if (!found.window) {
        OpenOptionsAndAboutOnce(launcher);
        found.window = OptionsWindow(launcher);
    }
    if (!found.window) return found;
    const auto byPlacement = [](HWND a, HWND b) { return ::GetDlgCtrlID(a) < ::GetDlgCtrlID(b); };
    found.edits = e2e::Children(found.window, "Edit");
    std::sort(found.edits.begin(), found.edits.end(), byPlacement);
    for (HWND button : e2e::Children(found.window, "Button")) {
        const DWORD type = e2e::StyleOf(button) & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) found.checkBoxes.push_back(button);
        // With several push buttons the last one listed wins.
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) found.okButton = button;
    }
    std::sort(found.checkBoxes.begin(), found.checkBoxes.end(), byPlacement);
    return found;
}

// True needs both parts: the message was answered within two seconds, and the window's own reply
// was nonzero, meaning it took the text. The system carries WM_SETTEXT text across processes, so a
// local pointer will do.
bool SetTextOf(HWND window, const std::string& text) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                                 &result) &&
           result;
}

Sandbox::Sandbox(const std::string& exeName) : exeName_(exeName) {
    // The first use of the display in this process loads Wine's display
    // driver, which can take longer than a cross-process message is given:
    // done here once, before any launcher runs against a deadline.
    static const bool displayReady = [] {
        const HDC screen = ::GetDC(nullptr);
        ::ReleaseDC(nullptr, screen);
        return true;
    }();
    (void)displayReady;
    testing_support::CopyFileOrFail(e2e::KestrumExe(), Exe());
}

Sandbox::~Sandbox() { Stop(); }

// The sandbox keeps ownership, so the returned pointer is valid until the next Start or Stop. On
// failure it returns null and fills why, but keeps the launcher so its state can still be
// examined.
e2e::Launcher* Sandbox::Start(std::string& why) {
    // The new launcher is constructed before the assignment destroys the previous one. Call Stop
    // first where the two must not overlap.
    launcher_ = std::make_unique<e2e::Launcher>(Exe(), std::string(),
                                                std::map<std::string, std::string>{{"KESTRUM_RECORDER_LOG", LogPath()}});
    main_ = launcher_->WaitForWindow("Kestrum");
    if (main_) return launcher_.get();
    why = launcher_->Running() ? "the main window did not come up" :
                                 "the launcher ended at start with code " + std::to_string(launcher_->ExitCode());
    why += "\n" + Evidence("start");
    return nullptr;
}

void Sandbox::Stop() { launcher_.reset(); }

// The tag names the screenshot, so a second call with the same tag writes to the same path. It
// also works before Start, when there are no windows to describe.
std::string Sandbox::Evidence(const std::string& tag) const {
    char base[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, base);
    const std::string shot = std::string(base) + "kestrum-proof-" + tag + ".bmp";
    e2e::SaveScreenshot(shot);
    return "on screen:\n" + (launcher_ ? e2e::DescribeWindows(launcher_->ProcessId()) : std::string("(not started)\n")) +
           "screenshot: " + shot + "\n";
}

// The close request is posted, so a hung launcher cannot block the caller; the deadline bounds the
// wait.
bool CloseAndWait(const e2e::Launcher& launcher, HWND main, e2e::Duration deadline) {
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    return launcher.WaitForExit(deadline);
}

// Gives an empty string when the export is absent, as on Windows itself, or when the path has no
// Unix name.
std::string UnixPathOf(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = Lookup<UnixName>("kernel32", "wine_get_unix_file_name");
    if (!unixName) return {};
    std::wstring wide(windowsPath.size() + 1, L'\0');
    // A length of -1 converts the terminating NUL as well, which is why the buffer has one extra
    // character: "C:\a" needs 5. The NUL stays inside the string, which does no harm to c_str().
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), static_cast<int>(wide.size())));
    char* name = unixName(wide.c_str());
    if (!name) return {};
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

namespace {

// Wine starts a Unix program for a command line that names one, but hands
// back no process to wait for: the caller waits for its effect instead.
bool StartUnixCommand(const std::string& commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessA takes a writable command line, hence the local copy. A true result says only
    // that the start was accepted, not that the command succeeded.
    std::string line = commandLine;
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &info))
        return false;
    if (info.hThread) ::CloseHandle(info.hThread);
    if (info.hProcess) ::CloseHandle(info.hProcess);
    return true;
}

// Directories need a different probe, as a plain open for writing does not work on them. A path
// that does not exist goes to FileWritable and counts as not writable.
bool Writable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderWritable(path)
                                                                                             : FileWritable(path);
}

}  // namespace

// Opens without creating or truncating, so the contents stay untouched. Sharing everything avoids
// a conflict with handles others hold, but one that denies write sharing still makes the answer
// false.
bool FileWritable(const std::string& path) {
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

// Tests by really creating a file, which vanishes when its handle closes. The folder name must not
// be empty, as back() is called on it.
bool FolderWritable(const std::string& folder) {
    std::string probe = folder;
    if (probe.back() != '\\') probe += '\\';
    probe += "write-probe-" + std::to_string(::GetTickCount()) + ".tmp";
    const HANDLE file = ::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

// Sets the Unix immutable flag and waits up to five seconds for writes to be refused. engaged_
// becomes true only on that observed effect, so a test should check it before relying on the lock.
// The path must be writable beforehand: one that is not would satisfy the wait at once.
Immutable::Immutable(const std::string& windowsPath) : path_(windowsPath), unixPath_(UnixPathOf(windowsPath)) {
    if (unixPath_.empty() || ::GetFileAttributesA("Z:\\usr\\bin\\chattr") == INVALID_FILE_ATTRIBUTES) return;
    if (!StartUnixCommand("/usr/bin/chattr +i \"" + unixPath_ + "\"")) return;
    engaged_ = e2e::WaitUntil([&] { return !Writable(path_); }, 5s);
}

Immutable::~Immutable() {
    if (unixPath_.empty()) return;
    // Sent even when engaged_ is false, since the flag may have been set after the wait ran out.
    // Left on, it would keep the file from being changed or deleted. The wait is made only where
    // the lock was seen to work.
    StartUnixCommand("/usr/bin/chattr -i \"" + unixPath_ + "\"");
    if (engaged_) e2e::WaitUntil([&] { return Writable(path_); }, 5s);
}

namespace {

using QueryInformationProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

// The process's GDI handle table, which its PEB points to (Wine fills it
// as Windows does): 0x10000 entries of 24 bytes, the object type at byte 14,
// zero for a free entry.
long GdiObjectsOf(HANDLE process) {
    const auto query = Lookup<QueryInformationProcess>("ntdll", "NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic{};
    if (!query || query(process, 0 /* ProcessBasicInformation */, &basic, sizeof basic, nullptr) != 0) return -1;
    DWORD table = 0;
    SIZE_T read = 0;
    // Offset 0x94 and a four-byte pointer fit the PEB of a 32-bit process. A failed read or a null
    // pointer gives -1, which keeps "unknown" apart from a count of zero.
    if (!::ReadProcessMemory(process, static_cast<const char*>(static_cast<void*>(basic.PebBaseAddress)) + 0x94,
                             &table, sizeof table, &read) ||
        !table)
        return -1;
    constexpr std::size_t kEntries = 0x10000, kEntrySize = 24;
    // The table is copied whole, 65536 * 24 = 1572864 bytes, and a partial read is rejected
    // because it would count too few objects.
    std::string entries(kEntries * kEntrySize, '\0');
    if (!::ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<UINT_PTR>(table)), entries.data(),
                             entries.size(), &read) ||
        read != entries.size())
        return -1;
    long inUse = 0;
    for (std::size_t i = 0; i < kEntries; ++i) inUse += entries[i * kEntrySize + 14] != 0;
    return inUse;
}

// Mirrors one element of the array the system call fills in, so field order and sizes must stay
// exactly as they are.
struct SystemHandle {
    ULONG ownerPid;
    UCHAR objectType;
    UCHAR flags;
    USHORT value;
    PVOID object;
    ULONG access;
};

long KernelHandlesOf(DWORD pid) {
    const auto query = Lookup<QuerySystemInformation>("ntdll", "NtQuerySystemInformation");
    if (!query) return -1;
    std::string buffer(1 << 16, '\0');
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        // The list covers the handles of all processes, so its size is not known beforehand; the
        // buffer doubles until it fits. Once it has reached 64 MB a further mismatch falls through
        // to -1.
        if (status == static_cast<LONG>(0xC0000004) /* STATUS_INFO_LENGTH_MISMATCH */ && buffer.size() < (64u << 20)) {
            buffer.assign(buffer.size() * 2, '\0');
            continue;
        }
        if (status != 0) return -1;
        const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
        // The count is a ULONG, but the array after it is aligned to pointer size, so the offset
        // is sizeof(ULONG_PTR) and not sizeof(ULONG).
        const auto* handles = reinterpret_cast<const SystemHandle*>(buffer.data() + sizeof(ULONG_PTR));
        long own = 0;
        for (ULONG i = 0; i < count; ++i) own += handles[i].ownerPid == pid;
        return own;
    }
}

}  // namespace

// Takes the GDI and handle figures in two ways, from the system tables and from the documented
// calls. A table figure of -1 means it could not be read; rule that out before comparing two
// counts, as two failed readings look like no growth.
ResourceCounts CountResources(const e2e::Launcher& launcher) {
    ResourceCounts counts;
    counts.gdiObjects = GdiObjectsOf(launcher.Process());
    counts.kernelHandles = KernelHandlesOf(launcher.ProcessId());
    long windows = 0;
    for (HWND top : launcher.AllWindows()) windows += 1 + static_cast<long>(e2e::Children(top).size());
    counts.windows = windows;
    counts.guiGdi = ::GetGuiResources(launcher.Process(), GR_GDIOBJECTS);
    counts.guiUser = ::GetGuiResources(launcher.Process(), GR_USEROBJECTS);
    ::GetProcessHandleCount(launcher.Process(), &counts.handleCount);
    return counts;
}

std::string Describe(const ResourceCounts& c) {
    return "GDI table entries " + std::to_string(c.gdiObjects) + ", kernel handles " + std::to_string(c.kernelHandles) +
           ", windows " + std::to_string(c.windows) + ", GetGuiResources GDI " + std::to_string(c.guiGdi) + " USER " +
           std::to_string(c.guiUser) + ", GetProcessHandleCount " + std::to_string(c.handleCount);
}

// Lists direct children only, as of the moment of the snapshot. Windows keeps the parent ID after
// the parent has ended, so its children are still found then, but a reused ID could match as well.
std::vector<DWORD> ChildProcesses(DWORD parentPid) {
    std::vector<DWORD> children;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parentPid) children.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
    return children;
}

}  // namespace proof
