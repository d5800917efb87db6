#include "Journal.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace profile {

namespace {

constexpr std::string_view kMagic = "Kestrum journal 1\r\n";

std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t sum = 14695981039346656037ull;  // FNV-1a
    for (const char c : bytes) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return sum;
}

void PutNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size());
    out += text;
}

// Reads the journal's fields in order; any read past its end fails them all.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint64_t> Number() {
        if (bytes_.size() - at_ < 8) return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
        at_ += 8;
        return value;
    }
    std::optional<std::string> Text() {
        const std::optional<std::uint64_t> size = Number();
        if (!size || *size > bytes_.size() - at_) return std::nullopt;
        std::string text(bytes_.substr(at_, static_cast<std::size_t>(*size)));
        at_ += static_cast<std::size_t>(*size);
        return text;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string EncodeJournal(const Journal& journal) {
    std::string out(kMagic);
    PutText(out, journal.file.path);
    PutNumber(out, journal.file.volumeSerial);
    PutNumber(out, journal.file.index);
    PutText(out, journal.oldBytes);
    PutText(out, journal.newBytes);
    PutNumber(out, Checksum(out));
    return out;
}

std::optional<Journal> DecodeJournal(const std::string& bytes) {
    if (bytes.size() < kMagic.size() + 8 || !bytes.starts_with(kMagic)) return std::nullopt;
    const std::string_view body(bytes.data(), bytes.size() - 8);
    Reader sum(std::string_view(bytes).substr(body.size()));
    if (sum.Number() != Checksum(body)) return std::nullopt;
    Reader read(body.substr(kMagic.size()));
    Journal journal;
    std::optional<std::string> path = read.Text();
    const std::optional<std::uint64_t> serial = read.Number(), index = read.Number();
    std::optional<std::string> oldBytes = read.Text();
    std::optional<std::string> newBytes = read.Text();
    if (!path || !serial || !index || !oldBytes || !newBytes || !read.AtEnd()) return std::nullopt;
    journal.file = {std::move(*path), static_cast<DWORD>(*serial), *index};
    journal.oldBytes = std::move(*oldBytes);
    journal.newBytes = std::move(*newBytes);
    return journal;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.volumeSerial == b.volumeSerial && a.index == b.index &&
           ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.path.c_str(), static_cast<int>(a.path.size()),
                            b.path.c_str(), static_cast<int>(b.path.size())) == CSTR_EQUAL;
}

FileState StateOf(const std::string& fileBytes, const Journal& journal) {
    const std::string& before = journal.oldBytes;
    const std::string& after = journal.newBytes;
    if (fileBytes == after) return FileState::New;
    const std::size_t size = fileBytes.size();
    if (size < std::min(before.size(), after.size()) || size > std::max(before.size(), after.size()))
        return FileState::Other;
    for (std::size_t i = 0; i < size; ++i) {
        const bool old = i < before.size() && fileBytes[i] == before[i];
        const bool now = i < after.size() && fileBytes[i] == after[i];
        if (!old && !now) return FileState::Other;
    }
    return FileState::Torn;
}

}  // namespace profile
