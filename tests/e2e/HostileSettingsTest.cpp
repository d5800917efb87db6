// The real launcher started on settings files that no user would write by
// hand: random bytes, huge lines, thousands of sections, duplicate sections
// and keys, byte-order marks, NUL bytes, odd line ends, odd names and quotes.
// Each file must load into the controls as the profile functions read it,
// let the launcher exit normally, and come back with the 24 slot keys
// rewritten and everything else the profile functions saw still there.
//
// The corpus is seeded: KESTRUM_HOSTILE_SEED, KESTRUM_HOSTILE_COUNT and
// KESTRUM_HOSTILE_FIRST (the first index) replay any part of it.
#include <gtest/gtest.h>

#include <random>

#include "../../src/profile/ProfileText.h"
#include "Harness.h"

using namespace e2e;

namespace {

constexpr unsigned long kDefaultSeed = 20240611;
constexpr unsigned long kDefaultCount = 40;

class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // The engine's raw numbers only: the standard distributions differ
    // between libraries, and a seed must give the same file everywhere.
    std::uint32_t Below(std::uint32_t n) { return n ? engine_() % n : 0; }
    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1))); }
    bool Chance(int percent) { return Below(100) < static_cast<std::uint32_t>(percent); }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }
    char Byte() { return static_cast<char>(engine_() & 0xFF); }

private:
    std::mt19937 engine_;
};

using Lines = std::vector<std::string>;

const char* const kToolsHeaders[] = {"[tools]", "[TOOLS]", "[Tools]", "[ tools ]", "  [tools]", "[tools] ; slots",
                                     "[tools]]", "[tOoLs]"};
const char* const kFlagValues[] = {"0",  "00",    "-0",  "$0", "x0",  "0x0",  "1",  "-1",   "08", "",
                                   "false", "0x", "$", "1a", "0.0", "4294967296", "0x100000000", "+0", "-$0", "0X0",
                                   "$00000000000", "\"0\"", "'0'", " 0 ", "0 ;c", "2147483648", "-2147483649", "X00"};
const char* const kPathValues[] = {"C:\\Bots\\bot.exe", "\"C:\\Program Files\\Chat\\chat.exe\"", "'C:\\quoted.exe'",
                                   "\"unbalanced.exe", "ends-in-quote.exe\"", "", "   ", "C:\\Боты\\викторина.exe",
                                   "relative\\bot.exe", "C:\\a b\\c d.exe --flag", "\"\"", "\"\"\"\"", "=", "a=b=c",
                                   "C:\\", "\\\\server\\share\\bot.exe", "*.exe", "NUL", "CON", "; not a comment"};
const char* const kNameParts[] = {"misc", "Другое", "user", "a b", " padded ", "x=y", "[x", "y]", ";semi", "#hash",
                                  "tools2", "tool", "TOOLS ", "\"q\"", "1", "", "\t", "Edit1", "check1", "\xFF"};

std::string Slot(int n) { return std::to_string(n); }

