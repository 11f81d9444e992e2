#include "ScanWorker.h"

#include "SaturatingAdd.h"
#include "SortByName.h"

#include <algorithm>
#include <cstring>

#include <sys/resource.h>

namespace {

// A directory's entry, not yet in `list`: the caller appends it before processing any item.
std::unique_ptr<TDirEntry> NewEntry(std::string_view name, TDirEntry* parent, TDirList& list) {
    auto entry = std::make_unique<TDirEntry>();
    entry->Name = name;
    entry->Parent = parent;
    entry->List = &list;
    return entry;
}

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

// Created at the first subdirectory item, before it is scanned, so it stays, empty, when none is
// readable.
TDirList& SubDirsOf(TDirEntry& entry) {
    if (!entry.SubDirs)
        entry.SubDirs = std::make_unique<TDirList>();
    return *entry.SubDirs;
}

constexpr std::int64_t BlockBytes = 512;

// The path of `entry` below the start ("" for the start), when its items are at most `depth`
// components below the start; false when they are deeper, as no path pattern can match them.
bool PathBelowStart(const TDirEntry& entry, std::size_t depth, std::string& path) {
    std::vector<const std::string*> names;
    for (const TDirEntry* e = &entry; e->Parent != nullptr; e = e->Parent)
        names.push_back(&e->Name);
    if (names.size() + 1 > depth)
        return false;
    path.clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += **it;
    }
    return true;
}

// Puts a completed list in name order, the order of discovery leaving no trace, and drops the
// growth slack that its appends left. Each list is sorted once, by the worker that completed it.
void SortTree(TDirList& list) {
    SortByName(list);
    list.shrink_to_fit();
}

// The path of the item `name` of the directory of `parent`, as the scan reached it: the starting
// path as given, then the names below it, "/"-joined. Entries store no paths; this one is built
// from the chain of parents, only when it is needed (an unreadable directory to report).
std::string ScanPath(const TDirEntry& parent, std::string_view name) {
    std::vector<const std::string*> names;
    for (const TDirEntry* e = &parent; e != nullptr; e = e->Parent)
        names.push_back(&e->Name);
    std::string path;
    const auto append = [&path](std::string_view part) {
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += part;
    };
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        append(**it);
    append(name);
    return path;
}

// Waits that the thread chose (a read from the device, a lock held elsewhere); being preempted
// is involuntary and not counted, so a busy machine does not look like a slow device.
std::int64_t VoluntarySwitchesOfThisThread() {
    struct rusage usage {};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return usage.ru_nvcsw;
}

} // namespace

void ScanWorker::Run() {
    OpenedDir dir;
    while (HandOver_.Take(dir)) {
        try {
            Walk(std::move(dir));
        } catch (...) {
            ReleaseFrames();
            HandOver_.Fail(std::current_exception());
        }
        dir = OpenedDir();
    }
    HandOver_.AddLinkedNames(LinkedNames_);
}

bool ScanWorker::ScanDir(std::unique_ptr<DirReader> reader, std::string_view name,
                         TDirEntry* parent, TDirList& list, OpenedDir& dir, int& error) {
    error = 0;
    if (!reader)
        return false;
    DirItem first;
    const DirStep step = reader->Next(first);
    if (step != DirStep::Item) {
        if (step == DirStep::Failed)
            error = reader->LastError();
        return false;
    }
    list.push_back(NewEntry(name, parent, list));
    dir.Entry = list.back().get();
    dir.Reader = std::move(reader);
    dir.First = first;
    return true;
}

void ScanWorker::Walk(OpenedDir dir) {
    if (dir.FilesOnly) {
        CountSplitOff(dir);
        FlushCounts();
        return;
    }
    StartBlockingSample();
    if (dir.Unopened && !OpenHandedOver(dir)) {
        AddBlockingSample();
        return;
    }
    Push(std::move(dir));
    while (Depth_ > 0 && !Stopping()) {
        if (HandOver_.SomeoneWaits())
            GiveShallowest(HandOver_.SpreadsLeaves() ? KeepWhileWalkingSpread : KeepWhileWalking);
        Frame& top = Frames_[Depth_ - 1];
        if (HasUnopened(top)) {
            OpenedDir next;
            if (EnterNextSubdir(top, next))
                Push(std::move(next)); // `top` is not used after this: the push may move it
        } else {
            PopFinished(top);
        }
    }
    SortAndReleaseFrames();
    FlushCounts();       // before this worker waits: the counts of an idle worker are all added
    AddBlockingSample(); // its waits for work are not the device's
}

