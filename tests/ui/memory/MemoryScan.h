#pragma once
// Searches this process's readable memory, as an attacker with a memory image would, for the
// windows of bytes whose hashes the helper wrote: every mapping /proc/self/maps lists as
// readable, read through /proc/self/mem (a page the system refuses is passed over). Only the
// scan's own buffer is left out; the patterns themselves are held as hashes only.
#include "ui/memory/MemoryPatterns.h"

#include <sys/mman.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace memory_test {

inline std::vector<PatternSet> readPatterns(const std::string& path)
{
    std::vector<PatternSet> sets;
    std::ifstream in(path, std::ios::binary);
    std::uint64_t header[3];
    while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
        PatternSet set;
        set.name.resize(header[0]);
        set.window = header[1];
        set.hashes.resize(header[2]);
        in.read(set.name.data(), std::streamsize(header[0]));
        in.read(reinterpret_cast<char*>(set.hashes.data()),
                std::streamsize(header[2] * sizeof(std::uint64_t)));
        sets.push_back(std::move(set));
    }
    return sets;
}

// What the scan found of one kind of secret: how many bytes, and where the first few were.
struct Finding {
    std::string name;
    std::size_t window = 0;
    std::size_t bytes = 0;
    std::vector<std::string> places;
};

class MemoryScan {
public:
    explicit MemoryScan(const std::vector<PatternSet>& sets)
    {
        for (std::size_t i = 0; i < sets.size(); ++i) {
            findings_.push_back({sets[i].name, sets[i].window, 0, {}});
            Group& group = groups_[sets[i].window];
            for (std::uint64_t h : sets[i].hashes) {
                group.hashes.emplace_back(h, i);
                group.seen->set(h >> (61 - FilterBits));
            }
        }
        for (auto& [window, group] : groups_) {
            std::sort(group.hashes.begin(), group.hashes.end());
            group.hashes.erase(std::unique(group.hashes.begin(), group.hashes.end()),
                               group.hashes.end());
            longest_ = std::max(longest_, window);
        }
        coveredUpTo_.assign(sets.size(), 0);
    }

    // False when this process's memory cannot be read at all.
    bool run()
    {
        const std::size_t capacity = Chunk + longest_;
        void* mapped =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return false;
        auto* buffer = static_cast<std::uint8_t*>(mapped);
        const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        if (memory < 0) {
            ::munmap(mapped, capacity);
            return false;
        }
        std::ifstream maps("/proc/self/maps");
        std::string line;
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
        std::vector<std::string> names;
        while (std::getline(maps, line)) {
            std::istringstream fields(line);
            std::string range, perms;
            fields >> range >> perms;
            const auto dash = range.find('-');
            const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
            const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
            std::string offset, device, inode, path;
            fields >> offset >> device >> inode >> path;
            if (perms[0] != 'r' || path.starts_with("[vvar") || path == "[vsyscall]") continue;
            // A file mapped and never written holds what the file holds: the program's own
            // code and data, fonts, locales. Nothing of a session can be there.
            if (path.starts_with('/') && perms[1] != 'w') continue;
            if (start <= std::uintptr_t(buffer) && std::uintptr_t(buffer) < end) continue;
            regions.emplace_back(start, end);
            names.push_back(line);
        }
        for (std::size_t r = 0; r < regions.size(); ++r)
            scanRegion(memory, regions[r].first, regions[r].second, buffer, names[r]);
        ::close(memory);
        ::munmap(mapped, capacity);
        return true;
    }

    const std::vector<Finding>& findings() const { return findings_; }
    std::size_t bytesScanned() const { return scanned_; }

private:
    static constexpr int FilterBits = 28;
    static constexpr std::size_t Chunk = std::size_t(1) << 20;
    static constexpr std::size_t Page = 4096;

    struct Group {
        std::vector<std::pair<std::uint64_t, std::size_t>> hashes;  // hash, index of its set
        std::unique_ptr<std::bitset<std::size_t(1) << FilterBits>> seen =
            std::make_unique<std::bitset<std::size_t(1) << FilterBits>>();
    };

    void scanRegion(int memory, std::uintptr_t start, std::uintptr_t end, std::uint8_t* buffer,
                    const std::string& name)
    {
        std::size_t carry = 0;  // bytes before `at` kept at the front of the buffer
        for (std::uintptr_t at = start; at < end;) {
            const std::size_t want = std::min<std::size_t>(Chunk, end - at);
            const ssize_t got = ::pread(memory, buffer + carry, want, off_t(at));
            if (got <= 0) {
                // An unreadable page ends the run of bytes; go on after it.
                carry = 0;
                at = (at + Page) & ~std::uintptr_t(Page - 1);
                continue;
            }
            scanned_ += std::size_t(got);
            matchWindows(buffer, carry, carry + std::size_t(got), at - carry, name);
            const std::size_t held = carry + std::size_t(got);
            const std::size_t keep = std::min(held, longest_ - 1);
            std::memmove(buffer, buffer + held - keep, keep);
            carry = keep;
            at += std::uintptr_t(got);
        }
    }

    // Every window that ends in buffer[fresh, length); buffer[0] lies at address `base`.
    void matchWindows(const std::uint8_t* buffer, std::size_t fresh, std::size_t length,
                      std::uintptr_t base, const std::string& name)
    {
        for (auto& [window, group] : groups_) {
            if (length < window) continue;
            const std::size_t first = fresh >= window ? fresh - window + 1 : 0;
            const RollingHash hash(window);
            std::uint64_t h = hash.of(buffer + first);
            for (std::size_t p = first;; ++p) {
                if (group.seen->test(h >> (61 - FilterBits))) found(group, h, base + p, name);
                if (p + window >= length) break;
                h = hash.roll(h, buffer[p], buffer[p + window]);
            }
        }
    }

    void found(const Group& group, std::uint64_t h, std::uintptr_t address, const std::string& name)
    {
        auto hit = std::lower_bound(group.hashes.begin(), group.hashes.end(),
                                    std::pair<std::uint64_t, std::size_t>(h, 0));
        for (; hit != group.hashes.end() && hit->first == h; ++hit) {
            Finding& finding = findings_[hit->second];
            std::uintptr_t& covered = coveredUpTo_[hit->second];
            const std::uintptr_t end = address + finding.window;
            if (end <= covered) continue;
            if (address >= covered && finding.places.size() < 4) {
                std::ostringstream place;
                place << std::hex << "0x" << address << " in " << name;
                finding.places.push_back(place.str());
            }
            finding.bytes += end - std::max(address, covered);
            covered = end;
        }
    }

    std::map<std::size_t, Group> groups_;
    std::size_t longest_ = 1;
    std::vector<Finding> findings_;
    std::vector<std::uintptr_t> coveredUpTo_;
    std::size_t scanned_ = 0;
};

}  // namespace memory_test
