/*
 * Simulates CH9326 HID bridges for tests behind the HidBackend interface. One shared Core, guarded
 * by a single mutex, maps each path to a Bridge record, and both the backend's test methods and
 * every open FakeDevice handle read and change those records through it. plugIn stamps each bridge
 * with a fresh generation. A handle remembers the generation it opened with, so it outlives a
 * pullOut or a re-plug but then finds no live bridge and fails. Injected reports queue in the
 * bridge's pending list, and the condition variable wakes a handle blocked in read; written
 * reports are recorded, and their UART bytes go to an optional peer outside the lock.
 */
#include "tests/support/FakeCh9326Bridge.h"

#include <deque>

namespace kesmo {

// Held by shared_ptr in the backend and in each handle, so a handle keeps the records alive even
// after the backend is destroyed.
struct FakeCh9326Bridge::Core {
    struct Bridge {
        Spec spec;
        unsigned generation = 0; // tells a re-plugged bridge from the one a handle opened
        bool present = true;
        // Writes still to fail; each failing write counts it down by one, and zero or below lets
        // writes through.
        int failingWrites = 0;
        // Raised by open and lowered by a handle's destructor only while generations match, so
        // handles of a replaced bridge never touch the new bridge's count.
        int openCount = 0;
        // Injected reports not yet read, oldest first; pullOut clears it.
        std::deque<std::vector<std::uint8_t>> pending;
        std::vector<std::vector<std::uint8_t>> written;
        // Every feature report sent, in order; uartSettings decodes only the last.
        std::vector<std::vector<std::uint8_t>> features;
        FakeCh9326Bridge::UartPeer peer;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Bridge> bridges;
    // plugIn pre-increments this, so the first bridge gets generation 1.
    unsigned generations = 0;

    // The bridge a handle of that generation still talks to, or nullptr.
    Bridge* live(const std::string& path, unsigned generation) {
        const auto it = bridges.find(path);
        // A missing path, a pulled-out bridge, or one plugged in again since the handle opened
        // (different generation) all count as gone.
        if (it == bridges.end() || !it->second.present || it->second.generation != generation) {
            return nullptr;
        }
        return &it->second;
    }

    // Unlike live, this ignores presence and generation, so tests can still inspect what a
    // pulled-out bridge recorded.
    const Bridge* find(const std::string& path) const {
        const auto it = bridges.find(path);
        return it == bridges.end() ? nullptr : &it->second;
    }
};

namespace {

using Core = FakeCh9326Bridge::Core;

class FakeDevice final : public HidDevice {
public:
    FakeDevice(std::shared_ptr<Core> core, std::string path, unsigned generation)
        : m_core(std::move(core)), m_path(std::move(path)), m_generation(generation) {}

    ~FakeDevice() override {
        std::lock_guard lock(m_core->mutex);
        const auto it = m_core->bridges.find(m_path);
        if (it != m_core->bridges.end() && it->second.generation == m_generation) {
            --it->second.openCount;
        }
    }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    std::optional<HidDeviceInfo> info() override {
        std::lock_guard lock(m_core->mutex);
        const auto* b = m_core->live(m_path, m_generation);
        // attributesFail makes the query fail even while the bridge is live.
        if (!b || b->spec.attributesFail) {
            return std::nullopt;
        }
        return HidDeviceInfo{m_path, b->spec.vendorId, b->spec.productId, b->spec.releaseNumber,
                             b->spec.product};
    }

    int write(std::span<const std::uint8_t> wireReport) override {
        // The peer is copied out under the lock and called after the lock is released, so a peer
        // that answers through injectUartBytes can lock the mutex again without deadlocking.
        FakeCh9326Bridge::UartPeer peer;
        {
            std::lock_guard lock(m_core->mutex);
            auto* b = m_core->live(m_path, m_generation);
            if (!b) {
                return -1;
            }
            if (b->failingWrites > 0) {
                --b->failingWrites;
                return -1;
            }
            b->written.emplace_back(wireReport.begin(), wireReport.end());
            peer = b->peer;
        }
        if (peer) {
            peer(ch9326::outputData(wireReport));
        }
        return static_cast<int>(wireReport.size());
    }