// Reads the directory to its end on a new frame at the top of the stack, or until the scan is
// cancelled.
void ScanWorker::Push(OpenedDir dir) {
    if (Depth_ == Frames_.size())
        Frames_.emplace_back();
    Frame& frame = Frames_[Depth_++];
    frame.Reader = std::move(dir.Reader);
    frame.Entry = dir.Entry;
    frame.SubdirNames.clear();
    frame.SubdirCount = 0;
    frame.Next = 0;
    const ExcludeMatcher& exclude = HandOver_.Counting().Exclude;
    frame.HasPath =
        exclude.NeedsPaths() && PathBelowStart(*dir.Entry, exclude.PathDepth(), frame.Path);
    CountDirForBlocking();
    TDirEntry& entry = *dir.Entry;
    std::int64_t files = entry.Files; // the entry's counts already added to Uncounted_
    std::int64_t bytes = entry.Bytes;
    DirItem item = dir.First;
    std::uint32_t sinceFlush = 0;
    do {
        if (Control_.Cancelled())
            break;
        if (HandOver_.SomeoneWaits())
            OfferWhileReading(frame);
        ProcessFound(item, frame);
        if (++sinceFlush == ItemsPerFlush) { // a big directory shows its progress as it goes
            sinceFlush = 0;
            AddGrowth(entry, files, bytes);
            FlushCounts();
        }
    } while (frame.Reader->Next(item) == DirStep::Item);
    AddGrowth(entry, files, bytes);
    FlushCountsWhenDue();
    if (frame.SubdirCount > 0) // one allocation for the list, not one per doubling
        entry.SubDirs->reserve(frame.SubdirCount);
}

// Counts a file into the directory's entry, or keeps a subdirectory's name for opening once the
// directory has been read to its end.
void ScanWorker::ProcessFound(const DirItem& item, Frame& frame) {
    if (IsDotOrDotDot(item.Name))
        return;
    if (!HandOver_.Counting().Exclude.Empty() && Excluded(item, frame.Path, frame.HasPath))
        return;
    if (item.Kind == DirItemKind::Directory) {
        SubDirsOf(*frame.Entry);
        frame.SubdirNames.append(item.Name);
        frame.SubdirNames.push_back('\0');
        ++frame.SubdirCount;
    } else {
        CountItem(*frame.Entry, *frame.Entry, item);
    }
}

// An excluded directory is neither entered nor listed; an excluded file is not counted.
bool ScanWorker::Excluded(const DirItem& item, const std::string& dirPath, bool hasPath) const {
    const bool isDirectory = item.Kind == DirItemKind::Directory;
    const ExcludeMatcher& exclude = HandOver_.Counting().Exclude;
    if (!hasPath)
        return exclude.Excludes(item.Name, {}, isDirectory);
    thread_local std::string tPath;
    tPath = dirPath;
    AppendPathPart(tPath, item.Name);
    return exclude.Excludes(item.Name, tPath, isDirectory);
}

// Counts a non-directory into `counted`, by its apparent size or its allocated blocks; a file
// with several links is recorded under `owner`, the entry of the directory that holds it, so
// that its other names can be taken off once the scan is over.
void ScanWorker::CountItem(TDirEntry& counted, TDirEntry& owner, const DirItem& item) {
    const ScanCounting& counting = HandOver_.Counting();
    const std::int64_t bytes =
        std::max<std::int64_t>(counting.DiskUsage ? item.Blocks * BlockBytes : item.Size, 0);
    counted.Files = SaturatingAdd(counted.Files, 1);
    counted.Bytes = SaturatingAdd(counted.Bytes, bytes);
    if (counting.HardLinksOnce && item.Links > 1)
        LinkedNames_.push_back({item.Device, item.Inode, &owner, bytes});
}

bool ScanWorker::HasUnopened(const Frame& frame) {
    return frame.Next < frame.SubdirNames.size();
}

// contract: HasUnopened(frame). The entry goes into the frame's list, which only this worker
// appends to. A subdirectory that cannot be opened or read is reported to the control; one left
// out on purpose is not.
bool ScanWorker::EnterNextSubdir(Frame& frame, OpenedDir& dir) {
    const char* name = frame.SubdirNames.c_str() + frame.Next;
    const std::size_t length = std::strlen(name);
    frame.Next += length + 1;
    std::unique_ptr<DirReader> reader = frame.Reader->OpenSubdir({name, length});
    int error = reader ? 0 : frame.Reader->LastError();
    if (!HasUnopened(frame))
        frame.Reader.reset(); // the last subdirectory is open: the parent is no longer needed
    if (reader && ScanDir(std::move(reader), {name, length}, frame.Entry, *frame.Entry->SubDirs,
                          dir, error)) {
        ++Uncounted_.Dirs;
        return true;
    }
    if (error == OtherFileSystem) {
        Control_.AddMountPointLeft();
    } else if (error != 0) {
        const TDirEntry& parent = *frame.Entry;
        Control_.AddUnreadable(error, [&] { return ScanPath(parent, {name, length}); });
    }
    return false;
}