std::string OddCase(Dice& dice, std::string word) {
    for (char& c : word) {
        if (dice.Chance(30) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return word;
}

std::string Padded(Dice& dice, const std::string& text) {
    const char* const pads[] = {"", "", "", " ", "  ", "\t"};
    return dice.Pick(pads) + text + dice.Pick(pads);
}

std::string RandomPrintable(Dice& dice, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(dice.Between(0x20, 0xFF));
    return text;
}

// A [tools] section with some of the 24 keys, in any case, padded, repeated,
// and a few keys that only look like them.
Lines ToolsSection(Dice& dice) {
    Lines lines{dice.Pick(kToolsHeaders)};
    const int keys = dice.Between(0, 40);
    for (int i = 0; i < keys; ++i) {
        const int n = dice.Between(1, facts::kSlotCount);
        const bool path = dice.Chance(50);
        std::string key = path ? "Edit" + Slot(n) : "check" + Slot(n);
        if (dice.Chance(30)) key = OddCase(dice, key);
        if (dice.Chance(10)) key = dice.Chance(50) ? (path ? "Edit " : "check ") + Slot(n) : (path ? "Edit0" : "check0") + Slot(n);
        std::string value = path ? dice.Pick(kPathValues) : dice.Pick(kFlagValues);
        if (path && dice.Chance(5)) value = std::string(static_cast<std::size_t>(dice.Between(2040, 3000)), 'p');
        lines.push_back(Padded(dice, key) + (dice.Chance(95) ? "=" : "") + Padded(dice, value));
        if (dice.Chance(10)) lines.push_back(";" + RandomPrintable(dice, dice.Between(0, 20)));
        if (dice.Chance(5)) lines.push_back("");
    }
    return lines;
}

// A section the launcher does not own, with keys, comments and junk lines.
Lines OtherSection(Dice& dice) {
    std::string name = dice.Pick(kNameParts);
    if (dice.Chance(50)) name += dice.Pick(kNameParts);
    if (dice.Chance(20)) name = RandomPrintable(dice, dice.Between(1, 12));
    Lines lines{"[" + name + "]"};
    const int entries = dice.Between(0, 6);
    for (int i = 0; i < entries; ++i) {
        switch (dice.Below(5)) {
        case 0: lines.push_back(";" + RandomPrintable(dice, dice.Between(0, 30))); break;
        case 1: lines.push_back(RandomPrintable(dice, dice.Between(1, 30))); break;  // a line without '=' perhaps
        default:
            lines.push_back(Padded(dice, OddCase(dice, dice.Pick(kNameParts)) + Slot(i)) + "=" +
                            Padded(dice, dice.Chance(50) ? dice.Pick(kPathValues) : RandomPrintable(dice, dice.Between(0, 40))));
        }
    }
    return lines;
}

Lines ManySections(Dice& dice) {
    Lines lines;
    const int count = dice.Between(1000, 4000), tools = dice.Between(0, count);
    for (int i = 0; i < count; ++i) {
        if (i == tools) {
            const Lines t = ToolsSection(dice);
            lines.insert(lines.end(), t.begin(), t.end());
        }
        lines.push_back("[s" + std::to_string(i) + "]");
        for (int k = dice.Between(0, 2); k > 0; --k) lines.push_back("k" + Slot(k) + "=v" + std::to_string(i));
    }
    return lines;
}

Lines HugeLine(Dice& dice) {
    const std::size_t size = static_cast<std::size_t>(dice.Between(2, 4)) << 20;
    Lines lines = ToolsSection(dice);
    switch (dice.Below(3)) {
    case 0: lines.insert(lines.begin() + 1, "Edit" + Slot(dice.Between(1, facts::kSlotCount)) + "=" + std::string(size, 'x')); break;
    case 1: lines.push_back("[big]"), lines.push_back("key=" + std::string(size, 'y')), lines.push_back("after=1"); break;
    default: lines.push_back(std::string(size, 'z')), lines.push_back("[after]"), lines.push_back("k=v");
    }
    return lines;
}

Lines DuplicateTools(Dice& dice) {
    Lines lines;
    for (int copies = dice.Between(2, 4); copies > 0; --copies) {
        const Lines t = ToolsSection(dice);
        lines.insert(lines.end(), t.begin(), t.end());
        if (dice.Chance(50)) {
            const Lines o = OtherSection(dice);
            lines.insert(lines.end(), o.begin(), o.end());
        }
    }
    return lines;
}

Lines Ordinary(Dice& dice) {
    Lines lines;
    if (dice.Chance(30)) lines.push_back("orphan=before any section");
    for (int sections = dice.Between(1, 6); sections > 0; --sections) {
        const Lines s = dice.Chance(30) ? ToolsSection(dice) : OtherSection(dice);
        lines.insert(lines.end(), s.begin(), s.end());
    }
    return lines;
}

std::string Join(Dice& dice, const Lines& lines) {
    const char* const ends[] = {"\r\n", "\n", "\r"};
    const int style = dice.Between(0, 3);  // 3: each line its own end
    std::string text;
    for (const std::string& line : lines) text += line + (style == 3 ? dice.Pick(ends) : ends[style]);
    if (dice.Chance(20) && !text.empty()) text.pop_back();  // no end after the last line
    return text;
}

std::string Convert(const std::string& cp1251, UINT codePage, bool wide) {
    std::wstring text(cp1251.size() + 1, L'\0');
    text.resize(::MultiByteToWideChar(1251, 0, cp1251.data(), static_cast<int>(cp1251.size()), text.data(),
                                      static_cast<int>(text.size())));
    if (wide) return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    std::string bytes(text.size() * 4 + 1, '\0');
    bytes.resize(::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, nullptr));
    return bytes;
}

void InjectNuls(Dice& dice, std::string& bytes) {
    for (int n = dice.Between(1, 8); n > 0 && !bytes.empty(); --n) bytes.insert(dice.Below(static_cast<std::uint32_t>(bytes.size())), 1, '\0');
}

struct HostileFile {
    std::string kind;
    std::string bytes;
};

HostileFile Generate(std::uint32_t seed, unsigned long index) {
    Dice dice(seed * 2654435761u + static_cast<std::uint32_t>(index));
    static const char* const kinds[] = {"random bytes", "huge line",  "many sections", "duplicate tools", "utf-8 bom",
                                        "utf-16 bom",   "nul bytes",  "line ends",     "odd keys",        "mixture"};
    const unsigned long kind = index % std::size(kinds);
    HostileFile file{kinds[kind], {}};
    switch (kind) {
    case 0:
        for (int n = dice.Between(0, 8192); n > 0; --n) file.bytes += dice.Byte();
        break;
    case 1: file.bytes = Join(dice, HugeLine(dice)); break;
    case 2: file.bytes = Join(dice, ManySections(dice)); break;
    case 3: file.bytes = Join(dice, DuplicateTools(dice)); break;
    case 4: file.bytes = "\xEF\xBB\xBF" + Convert(Join(dice, Ordinary(dice)), CP_UTF8, false); break;
    case 5: file.bytes = "\xFF\xFE" + Convert(Join(dice, Ordinary(dice)), 0, true); break;
    case 6:
        file.bytes = Join(dice, Ordinary(dice));
        InjectNuls(dice, file.bytes);
        break;
    case 7: file.bytes = Join(dice, DuplicateTools(dice)); break;
    case 8: file.bytes = Join(dice, ToolsSection(dice)); break;
    default: {
        Lines lines;
        for (int parts = dice.Between(2, 4); parts > 0; --parts) {
            const Lines part = dice.Chance(50) ? Ordinary(dice) : dice.Chance(50) ? DuplicateTools(dice) : ToolsSection(dice);
            lines.insert(lines.end(), part.begin(), part.end());
        }
        file.bytes = Join(dice, lines);
        if (dice.Chance(30)) InjectNuls(dice, file.bytes);
        if (dice.Chance(20)) {
            for (int n = dice.Between(1, 64); n > 0; --n) file.bytes.insert(dice.Below(static_cast<std::uint32_t>(file.bytes.size() + 1)), 1, dice.Byte());
        }
        if (dice.Chance(15)) file.bytes = "\xEF\xBB\xBF" + file.bytes;
    }
    }
    return file;
}

// ---- what the file should hold afterwards ----

bool IsSlotKey(const std::string& name) {
    for (int n = 1; n <= facts::kSlotCount; ++n) {
        if (::lstrcmpiA(name.c_str(), ("Edit" + Slot(n)).c_str()) == 0 ||
            ::lstrcmpiA(name.c_str(), ("check" + Slot(n)).c_str()) == 0)
            return true;
    }
    return false;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An entry as a reader of the file takes it: the profile functions ignore
// blanks around a name and a value when they read a line, so a name cut
// short by a NUL byte ("key \0=v" shows as "key ") is the same key when it
// comes back as "key=v".
std::string Normalized(const std::string& entry) {
    const auto equals = entry.find('=');
    if (equals == std::string::npos) return Trimmed(entry);
    return Trimmed(entry.substr(0, equals)) + "=" + Trimmed(entry.substr(equals + 1));
}

std::string KeyOf(const std::string& entry) { return Trimmed(entry.substr(0, entry.find('='))); }

// A section's entries less the first one of each slot key: those are the
// ones the profile functions read and overwrite; a second "Edit1" in the
// same section is another line that the launcher never sees and must keep.
std::vector<std::string> WithoutSlotKeys(const std::vector<std::string>& entries) {
    std::vector<std::string> kept, seen;
    for (const std::string& entry : entries) {
        const std::string key = KeyOf(entry);
        if (IsSlotKey(key)) {
            const bool first = std::none_of(seen.begin(), seen.end(),
                                            [&](const std::string& s) { return ::lstrcmpiA(s.c_str(), key.c_str()) == 0; });
            if (first) {
                seen.push_back(key);
                continue;
            }
        }
        kept.push_back(Normalized(entry));
    }
    return kept;
}

std::string Shorten(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 120)) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            wsprintfA(hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return text.size() > 120 ? out + "...(" + std::to_string(text.size()) + " bytes)" : out;
}

// Whether `part` appears in `whole` in the same order, perhaps with more between.
template <typename T, typename Same>
std::size_t MatchedPrefix(const std::vector<T>& part, const std::vector<T>& whole, Same same) {
    std::size_t matched = 0;
    for (std::size_t i = 0; i < whole.size() && matched < part.size(); ++i) matched += same(part[matched], whole[i]);
    return matched;
}

// Everything the profile functions saw before, less the 24 slot keys, is
// there afterwards, in the same order. Lines may have come into sight: the
// profile functions write a section named "[]" without its header, so its
// keys, which no one could read before, join the section above it.
std::string CompareOtherContent(const std::vector<ProfileSection>& before,
                                const std::vector<ProfileSection>& after) {
    std::vector<std::vector<std::string>> was, is;
    for (const auto& s : before) was.push_back(WithoutSlotKeys(s.entries));
    for (const auto& s : after) is.push_back(WithoutSlotKeys(s.entries));
    std::size_t next = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        while (next < after.size() && Trimmed(after[next].name) != Trimmed(before[i].name)) ++next;
        if (next == after.size()) return "section [" + Shorten(before[i].name) + "] (number " + std::to_string(i) + ") is gone";
        const std::size_t kept = MatchedPrefix(was[i], is[next], [](const std::string& a, const std::string& b) { return a == b; });
        if (kept < was[i].size())
            return "section [" + Shorten(before[i].name) + "] lost \"" + Shorten(was[i][kept]) + "\"";
        ++next;
    }
    return {};
}

