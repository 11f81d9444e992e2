/*
 * Builds the readers behind the in-memory tree. OpenStart accepts only StartPath and passes the
 * Start node to Open, which refuses nodes marked Open or Skip and otherwise counts a FaultyReader.
 * That reader delivers "." and "..", then its node's items in order, and fails as its node's fault
 * says; its destructor records the release. SplitOffFiles marks undelivered files as taken, so the
 * reader skips them and a SplitOffReader delivers them instead. ShareForOpening returns an
 * OpeningShare that only opens subdirectories and is counted apart from Opened and Released.
 */
#include "FaultyEnumerator.h"

#include <cerrno>

namespace {

using Fault = FaultyEnumerator::Fault;
using Item = FaultyEnumerator::Node::Item;

// A node's own Error wins; with Error 0, Fail(Fault::AfterItems, 3) fails with EIO and
// Fail(Fault::Open) with EACCES.
int ErrorOf(const FaultyEnumerator::Node& node) {
    if (node.Error != 0)
        return node.Error;
    return node.FaultKind == Fault::Open ? EACCES : EIO;
}

void DescribeLinks(const Item& found, DirItem& item) {
    item.Blocks = found.Blocks;
    // Every item is on device 1, so Inode and Links alone identify a file met under several names.
    item.Device = 1;
    item.Inode = found.Inode;
    item.Links = found.Links;
}

// The files that a SplitOffFiles took, delivered in their order, then End.
class SplitOffReader final : public DirReader {
public:
    explicit SplitOffReader(std::vector<const Item*> files) : Files_(std::move(files)) {}

    // Only the taken files are delivered: no "." or "..", and no directories.
    DirStep Next(DirItem& item) override {
        if (Next_ == Files_.size())
            return DirStep::End;
        const Item& found = *Files_[Next_++];
        item.Name = found.Name;
        item.Kind = DirItemKind::File;
        item.Size = found.Size;
        DescribeLinks(found, item);
        return DirStep::Item;
    }

    std::unique_ptr<DirReader> OpenSubdir(std::string_view) override { return nullptr; }

private:
    std::vector<const Item*> Files_;
    std::size_t Next_ = 0;
};

// Opens the subdirectory `name` of `node` as OpenSubdir does, setting `lastError` when it cannot.
std::unique_ptr<DirReader> OpenChild(FaultyEnumerator& owner, const FaultyEnumerator::Node& node,
                                     const std::string& path, std::string_view name,
                                     int& lastError) {
    // Only a directory item of that name counts; a file named `name` ends in ENOENT.
    for (const auto& item : node.Items) {
        if (!item.IsDir || item.Name != name)
            continue;
        const Fault fault = item.Child->FaultKind;
        if (fault == Fault::Open || fault == Fault::Skip) {
            // A Skip child returns nullptr with error 0, so the caller sees no failure.
            lastError = fault == Fault::Open ? ErrorOf(*item.Child) : 0;
            return nullptr;
        }
        return owner.Open(*item.Child, path + "/" + item.Name);
    }
    lastError = ENOENT;
    return nullptr;
}

// A directory shared for opening its subdirectories only (ShareForOpening). It is not a reader
// of its own in Opened and Released: those count the directories read.
class OpeningShare final : public DirReader {
public:
    OpeningShare(FaultyEnumerator& owner, const FaultyEnumerator::Node& node, std::string path)
        : Owner_(owner), Node_(node), Path_(std::move(path)) {
        // Counted in Shares and SharesReleased only, so Opened and Released keep matching the
        // directories actually read.
        ++Owner_.Shares;
    }
    ~OpeningShare() override { ++Owner_.SharesReleased; }

    DirStep Next(DirItem&) override { return DirStep::End; }
    std::unique_ptr<DirReader> OpenSubdir(std::string_view name) override {
        return OpenChild(Owner_, Node_, Path_, name, LastError_);
    }
    int LastError() const override { return LastError_; }

private:
    FaultyEnumerator& Owner_;
    const FaultyEnumerator::Node& Node_;
    std::string Path_;
    int LastError_ = 0;
};

class FaultyReader final : public DirReader {
public:
    FaultyReader(FaultyEnumerator& owner, const FaultyEnumerator::Node& node, std::string path)
        : Owner_(owner), Node_(node), Path_(std::move(path)), Taken_(node.Items.size(), false) {}
    ~FaultyReader() override { Owner_.RecordRelease(Node_, std::move(Path_)); }