// The subdirectory nearest the start that this worker has yet to open heads the largest piece of
// work it can spare, so a waiting worker gets that, and comes back rarely. The `keep` frames at
// the top stay with this worker: while it walks, that is two, because the subdirectories of the
// top frames are what is left here, often leaves, and handing those out one by one costs the two
// workers more than reading them here; while it reads a big directory, only that one.
// Frames below Shallowest_ have nothing left to open, and never will (only the top frame is ever
// being read): the search only moves up, and starts again lower when frames are popped below it.
bool ScanWorker::GiveShallowest(std::size_t keep) {
    // The top frame may still be being read, and gain subdirectories: the search stops there.
    while (Shallowest_ + 1 < Depth_ && !HasUnopened(Frames_[Shallowest_]))
        ++Shallowest_;
    if (Shallowest_ + keep >= Depth_ || !HasUnopened(Frames_[Shallowest_]))
        return false;
    Frame& frame = Frames_[Shallowest_];
    if (HandOver_.SpreadsLeaves() && GiveUnopened(frame))
        return true;
    OpenedDir dir;
    if (EnterNextSubdir(frame, dir))
        HandOver_.Give(std::move(dir));
    return true;
}

// When the workers wait on the device, a directory's two reads (its inode for opening it, then
// its first block) are the taker's: the giver only makes its entry and shares the parent's
// descriptor, so that a directory of many leaves keeps as many reads in flight as there are
// workers. The entry is counted once it has been opened. contract: HasUnopened(frame).
bool ScanWorker::GiveUnopened(Frame& frame) {
    OpenedDir dir;
    dir.Reader = frame.Reader->ShareForOpening();
    if (!dir.Reader)
        return false;
    const char* name = frame.SubdirNames.c_str() + frame.Next;
    const std::size_t length = std::strlen(name);
    frame.Next += length + 1;
    if (!HasUnopened(frame))
        frame.Reader.reset(); // the last subdirectory is given: the parent is no longer needed
    TDirList& list = *frame.Entry->SubDirs;
    list.push_back(NewEntry({name, length}, frame.Entry, list));
    dir.Entry = list.back().get();
    dir.Unopened = true;
    HandOver_.Give(std::move(dir));
    return true;
}

// Opens a directory handed over unopened and reads its first item. One that cannot be opened or
// read is reported as EnterNextSubdir reports it, and its entry is taken out of the tree once the
// workers have stopped: another worker may be appending to that list now.
bool ScanWorker::OpenHandedOver(OpenedDir& dir) {
    TDirEntry& entry = *dir.Entry;
    std::unique_ptr<DirReader> reader = dir.Reader->OpenSubdir(entry.Name);
    int error = reader ? 0 : dir.Reader->LastError();
    dir.Reader.reset();
    dir.Unopened = false;
    if (reader) {
        const DirStep step = reader->Next(dir.First);
        if (step == DirStep::Item) {
            dir.Reader = std::move(reader);
            ++Uncounted_.Dirs;
            return true;
        }
        error = step == DirStep::Failed ? reader->LastError() : 0;
    }
    HandOver_.RecordUnopenable(entry);
    if (error == OtherFileSystem)
        Control_.AddMountPointLeft();
    else if (error != 0)
        Control_.AddUnreadable(error, [&] { return ScanPath(*entry.Parent, entry.Name); });
    return false;
}

// While this worker reads a directory (the top frame) another one waits: it gets a subdirectory
// from below if there is one, or else the files of this directory that have been read and not yet
// looked at, so that a directory of many files is not one thread's work alone.
void ScanWorker::OfferWhileReading(Frame& frame) {
    if (GiveShallowest(KeepWhileReading))
        return;
    OpenedDir share;
    share.Reader = frame.Reader->SplitOffFiles();
    if (!share.Reader)
        return;
    share.Entry = frame.Entry;
    share.FilesOnly = true;
    HandOver_.Give(std::move(share));
}