// The 24 values as they read back, "<missing>" for an absent key.
std::vector<std::string> SlotValues(const std::string& path) {
    std::vector<std::string> values;
    for (const char* kind : {"Edit", "check"}) {
        for (int n = 1; n <= facts::kSlotCount; ++n) values.push_back(WholeSettingsValue(path, kind + Slot(n), "<missing>"));
    }
    return values;
}

std::string SlotKeyName(std::size_t i) { return (i < facts::kSlotCount ? "Edit" : "check") + Slot(static_cast<int>(i % facts::kSlotCount) + 1); }

// What the file must be, byte for byte, if the launcher wrote exactly its
// keys and nothing else: where the save edits the file's bytes itself, the
// file's bytes with those values set (every other byte as it was); where it
// leaves a file to the profile functions, the same writes made by this
// process on a copy. A value the file gives back already is not written (a
// rewrite could only change it: a pair of quotes taken off, a character the
// code page lacks).
std::string ReferenceRewrite(const std::string& copy, const std::string& bytes, const ExpectedSlots& slots) {
    testing_support::WriteFileBytes(copy, bytes);
    std::vector<std::pair<std::string, std::string>> writes;
    for (int n = 1; n <= facts::kSlotCount; ++n) writes.emplace_back("Edit" + Slot(n), slots[n - 1].path);
    for (int n = 1; n <= facts::kSlotCount; ++n) writes.emplace_back("check" + Slot(n), slots[n - 1].enabled ? "1" : "0");
    // Nor is a path that arrived as long as a read gives (2047 characters,
    // maybe cut) when the user left it: the file keeps it whole.
    std::erase_if(writes, [&](const auto& w) {
        return WholeSettingsValue(copy, w.first, "\x01") == w.second || (w.first[0] == 'E' && w.second.size() >= 2047);
    });
    std::vector<profile::ProfileValue> values;
    for (const auto& [key, value] : writes) values.push_back({key.c_str(), value});
    if (const std::optional<std::string> edited = profile::WithValuesSet(bytes, "tools", values)) {
        if (!values.empty()) testing_support::WriteFileBytes(copy, *edited);
        ForgetProfileCache(copy);
        return testing_support::ReadFileBytes(copy);
    }
    for (const auto& [key, value] : writes) ::WritePrivateProfileStringA("tools", key.c_str(), value.c_str(), copy.c_str());
    ForgetProfileCache(copy);
    return testing_support::ReadFileBytes(copy);
}

