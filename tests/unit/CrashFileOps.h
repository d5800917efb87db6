// File operations that a test can cut off at any step, as a power cut
// would, and then turn the folders into what the disk would hold after it.
//
// Each call goes to the system's operations and is also written into a
// model of what is durable in the folders watched (their files only; the
// folders inside them are left alone):
//   - a file's content is a node whose durable bytes are those of its last
//     CreateNew, Flush (the file's real bytes then: that is how the profile
//     functions' writes become durable) or completed WriteInPlace;
//   - the names follow CreateNew, Rename and Delete at once, but a folder's
//     durable names become those only at FlushFolder of that folder.
// That is the stricter Linux rule (a rename or a new file is not on the
// disk until its folder is synced); Windows' write-through rename is
// durable sooner, so a save safe here is safe there.
//
// With a cut at step k, call k is not made: a WriteInPlace leaves its file
// torn (one of TornWrites' results, chosen by the tear variant), any other
// call leaves nothing, and PowerCut is thrown (but for a Delete, which only
// fails: destructors make it). Every later call does nothing and fails
// without throwing (destructors still run while it unwinds).
// Restore() then makes the real folders what the model holds.
//
// With a fault at step k instead, call k fails as the system's may, and the
// run goes on: a Flush, FlushFolder, CreateNew or Rename does nothing and
// returns false; a WriteInPlace writes its first changed page and fails,
// and then either puts the old bytes back (Undone) or cannot (Torn, the
// file left with that page in, on the disk too).
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../../src/profile/FileOps.h"

namespace save_test {

// Thrown at the cut. No std::exception, so that no catch of the program's
// stops it.
struct PowerCut {
    int step;
};

enum class StepKind { Read, CreateNew, WriteInPlace, Flush, Rename, Delete, FlushFolder };
const char* NameOf(StepKind kind);

constexpr std::size_t kPageSize = 4096;

// What a write of `written` over `durable` may leave when the power goes,
// at the old length and at the new one: the first j pages new and the rest
// old, for every j; past the old end, the pages not yet written zeros or
// garbage (what a disk gives past a file's written length); and the page
// after the j new ones torn within (its first sector new) or all zeros (it
// never reached the disk). Without repeats; the old bytes first and the new
// ones among them.
constexpr std::size_t kSectorSize = 512;
constexpr char kGarbage = '\xA5';
// Only the pages the write covers, bytes [from, to), change; the others stay
// as they were on the disk.
std::vector<std::string> TornWrites(const std::string& durable, const std::string& written, std::size_t from = 0,
                                    std::size_t to = static_cast<std::size_t>(-1));

enum class Fault { None, Fails, FailsUndone, FailsTorn };

class CrashFileOps : public profile::FileOps {
public:
    // `folders` are watched; a cut at step 0 never comes.
    explicit CrashFileOps(std::vector<std::string> folders, int cutAt = 0, int tearVariant = 0);
    // Step `step` fails as `fault` says (see above); a cut may still come later.
    void FailStep(int step, Fault fault) {
        faultAt_ = step;
        fault_ = fault;
    }

    std::optional<std::string> ReadUpTo(const std::string& path, unsigned long long largest) override;
    bool CreateNew(const std::string& path, const std::string& bytes) override;
    profile::InPlace WriteInPlace(const std::string& path, const std::string& expected,
                                  const std::string& wanted) override;
    bool Flush(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to, profile::Existing existing) override;
    bool Delete(const std::string& path) override;
    bool FlushFolder(const std::string& folder) override;

    // Makes the watched folders hold exactly the durable names, each with
    // its durable bytes and attributes. A file that keeps its content keeps
    // its identity (its index), as it would on the disk: a journal that
    // names the file by its index must still find it.
    void Restore();

    // Steps taken, the cut one among them (numbered from 1).
    int Steps() const { return static_cast<int>(steps_.size()); }
    StepKind KindOf(int step) const { return steps_.at(step - 1).kind; }
    const std::string& PathOf(int step) const { return steps_.at(step - 1).path; }
    // The tear variants a cut at the step has: TornWrites' count for a
    // WriteInPlace, 1 for anything else.
    int TearVariants(int step) const { return steps_.at(step - 1).variants; }
    bool WasCut() const { return cut_; }
    // Calls about a path outside the watched folders: nothing of theirs is modelled.
    const std::vector<std::string>& Unwatched() const { return unwatched_; }

private:
    struct Node {
        std::string bytes;
        DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    };
    struct Name {
        std::string path;  // as the call spelled it
        std::size_t node;
    };
    using Names = std::map<std::string, Name>;  // by Key()

    // Counts the step; throws at the cut; false when the run was cut before.
    bool Begin(StepKind kind, const std::string& path, int variants = 1);
    // Whether the step just begun is the one to fail.
    bool Faulted() const { return fault_ != Fault::None && Steps() == faultAt_; }
    bool Watched(const std::string& path);
    // The node a live name has; a file that came there by other means than
    // these calls gets one with no durable bytes; kNoNode when none is there.
    static constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);
    std::size_t LiveNode(const std::string& path);
    std::size_t NewNode(const std::string& path, std::string bytes);

    struct Step {
        StepKind kind;
        std::string path;
        int variants;
    };
    std::vector<std::string> folders_;  // as Key() gives them
    int cutAt_;
    int tearVariant_;
    int faultAt_ = 0;
    Fault fault_ = Fault::None;
    bool cut_ = false;
    std::vector<Step> steps_;
    std::vector<Node> nodes_;
    Names live_, durable_;
    std::vector<std::string> unwatched_;
};

// The key a path is compared by: full, lower case, no '\' at the end.
std::string Key(const std::string& path);
// The folder part of a key.
std::string FolderOfKey(const std::string& key);

}  // namespace save_test
