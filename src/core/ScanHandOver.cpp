/*
 * Implements the scan's meeting point, where one mutex guards the pending queue, the count of
 * waiting workers, the end flag and the lists gathered for after the scan. Every change to the
 * waiting count or the queue refreshes the hungry flag. The scan is over once every counted worker
 * waits with nothing pending. Stop and Fail wake every waiter.
 */
#include "ScanHandOver.h"

#include "SaturatingAdd.h"

void ScanHandOver::Give(OpenedDir dir) {
    {
        std::lock_guard lock(Mutex_);
        Pending_.push_back(std::move(dir));
        UpdateHungry();
    }
    // Notified after the lock is released; one waiter is enough, as a single directory was added.
    Wake_.notify_one();
}

bool ScanHandOver::Take(OpenedDir& dir) {
    std::unique_lock lock(Mutex_);
    ++Waiting_;
    UpdateHungry();
    // The taker counts itself as waiting first, so the last busy worker arriving with nothing
    // pending ends the scan instead of sleeping forever.
    EndWhenAllWait();
    Wake_.wait(lock, [this] { return Over_ || Stopped() || !Pending_.empty(); });
    --Waiting_;
    // When stopped, directories still pending stay in the queue; EntriesToRemove later collects
    // the unopened ones among them.
    if (Pending_.empty() || Stopped()) {
        UpdateHungry();
        return false;
    }
    dir = std::move(Pending_.front());
    Pending_.pop_front();
    UpdateHungry();
    return true;
}

void ScanHandOver::EndWhenAllWait() {
    // With 3 workers, 3 waiting and an empty queue, the scan is over; waiters wake, and so does
    // the supervisor.
    if (Waiting_ == Workers_ && Pending_.empty() && !Over_) {
        Over_ = true;
        Wake_.notify_all();
        OverSignal_.notify_all();
    }
}

bool ScanHandOver::AddWorker() {
    std::lock_guard lock(Mutex_);
    if (Over_ || Stopped())
        return false;
    ++Workers_;
    return true;
}

void ScanHandOver::WorkerNotStarted() {
    std::lock_guard lock(Mutex_);
    --Workers_;
    // The worker taken off the count may have been the only one not waiting, so the end is checked
    // again here.
    EndWhenAllWait();
}

bool ScanHandOver::WaitUntilOver(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Mutex_);
    return OverSignal_.wait_for(lock, timeout, [this] { return Over_ || Stopped(); });
}

void ScanHandOver::RecordUnopenable(TDirEntry& entry) {
    std::lock_guard lock(Mutex_);
    Unopenable_.push_back(&entry);
}

std::vector<TDirEntry*> ScanHandOver::EntriesToRemove() {
    std::lock_guard lock(Mutex_);
    for (const OpenedDir& dir : Pending_) {
        if (dir.Unopened)
            Unopenable_.push_back(dir.Entry);
    }
    return std::move(Unopenable_);
}

void ScanHandOver::RecordSplitOffCount(TDirEntry& entry, std::int64_t files, std::int64_t bytes) {
    std::lock_guard lock(Mutex_);
    SplitOffCounts_.push_back({&entry, files, bytes});
}

void ScanHandOver::AddSplitOffCounts() {
    // Runs without the lock, since it is called only once every worker has stopped.
    for (const SplitOffCount& count : SplitOffCounts_) {
        count.Entry->Files = SaturatingAdd(count.Entry->Files, count.Files);
        count.Entry->Bytes = SaturatingAdd(count.Entry->Bytes, count.Bytes);
    }
    SplitOffCounts_.clear();
}

void ScanHandOver::Stop() {
    {
        std::lock_guard lock(Mutex_);
        Stopped_.store(true, std::memory_order_relaxed);
    }
    Wake_.notify_all();
    OverSignal_.notify_all();
}

void ScanHandOver::Fail(std::exception_ptr error) {
    {
        std::lock_guard lock(Mutex_);
        // Only the first failure is kept and rethrown; later ones are dropped.
        if (!Failure_)
            Failure_ = error;
    }
    Stop();
}

void ScanHandOver::RethrowFailure() const {
    if (Failure_)
        std::rethrow_exception(Failure_);
}

void ScanHandOver::AddLinkedNames(std::vector<LinkedName>& names) {
    if (names.empty())
        return;
    std::lock_guard lock(Mutex_);
    LinkedNames_.insert(LinkedNames_.end(), names.begin(), names.end());
    names.clear();
}