// Values that came back other than written, because the profile syntax
// strips a pair of quotes or the blanks around a value.
int changedByTheSyntax = 0;

// Runs the launcher on one file; an empty result means it held.
std::string CheckOne(const HostileFile& file) {
    Session session;
    const std::string settings = session.SettingsPath();
    testing_support::WriteFileBytes(settings, file.bytes);
    ForgetProfileCache(settings);
    const auto before = ReadProfile(settings);
    const ExpectedSlots expected = ExpectedSlotsOf(settings);
    const std::string referencePath = session.Dir() / "reference.ini";
    const std::string reference = ReferenceRewrite(referencePath, file.bytes, expected);

    Launcher* launcher = nullptr;
    try {
        launcher = &session.Start();
    } catch (const std::exception& failure) {
        return failure.what();
    }

    std::string problems;
    const OptionsControls controls = FindOptionsControls(*launcher);
    if (controls.edits.size() != facts::kSlotCount || controls.checkBoxes.size() != facts::kSlotCount) {
        problems += "options window controls not found\n";
    } else {
        for (int n = 1; n <= facts::kSlotCount; ++n) {
            const std::string shown = TextOf(controls.edits[n - 1]);
            if (shown != expected[n - 1].path)
                problems += "Edit" + Slot(n) + " shows \"" + Shorten(shown) + "\", the file gives \"" + Shorten(expected[n - 1].path) + "\"\n";
            if (IsChecked(controls.checkBoxes[n - 1]) != expected[n - 1].enabled)
                problems += "CheckBox" + Slot(n) + (expected[n - 1].enabled ? " unticked" : " ticked") + " against the file\n";
        }
    }

    // A NUL byte (but in a UTF-16 file) ends what the profile functions read
    // of its line: a rewrite would lose the rest, so the file is left as it
    // is and the exit says so.
    const bool utf16 = file.bytes.starts_with("\xFF\xFE") || file.bytes.starts_with("\xFE\xFF");
    if (!utf16 && file.bytes.find('\0') != std::string::npos) {
        if (!ClickCloseButton(session.Main())) return problems + "the close button was not clicked\n";
        const HWND box = launcher->WaitForMessageBox();
        if (!box) return problems + "no box for a file with a NUL byte\n" + session.Evidence("hostile-nul");
        if (MessageBoxText(box) != "Unable to write to " + settings + ".")
            problems += "the box says \"" + MessageBoxText(box) + "\"\n";
        const std::vector<HWND> buttons = Children(box, "Button");
        if (buttons.size() != 1) return problems + "the box has " + std::to_string(buttons.size()) + " buttons\n";
        Click(buttons.front());
        if (!launcher->WaitForExit()) return problems + "no exit after the box\n";
        if (testing_support::ReadFileBytes(settings) != file.bytes) problems += "a file with a NUL byte was changed\n";
        return problems;
    }

    if (!session.CloseByMessage()) {
        const HWND box = launcher->WaitForMessageBox(0ms);
        return problems + "no exit after WM_CLOSE" + (box ? ", message box: " + MessageBoxText(box) : std::string()) + "\n" +
               session.Evidence("hostile-hang");
    }
    if (launcher->ExitCode() != 0) return problems + "exit code " + std::to_string(launcher->ExitCode()) + "\n";

    // Each key reads back as the same write made directly reads back: the
    // value itself, unless the profile syntax takes quotes or blanks off it.
    ForgetProfileCache(settings);
    const std::vector<std::string> values = SlotValues(settings), wanted = SlotValues(referencePath);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != wanted[i])
            problems += SlotKeyName(i) + " reads back as \"" + Shorten(values[i]) + "\", the direct write gives \"" +
                        Shorten(wanted[i]) + "\"\n";
        const std::string written = i < facts::kSlotCount ? expected[i].path : expected[i - facts::kSlotCount].enabled ? "1" : "0";
        if (values[i] != written) ++changedByTheSyntax;
    }
    if (const std::string lost = CompareOtherContent(before, ReadProfile(settings)); !lost.empty())
        problems += "other content changed: " + lost + "\n";
    const std::string written = testing_support::ReadFileBytes(settings);
    if (written != reference)
        problems += "the file differs from the same 24 writes made directly (" + std::to_string(written.size()) + " against " +
                    std::to_string(reference.size()) + " bytes)\n";
    return problems;
}