// Files split off another worker's directory: they are added to its entry once the workers have
// stopped (that worker may be writing to the entry now), and reach the control now. An item that
// has become a directory since it was listed is left out, as one that is gone.
void ScanWorker::CountSplitOff(OpenedDir& share) {
    TDirEntry counted;
    DirItem item;
    const ExcludeMatcher& exclude = HandOver_.Counting().Exclude;
    std::string path;
    const bool hasPath =
        exclude.NeedsPaths() && PathBelowStart(*share.Entry, exclude.PathDepth(), path);
    while (!Control_.Cancelled() && share.Reader->Next(item) == DirStep::Item) {
        if (item.Kind == DirItemKind::File && !(!exclude.Empty() && Excluded(item, path, hasPath)))
            CountItem(counted, *share.Entry, item);
    }
    share.Reader.reset();
    HandOver_.RecordSplitOffCount(*share.Entry, counted.Files, counted.Bytes);
    Uncounted_.Files = SaturatingAdd(Uncounted_.Files, counted.Files);
    Uncounted_.Bytes = SaturatingAdd(Uncounted_.Bytes, counted.Bytes);
}

// Every subdirectory of the frame's directory has been entered, by this worker alone: its list is
// complete and is sorted here, while its entries are still in the cache, and in parallel with the
// other workers. The receivers of handed-over entries write to those entries meanwhile, never to
// their names or to the list.
void ScanWorker::PopFinished(Frame& frame) {
    frame.Reader.reset();
    if (frame.Entry->SubDirs)
        SortTree(*frame.Entry->SubDirs);
    --Depth_;
    if (Shallowest_ > Depth_)
        Shallowest_ = Depth_;
}

// A cancel reaches the hand-over from the first worker that sees it, so that the waiting workers
// return too.
bool ScanWorker::Stopping() {
    if (Control_.Cancelled() && !HandOver_.Stopped())
        HandOver_.Stop();
    return HandOver_.Stopped();
}

// After a stop the frames left on the stack hold lists that are not complete: they are sorted
// all the same, so that the tree a cancelled scan leaves is in name order too.
void ScanWorker::SortAndReleaseFrames() {
    for (std::size_t i = 0; i < Depth_; ++i) {
        if (Frames_[i].Entry->SubDirs)
            SortTree(*Frames_[i].Entry->SubDirs);
    }
    ReleaseFrames();
}

void ScanWorker::ReleaseFrames() {
    for (std::size_t i = 0; i < Depth_; ++i)
        Frames_[i].Reader.reset();
    Depth_ = 0;
    Shallowest_ = 0;
}

// What the entry gained since `files` and `bytes` were taken goes to the uncounted figures. The
// entry's own sums saturate, and so does the control's: the figures end equal to the tree's.
void ScanWorker::AddGrowth(const TDirEntry& entry, std::int64_t& files, std::int64_t& bytes) {
    Uncounted_.Files = SaturatingAdd(Uncounted_.Files, entry.Files - files);
    Uncounted_.Bytes = SaturatingAdd(Uncounted_.Bytes, entry.Bytes - bytes);
    files = entry.Files;
    bytes = entry.Bytes;
}

void ScanWorker::FlushCountsWhenDue() {
    if (Uncounted_.Dirs >= CountsPerFlush || Uncounted_.Files >= CountsPerFlush ||
        std::chrono::steady_clock::now() - LastFlush_ >= FlushInterval)
        FlushCounts();
}

void ScanWorker::FlushCounts() {
    Control_.AddCounts(Uncounted_.Dirs, Uncounted_.Files, Uncounted_.Bytes);
    Uncounted_ = {};
    LastFlush_ = std::chrono::steady_clock::now();
}

void ScanWorker::StartBlockingSample() {
    if (!HandOver_.MeasuresBlocking())
        return;
    DirsSinceSample_ = 0;
    SwitchesAtSample_ = VoluntarySwitchesOfThisThread();
}

void ScanWorker::CountDirForBlocking() {
    if (HandOver_.MeasuresBlocking() && ++DirsSinceSample_ == DirsPerBlockingSample)
        AddBlockingSample();
}

void ScanWorker::AddBlockingSample() {
    if (!HandOver_.MeasuresBlocking() || DirsSinceSample_ == 0)
        return;
    const std::int64_t switches = VoluntarySwitchesOfThisThread();
    HandOver_.AddBlocking(DirsSinceSample_, switches - SwitchesAtSample_);
    DirsSinceSample_ = 0;
    SwitchesAtSample_ = switches;
}
