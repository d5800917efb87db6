/*
 * Turns an in-place write into a self-contained record on disk, and rebuilds the file's old or new
 * bytes from that record and whatever the file holds now. JournalOf takes the pieces that
 * RangeToWrite marks, with lengths and sums of both whole files; EncodeJournal lays them out
 * behind a magic and closes with a checksum. DecodeJournal checks that checksum before it reads a
 * field, then steps through the fields in the order they were written. OldFileFrom and NewFileFrom
 * splice a piece into the present file and return the result if the whole file's sum agrees.
 */
#include "Journal.h"

#include <algorithm>
#include <string_view>

#include "ByteRange.h"
#include "Checksum.h"

namespace profile {

namespace {

// The magic picks the field layout on reading and is itself under the checksum, so a changed
// layout needs a magic of its own.
constexpr std::string_view kMagic = "Kestrum journal 2\r\n";
// Release 0.4's: the path, the serial, the index, both files whole.
constexpr std::string_view kMagicOfRelease04 = "Kestrum journal 1\r\n";

// Lowest byte first, eight bytes whatever the value: 4096 goes out as 00 10 and six zero bytes.
// Reader::Number puts them together in the same order.
void PutNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void PutText(std::string& out, std::string_view text) {
    PutNumber(out, text.size());
    out += text;
}

// Reads the journal's fields in order; any read past its end fails them all.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint64_t> Number() {
        // at_ never passes the end, so this subtraction cannot wrap.
        if (bytes_.size() - at_ < 8) return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
        at_ += 8;
        return value;
    }
    std::optional<std::string_view> Text() {
        const std::optional<std::uint64_t> size = Number();
        // The length is compared as 64 bits with what is left before it is narrowed to size_t; a
        // huge one fails here instead of being cut to a small one.
        if (!size || *size > bytes_.size() - at_) return std::nullopt;
        const std::string_view text = bytes_.substr(at_, static_cast<std::size_t>(*size));
        at_ += static_cast<std::size_t>(*size);
        return text;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The journal's body once its checksum holds, after the magic.
std::optional<std::string_view> BodyOf(std::string_view bytes, std::string_view magic) {
    if (bytes.size() < magic.size() + 8 || !bytes.starts_with(magic)) return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    // The last eight bytes hold the sum of all before them, magic included; a journal cut short in
    // writing fails here.
    if (Reader(bytes.substr(body.size())).Number() != Fnv1a(body)) return std::nullopt;
    return body.substr(magic.size());
}

std::optional<Journal> DecodeRelease04(std::string_view body) {
    Reader read(body);
    // The path is read to step over it; the file is known by serial and index. Both whole files
    // are there, so JournalOf can work out pieces and sums anew.
    const std::optional<std::string_view> path = read.Text();
    const std::optional<std::uint64_t> serial = read.Number(), index = read.Number();
    const std::optional<std::string_view> oldBytes = read.Text(), newBytes = read.Text();
    if (!path || !serial || !index || !oldBytes || !newBytes || !read.AtEnd()) return std::nullopt;
    return JournalOf({static_cast<DWORD>(*serial), *index}, *oldBytes, *newBytes);
}

// The sum of the file rebuilt from the file now: its first `at` bytes, the
// piece, and at one length the tail after the piece; nothing when the
// file cannot give those parts.
std::optional<std::uint64_t> RebuiltSum(std::string_view file, const Journal& j, std::string_view piece,
                                        std::uint64_t size) {
    if (j.at > file.size() || j.at + piece.size() > size) return std::nullopt;
    const std::uint64_t tail = size - j.at - piece.size();
    // A tail comes from the file only at one length, where it never moved
    // (bytes the disk left past it do not move it).
    if (tail > 0 && (j.oldSize != j.newSize || file.size() < size)) return std::nullopt;
    // Each sum is the seed of the next, which gives the sum of the joined bytes without building
    // them. With size 10000, at 4096 and a piece of 4096 bytes, the tail is the 1808 bytes from
    // 8192 on.
    std::uint64_t sum = Fnv1a(file.substr(0, static_cast<std::size_t>(j.at)));
    sum = Fnv1a(piece, sum);
    if (tail == 0) return sum;
    return Fnv1a(file.substr(static_cast<std::size_t>(size - tail), static_cast<std::size_t>(tail)), sum);
}

// The file rebuilt so, when its sum holds.
std::optional<std::string> Rebuilt(const std::string& file, const Journal& j, std::string_view piece,
                                   std::uint64_t size, std::uint64_t sum) {
    // No sum at all also counts as unequal, so the lengths used below are already checked against
    // the file.
    if (RebuiltSum(file, j, piece, size) != sum) return std::nullopt;
    const std::uint64_t tail = size - j.at - piece.size();
    std::string whole;
    whole.reserve(static_cast<std::size_t>(size));
    whole.append(file, 0, static_cast<std::size_t>(j.at)).append(piece);
    if (tail > 0) whole.append(file, static_cast<std::size_t>(size - tail), static_cast<std::size_t>(tail));
    return whole;
}

}  // namespace

// The pieces are views into `before` and `after`, which must outlive the journal. Two files of
// 10000 bytes that differ at byte 5000 alone give at 4096 and pieces of 4096 bytes.
Journal JournalOf(const FileIdentity& file, std::string_view before, std::string_view after) {
    const ByteRange range = RangeToWrite(before, after);
    return {file,
            before.size(),
            after.size(),
            Fnv1a(before),
            Fnv1a(after),
            range.at,
            before.substr(range.at, range.oldEnd - range.at),
            after.substr(range.at, range.newEnd - range.at),
            nullptr};
}

std::string EncodeJournal(const Journal& journal) {
    std::string out(kMagic);
    // Ten numbers: the seven below, the two piece lengths and the closing sum.
    out.reserve(kMagic.size() + 10 * 8 + journal.oldPiece.size() + journal.newPiece.size());
    for (const std::uint64_t n : {std::uint64_t{journal.file.volumeSerial}, journal.file.index, journal.oldSize,
                                  journal.newSize, journal.oldSum, journal.newSum, journal.at})
        PutNumber(out, n);
    PutText(out, journal.oldPiece);
    PutText(out, journal.newPiece);
    PutNumber(out, Fnv1a(out));
    return out;
}

std::optional<Journal> DecodeJournal(std::string bytes) {
    // The bytes move to their final place before any view is taken of them; the journal shares
    // ownership at the end, so its pieces stay valid when it is copied.
    auto held = std::make_shared<const std::string>(std::move(bytes));
    std::optional<Journal> journal;
    if (const std::optional<std::string_view> old = BodyOf(*held, kMagicOfRelease04)) {
        journal = DecodeRelease04(*old);
    } else if (const std::optional<std::string_view> body = BodyOf(*held, kMagic)) {
        Reader read(*body);
        std::optional<std::uint64_t> numbers[7];
        for (auto& n : numbers) n = read.Number();
        const std::optional<std::string_view> oldPiece = read.Text(), newPiece = read.Text();
        if (!std::all_of(std::begin(numbers), std::end(numbers), [](const auto& n) { return n.has_value(); }) ||
            !oldPiece || !newPiece || !read.AtEnd())
            return std::nullopt;
        journal = Journal{{static_cast<DWORD>(*numbers[0]), *numbers[1]}, *numbers[2], *numbers[3], *numbers[4],
                          *numbers[5], *numbers[6], *oldPiece, *newPiece, nullptr};
        // Pieces that do not fit the lengths they are said to come from: no journal of ours.
        if (journal->at + journal->oldPiece.size() > journal->oldSize ||
            journal->at + journal->newPiece.size() > journal->newSize)
            return std::nullopt;
    }
    if (journal) journal->bytes = std::move(held);
    return journal;
}

std::optional<std::string> OldFileFrom(const std::string& fileBytes, const Journal& journal) {
    return Rebuilt(fileBytes, journal, journal.oldPiece, journal.oldSize, journal.oldSum);
}

std::optional<std::string> NewFileFrom(const std::string& fileBytes, const Journal& journal) {
    return Rebuilt(fileBytes, journal, journal.newPiece, journal.newSize, journal.newSum);
}

// Tells a mix of old and new bytes from another program's content. Each byte is judged by itself
// where both pieces reach; a zero passes too, since a file can read as zeros where its data never
// got to the disk. For lengths 5000 and 9000 with at 4096, a size from 5000 to 9000 passes and
// bytes 4096 to 4999 are compared.
bool IsCutWrite(const std::string& fileBytes, const Journal& j) {
    const std::uint64_t size = fileBytes.size();
    if (size < std::min(j.oldSize, j.newSize) || size > std::max(j.oldSize, j.newSize)) return false;
    const std::size_t end = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, j.at + std::min(j.oldPiece.size(), j.newPiece.size())));
    for (std::size_t i = static_cast<std::size_t>(j.at); i < end; ++i) {
        const char c = fileBytes[i];
        if (c != j.oldPiece[i - j.at] && c != j.newPiece[i - j.at] && c != '\0') return false;
    }
    return true;
}

}  // namespace profile