    int read(std::span<std::uint8_t> report, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(m_core->mutex);
        Core::Bridge* b = nullptr;
        // The predicate is checked under the lock on each wake, so read returns as soon as a
        // report is queued or the bridge goes, else at the timeout; b holds the result of the last
        // check.
        m_core->changed.wait_for(lock, timeout, [&] {
            b = m_core->live(m_path, m_generation);
            return !b || !b->pending.empty();
        });
        if (!b) {
            return -1;
        }
        // A timeout on a live bridge with nothing queued returns 0, not an error.
        if (b->pending.empty()) {
            return 0;
        }
        const std::vector<std::uint8_t> next = std::move(b->pending.front());
        b->pending.pop_front();
        // A report longer than the caller's buffer is cut and the rest dropped: a 32-byte report
        // read into a 20-byte span copies 20 bytes and returns 20.
        const std::size_t n = std::min(report.size(), next.size());
        std::copy_n(next.begin(), n, report.begin());
        return static_cast<int>(n);
    }

    int sendFeatureReport(std::span<const std::uint8_t> wireReport) override {
        std::lock_guard lock(m_core->mutex);
        auto* b = m_core->live(m_path, m_generation);
        if (!b) {
            return -1;
        }
        b->features.emplace_back(wireReport.begin(), wireReport.end());
        return static_cast<int>(wireReport.size());
    }

