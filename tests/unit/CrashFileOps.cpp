#include "CrashFileOps.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <utility>

#include "../../src/base/Handles.h"
#include "../../src/profile/ByteRange.h"

namespace save_test {

namespace {

profile::FileOps& System() { return profile::SystemFileOps(); }

// What the file holds on the real disk now, read by the system's own reader.
std::optional<std::string> RealBytes(const std::string& path) { return System().Read(path); }

DWORD RealAttributes(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The files (not folders) in a folder, as full paths.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA found;
    const base::FindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!find) return paths;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) paths.push_back(folder + "\\" + found.cFileName);
    } while (::FindNextFileA(find.get(), &found));
    return paths;
}

// Makes the profile functions read the file again from the disk.
void ForgetCachedProfile(const std::string& path) {
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("CrashFileOps::Restore: cannot " + what + " " + path + " (error " +
                             std::to_string(::GetLastError()) + ")");
}

// The bytes over the file's own content, so that it stays the same file.
void WriteOver(const std::string& path, const std::string& bytes, DWORD attributes) {
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        const base::FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) Fail("open", path);
        DWORD written = 0;
        if ((!bytes.empty() && (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                             nullptr) ||
                                written != bytes.size())) ||
            !::SetEndOfFile(file.get()))
            Fail("write", path);
    }
    if (!::SetFileAttributesA(path.c_str(), attributes)) Fail("set the attributes of", path);
}

}  // namespace

const char* NameOf(StepKind kind) {
    switch (kind) {
    case StepKind::Read: return "Read";
    case StepKind::CreateNew: return "CreateNew";
    case StepKind::WriteInPlace: return "WriteInPlace";
    case StepKind::Flush: return "Flush";
    case StepKind::Rename: return "Rename";
    case StepKind::Delete: return "Delete";
    case StepKind::FlushFolder: return "FlushFolder";
    }
    return "?";
}

std::vector<std::string> TornWrites(const std::string& durable, const std::string& written, std::size_t from,
                                    std::size_t to) {
    std::vector<std::string> tears;
    const auto add = [&tears](std::string torn) {
        if (std::find(tears.begin(), tears.end(), torn) == tears.end()) tears.push_back(std::move(torn));
    };
    add(durable);
    // The byte at i once the first `newPages` pages are in; `unwritten` past
    // the old end where no new page is.
    const std::size_t firstPage = from / kPageSize;
    // Whole pages: a page the write covers a byte of is written whole.
    const std::size_t coverEnd = to >= SIZE_MAX - kPageSize ? to : (to + kPageSize - 1) / kPageSize * kPageSize;
    const auto covered = [&](std::size_t i) { return i / kPageSize >= firstPage && i < coverEnd; };
    const auto byteAt = [&](std::size_t i, std::size_t newPages, char unwritten) {
        if (!covered(i)) return i < durable.size() ? durable[i] : written[i];
        if (i / kPageSize < newPages) return i < written.size() ? written[i] : durable[i];
        return i < durable.size() ? durable[i] : unwritten;
    };
    for (const std::size_t length : {durable.size(), written.size()}) {
        const std::size_t pages = (length + kPageSize - 1) / kPageSize;
        for (std::size_t newPages = firstPage; newPages <= pages; ++newPages) {
            for (const char unwritten : {'\0', kGarbage}) {
                std::string torn(length, '\0');
                for (std::size_t i = 0; i < length; ++i) torn[i] = byteAt(i, newPages, unwritten);
                if (length <= durable.size() && unwritten != '\0') continue;  // nothing past the old end
                add(torn);
                if (newPages == pages || unwritten != '\0') continue;
                // The next page: its first sector in, or nothing of it but zeros.
                std::string sector = torn, zeros = torn;
                const std::size_t page = newPages * kPageSize;
                for (std::size_t i = page; i < std::min(length, page + kPageSize) && covered(i); ++i) {
                    if (i < page + kSectorSize) sector[i] = byteAt(i, newPages + 1, '\0');
                    zeros[i] = '\0';
                }
                add(std::move(sector));
                add(std::move(zeros));
            }
        }
    }
    return tears;
}

namespace {

// The tears of a write in place: only what RangeToWrite covers is written.
std::vector<std::string> TornWritesOver(const std::string& durable, const std::string& expected,
                                        const std::string& wanted) {
    const profile::ByteRange range = profile::RangeToWrite(expected, wanted);
    const std::size_t to = expected.size() == wanted.size() ? range.newEnd : std::max(expected.size(), wanted.size());
    return TornWrites(durable, wanted, range.at, to);
}

}  // namespace

