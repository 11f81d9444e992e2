#include "ScanHandOver.h"

#include "SaturatingAdd.h"

bool ScanHandOver::Give(OpenedDir& dir) {
    {
        std::lock_guard lock(mutex_);
        if (onThreads_ && !threading_.Send(*dir.Reader))
            return false;
        pending_.push_back(std::move(dir));
        UpdateHungry();
    }
    wake_.notify_one();
    return true;
}

bool ScanHandOver::Take(OpenedDir& dir) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    UpdateHungry();
    EndWhenAllWait();
    wake_.wait(lock, [this] { return over_ || Stopped() || !pending_.empty(); });
    --waiting_;
    if (pending_.empty() || Stopped()) {
        UpdateHungry();
        return false;
    }
    dir = std::move(pending_.front());
    pending_.pop_front();
    UpdateHungry();
    if (onThreads_)
        threading_.Receive(*dir.Reader);
    return true;
}

void ScanHandOver::EndWhenAllWait() {
    if (waiting_ == workers_ && pending_.empty() && !over_) {
        over_ = true;
        wake_.notify_all();
        overSignal_.notify_all();
    }
}

bool ScanHandOver::AddWorker() {
    std::lock_guard lock(mutex_);
    if (over_ || Stopped())
        return false;
    ++workers_;
    return true;
}

void ScanHandOver::WorkerNotStarted() {
    std::lock_guard lock(mutex_);
    --workers_;
    EndWhenAllWait();
}

bool ScanHandOver::WaitUntilOver(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return overSignal_.wait_for(lock, timeout, [this] { return over_ || Stopped(); });
}

void ScanHandOver::RecordUnopenable(TDirEntry& entry) {
    std::lock_guard lock(mutex_);
    unopenable_.push_back(&entry);
}

std::vector<TDirEntry*> ScanHandOver::EntriesToRemove() {
    std::lock_guard lock(mutex_);
    for (const OpenedDir& dir : pending_) {
        if (dir.Unopened)
            unopenable_.push_back(dir.Entry);
    }
    return std::move(unopenable_);
}

void ScanHandOver::RecordSplitOffCount(TDirEntry& entry, std::int64_t files, std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    splitOffCounts_.push_back({&entry, files, bytes});
}

void ScanHandOver::AddSplitOffCounts() {
    for (const SplitOffCount& count : splitOffCounts_) {
        count.Entry->Files = SaturatingAdd(count.Entry->Files, count.Files);
        count.Entry->Bytes = SaturatingAdd(count.Entry->Bytes, count.Bytes);
    }
    splitOffCounts_.clear();
}

void ScanHandOver::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
    overSignal_.notify_all();
}

void ScanHandOver::Fail(std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = error;
    }
    Stop();
}

void ScanHandOver::RethrowFailure() const {
    if (failure_)
        std::rethrow_exception(failure_);
}