    std::vector<std::uint8_t> reportDescriptor() override {
        std::lock_guard lock(m_core->mutex);
        const auto* b = m_core->live(m_path, m_generation);
        return b ? b->spec.descriptor : std::vector<std::uint8_t>{};
    }

private:
    std::shared_ptr<Core> m_core;
    std::string m_path;
    unsigned m_generation;
};

} // namespace

FakeCh9326Bridge::FakeCh9326Bridge() : m_core(std::make_shared<Core>()) {}

void FakeCh9326Bridge::plugIn(Spec spec) {
    {
        std::lock_guard lock(m_core->mutex);
        Core::Bridge bridge;
        bridge.generation = ++m_core->generations;
        const std::string path = spec.path;
        bridge.spec = std::move(spec);
        // insert_or_assign replaces the whole record, so writes, features, open count and peer
        // start empty, and handles of the old generation no longer find it live.
        m_core->bridges.insert_or_assign(path, std::move(bridge));
    }
    // A reader blocked on this path wakes, finds its generation gone and returns -1.
    m_core->changed.notify_all();
}

void FakeCh9326Bridge::pullOut(const std::string& path) {
    {
        std::lock_guard lock(m_core->mutex);
        const auto it = m_core->bridges.find(path);
        if (it != m_core->bridges.end()) {
            // The record stays, only marked absent, so the query methods still answer for it;
            // unread reports are dropped.
            it->second.present = false;
            it->second.pending.clear();
        }
    }
    m_core->changed.notify_all();
}

void FakeCh9326Bridge::failWrites(const std::string& path, int count) {
    std::lock_guard lock(m_core->mutex);
    const auto it = m_core->bridges.find(path);
    if (it != m_core->bridges.end()) {
        // This overwrites rather than adds: failWrites(p, 3) after failWrites(p, 2) leaves 3.
        it->second.failingWrites = count;
    }
}

void FakeCh9326Bridge::injectReport(const std::string& path, std::span<const std::uint8_t> report) {
    {
        std::lock_guard lock(m_core->mutex);
        const auto it = m_core->bridges.find(path);
        // Reports for an unknown or pulled-out path are dropped silently.
        if (it == m_core->bridges.end() || !it->second.present) {
            return;
        }
        // Every queued report has exactly the descriptor's input size: with an input size of 32, a
        // 5-byte report gets 27 zero bytes and a 40-byte one is cut to 32.
        std::vector<std::uint8_t> r(ch9326::usableSizes(it->second.spec.descriptor).input, 0);
        std::copy_n(report.begin(), std::min(report.size(), r.size()), r.begin());
        it->second.pending.push_back(std::move(r));
    }
    m_core->changed.notify_all();
}

void FakeCh9326Bridge::injectUartBytes(const std::string& path,
                                       std::span<const std::uint8_t> bytes) {
    std::size_t size = 0;
    {
        std::lock_guard lock(m_core->mutex);
        const auto* b = m_core->find(path);
        if (!b) {
            return;
        }
        // The size is read under the lock, which is released before the loop because injectReport
        // takes the mutex itself; a pulled-out bridge passes this check, but injectReport then
        // drops each piece.
        size = ch9326::usableSizes(b->spec.descriptor).input;
    }
    // The bytes are split into pieces that fit one input report, and each piece is queued as its
    // own report.
    for (const auto piece : ch9326::reportPieces(bytes, size)) {
        injectReport(path, ch9326::inputReport(piece, size));
    }
}

void FakeCh9326Bridge::setUartPeer(const std::string& path, UartPeer peer) {
    std::lock_guard lock(m_core->mutex);
    const auto it = m_core->bridges.find(path);
    if (it != m_core->bridges.end()) {
        it->second.peer = std::move(peer);
    }
}

std::vector<std::vector<std::uint8_t>>
FakeCh9326Bridge::writtenReports(const std::string& path) const {
    std::lock_guard lock(m_core->mutex);
    const auto* b = m_core->find(path);
    return b ? b->written : std::vector<std::vector<std::uint8_t>>{};
}

// The UART bytes of all written reports joined in write order; it locks through writtenReports, so
// it reads one consistent snapshot.
std::vector<std::uint8_t> FakeCh9326Bridge::writtenUartBytes(const std::string& path) const {
    std::vector<std::uint8_t> bytes;
    for (const auto& report : writtenReports(path)) {
        const auto data = ch9326::outputData(report);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
}

std::vector<std::vector<std::uint8_t>>
FakeCh9326Bridge::featureReports(const std::string& path) const {
    std::lock_guard lock(m_core->mutex);
    const auto* b = m_core->find(path);
    return b ? b->features : std::vector<std::vector<std::uint8_t>>{};
}

std::optional<ch9326::UartSettings> FakeCh9326Bridge::uartSettings(const std::string& path) const {
    const auto reports = featureReports(path);
    // Only the last feature report counts; with none sent the result is nullopt.
    return reports.empty() ? std::nullopt : ch9326::uartSettingsOf(reports.back());
}

int FakeCh9326Bridge::openCount(const std::string& path) const {
    std::lock_guard lock(m_core->mutex);
    const auto* b = m_core->find(path);
    return b ? b->openCount : 0;
}

std::size_t FakeCh9326Bridge::pendingReports(const std::string& path) const {
    std::lock_guard lock(m_core->mutex);
    const auto* b = m_core->find(path);
    return b ? b->pending.size() : 0;
}

std::vector<HidDeviceInfo> FakeCh9326Bridge::enumerate(std::uint16_t vendorId) {
    std::lock_guard lock(m_core->mutex);
    std::vector<HidDeviceInfo> found;
    // Only present bridges with that vendor id are listed, in path order of the map.
    for (const auto& [path, b] : m_core->bridges) {
        if (b.present && b.spec.vendorId == vendorId) {
            found.push_back(
                {path, b.spec.vendorId, b.spec.productId, b.spec.releaseNumber, b.spec.product});
        }
    }
    return found;
}

std::unique_ptr<HidDevice> FakeCh9326Bridge::open(const std::string& path) {
    std::lock_guard lock(m_core->mutex);
    const auto it = m_core->bridges.find(path);
    if (it == m_core->bridges.end() || !it->second.present) {
        return nullptr;
    }
    ++it->second.openCount;
    // The handle carries the generation current at open; every later call checks it against the
    // bridge.
    return std::make_unique<FakeDevice>(m_core, path, it->second.generation);
}

} // namespace kesmo
