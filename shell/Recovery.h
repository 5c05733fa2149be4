#pragma once

#include "model/RecoveryFile.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace kesmo {

// Crash recovery of the window: while the working copy differs from the reference copy, a
// recovery file of it is rewritten at most every kRewriteGap after an edit; at start-up a file
// younger than kOfferAge is offered back, a damaged one moved aside with a message.
class Recovery final : public QObject {
public:
    static constexpr std::chrono::milliseconds kRewriteGap{2000};
    static constexpr std::chrono::seconds kOfferAge{7 * 24 * 3600};

    // `port` names the port of the processor the edits are made against (empty when none).
    Recovery(QWidget& window, ParamStore& store, std::filesystem::path folder,
             std::function<std::string()> port, std::function<int()> languageFlag);

    const std::filesystem::path& file() const { return m_file; }
    // Before the first connect: Restore puts the saved image and system block into the
    // working copy (the reference copy stays, so the connect asks); Discard removes the file.
    // True when restored.
    bool offerRestore();
    // The processor the restored settings were edited against, when the file says.
    const std::optional<ProcessorMark>& restoredProcessor() const { return m_restoredProcessor; }
    // Writes now when the working copy holds edits and differs from what was last written;
    // removes the file once it holds none. The timer calls it.
    void keep();
    // A normal exit: the file goes once every change is on the processor, saved, or given up
    // in the close question. A window that never reached the processor keeps its edits here.
    void finish(bool neverConnected);

private:
    using Snapshot = std::array<std::uint8_t, kSingleModeFileSize>;
    void remove();

    QWidget& m_window;
    ParamStore& m_store;
    std::filesystem::path m_file;
    std::function<std::string()> m_port;
    std::function<int()> m_languageFlag;
    QTimer m_timer;
    std::optional<Snapshot> m_written;
    std::optional<ProcessorMark> m_restoredProcessor;
    std::chrono::steady_clock::time_point m_lastWrite{};
};

} // namespace kesmo