std::string KeepCopy(const HostileFile& file, std::uint32_t seed, unsigned long index) {
    const std::string path = EvidenceFolder() + "kestrum-hostile-" + std::to_string(seed) + "-" + std::to_string(index) + ".ini";
    testing_support::WriteFileBytes(path, file.bytes);
    return path;
}

}  // namespace

TEST(HostileSettings, EveryGeneratedFileLoadsExitsCleanlyAndKeepsWhatIsNotTheLaunchers) {
    const auto seed = static_cast<std::uint32_t>(EnvironmentNumber("KESTRUM_HOSTILE_SEED", kDefaultSeed));
    const unsigned long count = EnvironmentNumber("KESTRUM_HOSTILE_COUNT", kDefaultCount);
    const unsigned long first = EnvironmentNumber("KESTRUM_HOSTILE_FIRST", 0);
    std::cout << "hostile settings: seed " << seed << ", files " << first << " to " << first + count - 1 << std::endl;
    unsigned long failed = 0;
    const auto started = std::chrono::steady_clock::now();
    for (unsigned long index = first; index < first + count; ++index) {
        const HostileFile file = Generate(seed, index);
        const std::string problems = CheckOne(file);
        if (problems.empty()) continue;
        ++failed;
        ADD_FAILURE() << "file " << index << " (" << file.kind << ", " << file.bytes.size() << " bytes), kept as "
                      << KeepCopy(file, seed, index) << "\nreplay: KESTRUM_HOSTILE_SEED=" << seed
                      << " KESTRUM_HOSTILE_FIRST=" << index << " KESTRUM_HOSTILE_COUNT=1\n"
                      << problems;
        if (failed >= 10) break;  // enough to go on; the rest would repeat the story
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "hostile settings: " << count << " files, " << failed << " failed, " << seconds << " s; "
              << changedByTheSyntax << " slot values came back changed by the profile syntax (quotes, blanks)"
              << std::endl;
}

TEST(HostileSettings, FlagRuleOfTheOracleMatchesTheDocumentedCases) {
    // The test's own reading of the integer rule, checked against the known cases.
    for (const char* cleared : {"0", "00", "-0", "$0", "x0", "0x0", "+0", "0X0", "$00000000000", " 0"})
        EXPECT_FALSE(FlagIsSet(cleared)) << cleared;
    for (const char* set : {"1", "-1", "08", "", "false", "0x", "$", "1a", "0.0", "4294967296", "0x100000000", "0 ", "\t0", "-"})
        EXPECT_TRUE(FlagIsSet(set)) << set;
}