std::string Key(const std::string& path) {
    char full[MAX_PATH * 2];
    const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string key = length > 0 && length < sizeof full ? std::string(full, length) : path;
    for (char& c : key) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    while (key.size() > 3 && key.back() == '\\') key.pop_back();
    return key;
}

std::string FolderOfKey(const std::string& key) {
    const std::size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

CrashFileOps::CrashFileOps(std::vector<std::string> folders, int cutAt, int tearVariant)
    : cutAt_(cutAt), tearVariant_(tearVariant) {
    for (const std::string& folder : folders) {
        folders_.push_back(Key(folder));
        // What is there already is on the disk as it is.
        for (const std::string& path : FilesIn(folders_.back())) {
            const std::size_t node = NewNode(path, RealBytes(path).value_or(std::string()));
            live_[Key(path)] = durable_[Key(path)] = Name{path, node};
        }
    }
}

bool CrashFileOps::Begin(StepKind kind, const std::string& path, int variants) {
    if (cut_) return false;
    steps_.push_back({kind, path, variants});
    if (Steps() == cutAt_) cut_ = true;
    return true;
}

bool CrashFileOps::Watched(const std::string& path) {
    if (std::find(folders_.begin(), folders_.end(), FolderOfKey(Key(path))) != folders_.end()) return true;
    unwatched_.push_back(path);
    return false;
}

std::size_t CrashFileOps::NewNode(const std::string& path, std::string bytes) {
    nodes_.push_back({std::move(bytes), RealAttributes(path)});
    return nodes_.size() - 1;
}

std::size_t CrashFileOps::LiveNode(const std::string& path) {
    const auto known = live_.find(Key(path));
    if (known != live_.end()) return known->second.node;
    if (!IsFile(path)) return kNoNode;
    // Made by other means (the profile functions, say): none of its bytes
    // was ever flushed.
    const std::size_t node = NewNode(path, std::string());
    live_[Key(path)] = Name{path, node};
    return node;
}

std::optional<std::string> CrashFileOps::ReadUpTo(const std::string& path, unsigned long long largest) {
    if (!Begin(StepKind::Read, path)) return std::nullopt;
    if (cut_) throw PowerCut{Steps()};
    return System().ReadUpTo(path, largest);
}

bool CrashFileOps::CreateNew(const std::string& path, const std::string& bytes) {
    if (!Begin(StepKind::CreateNew, path)) return false;
    if (cut_) throw PowerCut{Steps()};
    if (Faulted()) return false;
    const bool made = System().CreateNew(path, bytes);
    if (made && Watched(path)) live_[Key(path)] = Name{path, NewNode(path, bytes)};
    return made;
}

profile::InPlace CrashFileOps::WriteInPlace(const std::string& path, const std::string& expected,
                                            const std::string& wanted) {
    if (cut_) return profile::InPlace::NotWritten;
    const std::size_t node = Watched(path) ? LiveNode(path) : kNoNode;
    const std::vector<std::string> tears =
        node != kNoNode ? TornWritesOver(nodes_[node].bytes, expected, wanted) : std::vector<std::string>{std::string()};
    Begin(StepKind::WriteInPlace, path, static_cast<int>(tears.size()));
    if (cut_) {
        if (node != kNoNode) nodes_[node].bytes = tears.at(static_cast<std::size_t>(tearVariant_));
        throw PowerCut{Steps()};
    }
    if (Faulted() && RealBytes(path) == expected) {
        // The first changed page went in, then the write failed.
        const std::size_t at = profile::RangeToWrite(expected, wanted).at / kPageSize * kPageSize;
        std::string torn = expected;
        for (std::size_t i = at; i < std::min({torn.size(), wanted.size(), at + kPageSize}); ++i) torn[i] = wanted[i];
        const std::string& left = fault_ == Fault::FailsTorn ? torn : expected;
        WriteOver(path, left, RealAttributes(path));
        if (node != kNoNode) nodes_[node].bytes = left;
        return fault_ == Fault::FailsTorn ? profile::InPlace::Torn : profile::InPlace::Undone;
    }
    const profile::InPlace result = System().WriteInPlace(path, expected, wanted);
    if (node != kNoNode && result == profile::InPlace::Written) nodes_[node].bytes = wanted;
    // A write that went wrong on the way left what the file holds now, at best.
    if (node != kNoNode && (result == profile::InPlace::Undone || result == profile::InPlace::Torn))
        nodes_[node].bytes = RealBytes(path).value_or(std::string());
    return result;
}

bool CrashFileOps::Flush(const std::string& path) {
    if (!Begin(StepKind::Flush, path)) return false;
    if (cut_) throw PowerCut{Steps()};
    if (Faulted()) return false;
    const bool flushed = System().Flush(path);
    if (flushed && Watched(path)) {
        if (const std::size_t node = LiveNode(path); node != kNoNode) {
            nodes_[node].bytes = RealBytes(path).value_or(std::string());
            nodes_[node].attributes = RealAttributes(path);
        }
    }
    return flushed;
}

bool CrashFileOps::Rename(const std::string& from, const std::string& to, profile::Existing existing) {
    if (!Begin(StepKind::Rename, from + " -> " + to)) return false;
    if (cut_) throw PowerCut{Steps()};
    if (Faulted()) return false;
    const bool fromWatched = Watched(from), toWatched = Watched(to);
    std::size_t node = fromWatched ? LiveNode(from) : kNoNode;
    const bool renamed = System().Rename(from, to, existing);
    if (!renamed) return false;
    if (fromWatched) live_.erase(Key(from));
    if (toWatched) {
        // A file that comes from outside the folders watched brings no durable bytes.
        if (node == kNoNode) node = NewNode(to, std::string());
        live_[Key(to)] = Name{to, node};
    }
    return true;
}

bool CrashFileOps::Delete(const std::string& path) {
    // The program deletes its working files from destructors too (OwnFile),
    // where a throw would end the test program: a cut there only fails the
    // call, and as every later call fails as well, nothing after the cut
    // reaches the disk either way.
    if (!Begin(StepKind::Delete, path) || cut_) return false;
    const bool deleted = System().Delete(path);
    if (deleted && Watched(path)) live_.erase(Key(path));
    return deleted;
}

bool CrashFileOps::FlushFolder(const std::string& folder) {
    if (!Begin(StepKind::FlushFolder, folder)) return false;
    if (cut_) throw PowerCut{Steps()};
    if (Faulted()) return false;
    const bool flushed = System().FlushFolder(folder);
    const std::string key = Key(folder);
    if (!flushed) return false;
    if (std::find(folders_.begin(), folders_.end(), key) == folders_.end()) {
        unwatched_.push_back(folder);
        return true;
    }
    std::erase_if(durable_, [&key](const auto& name) { return FolderOfKey(name.first) == key; });
    for (const auto& [nameKey, name] : live_) {
        if (FolderOfKey(nameKey) == key) durable_[nameKey] = name;
    }
    return true;
}

void CrashFileOps::Restore() {
    // Each file whose content is durable under some name is moved aside
    // first and back under that name, so that it keeps its identity; every
    // other file goes.
    std::map<std::size_t, std::string> carriers;  // node, where it waits
    std::set<std::string> waiting;
    for (const auto& [key, name] : live_) {
        const bool durable = std::any_of(durable_.begin(), durable_.end(),
                                         [&name](const auto& d) { return d.second.node == name.node; });
        if (!durable || carriers.count(name.node) || !IsFile(name.path)) continue;
        const std::string aside = FolderOfKey(key) + "\\~restore" + std::to_string(carriers.size());
        if (!::MoveFileExA(name.path.c_str(), aside.c_str(), 0)) Fail("move aside", name.path);
        carriers[name.node] = aside;
        waiting.insert(Key(aside));
    }
    std::vector<std::string> touched;
    for (const std::string& folder : folders_) {
        for (const std::string& path : FilesIn(folder)) {
            if (waiting.count(Key(path))) continue;
            ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!::DeleteFileA(path.c_str())) Fail("remove", path);
            touched.push_back(path);
        }
    }
    for (const auto& [key, name] : durable_) {
        const auto carrier = carriers.find(name.node);
        if (carrier != carriers.end()) {
            if (!::MoveFileExA(carrier->second.c_str(), name.path.c_str(), 0)) Fail("move back", name.path);
            carriers.erase(carrier);
        }
        // A second durable name of one content is a file of its own here.
        WriteOver(name.path, nodes_[name.node].bytes, nodes_[name.node].attributes);
        touched.push_back(name.path);
    }
    for (const std::string& path : touched) ForgetCachedProfile(path);
    live_ = durable_;
}

}  // namespace save_test
