#pragma once

#include "DirEnumerator.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

// A tree that a test never sees the end of (eight subdirectories to a directory, nine levels
// deep), read slowly: every item takes a while, so that a scan of it runs until it is cancelled
// and its counts keep growing meanwhile. Every directory holds two files of 1 kb. The starting
// path is ignored. So that a scan that is never cancelled fails its test instead of hanging it,
// every directory ends early once `giveUpAfter` has passed.
class SlowTreeEnumerator final : public DirEnumerator {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds ItemTime{100};

    explicit SlowTreeEnumerator(Clock::duration giveUpAfter = std::chrono::seconds(20))
        : GiveUp_(Clock::now() + giveUpAfter) {}

    std::unique_ptr<DirReader> OpenStart(const std::string&) override {
        return std::make_unique<Reader>(0, GiveUp_);
    }

private:
    class Reader final : public DirReader {
    public:
        Reader(int depth, Clock::time_point giveUp) : Depth_(depth), GiveUp_(giveUp) {}

        DirStep Next(DirItem& item) override {
            static constexpr std::array<const char*, 10> Names = {"f0", "f1", "d0", "d1", "d2",
                                                                  "d3", "d4", "d5", "d6", "d7"};
            static constexpr std::size_t Files = 2;
            std::this_thread::sleep_for(ItemTime);
            if (Clock::now() > GiveUp_)
                return DirStep::End;
            const std::size_t items = Depth_ < Depth ? Names.size() : Files;
            if (Next_ == items)
                return DirStep::End;
            const bool isFile = Next_ < Files;
            item.Name = Names[Next_++];
            item.Kind = isFile ? DirItemKind::File : DirItemKind::Directory;
            item.Size = isFile ? 1024 : 0;
            return DirStep::Item;
        }

        std::unique_ptr<DirReader> OpenSubdir(std::string_view) override {
            return std::make_unique<Reader>(Depth_ + 1, GiveUp_);
        }

    private:
        static constexpr int Depth = 8;
        int Depth_;
        Clock::time_point GiveUp_;
        std::size_t Next_ = 0;
    };

    Clock::time_point GiveUp_;
};
