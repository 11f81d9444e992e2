#include "GeneratedTreeEnumerator.h"

#include "SplitMix64.h"
#include "SyntheticNames.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 0x7a61726e5eed0005;
constexpr int kMaxFilesPerDir = 20;

// One generated directory: its files first, then its subdirectories, each of which takes an
// equal share (the first ones one more) of the directories below this one.
class GeneratedDirReader final : public DirReader {
public:
    GeneratedDirReader(std::int64_t directories, std::uint64_t seed)
        : prng_(seed), files_(int(prng_.Below(kMaxFilesPerDir + 1))) {
        const std::int64_t below = directories - 1;
        subdirs_ = int(std::min<std::int64_t>(below, GeneratedTreeEnumerator::FanOut));
        share_ = subdirs_ > 0 ? below / subdirs_ : 0;
        extra_ = subdirs_ > 0 ? int(below % subdirs_) : 0;
    }

    DirStep Next(DirItem& item) override {
        if (nextFile_ < files_) {
            name_ = SyntheticNames::FileName(prng_, nextFile_++);
            item.Name = name_;
            item.Kind = DirItemKind::File;
            item.Size = SyntheticNames::FileSize(prng_);
            return DirStep::Item;
        }
        if (nextSubdir_ < subdirs_) {
            const int index = nextSubdir_++;
            Subdir& subdir = delivered_.emplace_back();
            subdir.Name = SyntheticNames::NumberedName(prng_, index);
            subdir.Directories = share_ + (index < extra_ ? 1 : 0);
            subdir.Seed = prng_.Next();
            item.Name = subdir.Name;
            item.Kind = DirItemKind::Directory;
            item.Size = 0;
            return DirStep::Item;
        }
        return DirStep::End;
    }

    // The scan opens the subdirectories after reading the whole directory, by their names; each
    // got its share and its seed when it was delivered.
    std::unique_ptr<DirReader> OpenSubdir(std::string_view name) override {
        for (const Subdir& subdir : delivered_) {
            if (subdir.Name == name)
                return std::make_unique<GeneratedDirReader>(subdir.Directories, subdir.Seed);
        }
        return nullptr;
    }

private:
    SplitMix64 prng_;
    int files_;
    int subdirs_ = 0;
    std::int64_t share_ = 0;
    int extra_ = 0;
    struct Subdir {
        std::string Name;
        std::int64_t Directories = 0;
        std::uint64_t Seed = 0;
    };

    int nextFile_ = 0;
    int nextSubdir_ = 0;
    std::string name_;              // the file delivered last
    std::vector<Subdir> delivered_; // at most FanOut
};

} // namespace

GeneratedTreeEnumerator::GeneratedTreeEnumerator(std::int64_t directories)
    : directories_(std::max<std::int64_t>(directories, 1)) {}

std::unique_ptr<DirReader> GeneratedTreeEnumerator::OpenStart(const std::string& /*path*/) {
    return std::make_unique<GeneratedDirReader>(directories_, kSeed);
}