    DirStep Next(DirItem& item) override {
        // OnNext gets the path without its leading '/', and Delivered_ counts "." and ".." too; it
        // runs before the fault check, so a failing directory still reaches the hook.
        if (Owner_.OnNext)
            Owner_.OnNext(Path_.empty() ? Path_ : Path_.substr(1), Delivered_);
        // FailAfter is compared with Delivered_, which includes the two dot entries:
        // Fail(AfterItems, 2) fails right after "..". A failed call leaves Delivered_ as it was,
        // so every later call fails again, and FirstItem fails before ".".
        if (Node_.FaultKind == Fault::FirstItem ||
            (Node_.FaultKind == Fault::AfterItems && Delivered_ >= Node_.FailAfter)) {
            LastError_ = ErrorOf(Node_);
            return DirStep::Failed;
        }
        // Index 0 and 1 are the dot entries and item i sits at index i + 2. A taken item still
        // uses up its index: with items f1, d, f2 and both files taken, the calls after ".." skip
        // 2, deliver d at 3, skip 4 and end at 5.
        for (;;) {
            const std::size_t index = Delivered_++;
            if (index < 2) {
                item.Name = index == 0 ? "." : "..";
                item.Kind = DirItemKind::Directory;
                item.Size = 0;
                item.Links = 1;
                return DirStep::Item;
            }
            if (index - 2 >= Node_.Items.size())
                return DirStep::End;
            if (Taken_[index - 2])
                continue;
            const auto& found = Node_.Items[index - 2];
            item.Name = found.Name;
            item.Kind = found.IsDir ? DirItemKind::Directory : DirItemKind::File;
            item.Size = found.Size;
            DescribeLinks(found, item);
            return DirStep::Item;
        }
    }

    std::unique_ptr<DirReader> OpenSubdir(std::string_view name) override {
        return OpenChild(Owner_, Node_, Path_, name, LastError_);
    }

    std::unique_ptr<DirReader> ShareForOpening() override {
        return std::make_unique<OpeningShare>(Owner_, Node_, Path_);
    }

    int LastError() const override { return LastError_; }

    std::unique_ptr<DirReader> SplitOffFiles() override {
        if (!Node_.SplitsOff)
            return nullptr;
        std::vector<const Item*> files;
        // Items before Delivered_ - 2 were already delivered. After ".", "..", and one item
        // (Delivered_ 3), the search starts at item 1.
        for (std::size_t i = Delivered_ < 2 ? 0 : Delivered_ - 2; i < Node_.Items.size(); ++i) {
            if (!Node_.Items[i].IsDir && !Taken_[i]) {
                Taken_[i] = true;
                files.push_back(&Node_.Items[i]);
            }
        }
        // A second call finds only taken files and returns nullptr without counting.
        if (files.empty())
            return nullptr;
        ++Owner_.SplitOffs;
        return std::make_unique<SplitOffReader>(std::move(files));
    }

private:
    FaultyEnumerator& Owner_;
    const FaultyEnumerator::Node& Node_;
    std::string Path_;
    std::size_t Delivered_ = 0;
    std::vector<bool> Taken_; // by SplitOffFiles
    int LastError_ = 0;
};

} // namespace

FaultyEnumerator::Node& FaultyEnumerator::Node::Dir(const std::string& name) {
    Items.push_back({name, true, 0, std::make_unique<Node>()});
    // Returns the new child so that chained calls fill it. Child is a unique_ptr, so the Node's
    // address survives later growth of Items. File and Linked return *this, so chained calls add
    // siblings.
    return *Items.back().Child;
}

FaultyEnumerator::Node& FaultyEnumerator::Node::File(const std::string& name, std::int64_t size) {
    Items.push_back({name, false, size, nullptr});
    return *this;
}

FaultyEnumerator::Node& FaultyEnumerator::Node::Linked(const std::string& name, std::int64_t size,
                                                       std::uint64_t inode, std::uint64_t links,
                                                       std::int64_t blocks) {
    Items.push_back({name, false, size, nullptr, inode, links, blocks});
    return *this;
}

FaultyEnumerator::Node& FaultyEnumerator::Node::Fail(Fault fault, std::size_t after, int error) {
    FaultKind = fault;
    FailAfter = after;
    Error = error;
    return *this;
}

std::unique_ptr<DirReader> FaultyEnumerator::OpenStart(const std::string& path) {
    // The match is exact: "/start" without its trailing '/' is refused.
    if (path != StartPath)
        return nullptr;
    return Open(Start, "");
}

std::vector<std::string> FaultyEnumerator::ReleaseOrder() const {
    std::lock_guard lock(ReleaseMutex_);
    return ReleaseOrder_;
}

void FaultyEnumerator::RecordRelease(const Node& node, std::string path) {
    // ReleaseFailures is atomic and needs no lock; ReleaseOrder_ does, because readers may be
    // dropped on different workers.
    if (node.FaultKind == Fault::Release)
        ++ReleaseFailures;
    std::lock_guard lock(ReleaseMutex_);
    ReleaseOrder_.push_back(std::move(path));
    ++Released;
}

std::unique_ptr<DirReader> FaultyEnumerator::Open(const Node& node, std::string path) {
    // Nothing is counted for a refused node; OpenChild supplies the error for it.
    if (node.FaultKind == Fault::Open || node.FaultKind == Fault::Skip)
        return nullptr;
    ++Opened;
    return std::make_unique<FaultyReader>(*this, node, std::move(path));
}
