/*
 * Keeps a recovery file of edits that are not yet settled and offers it back at start-up. A 250 ms
 * timer calls keep(). Under the model lock, keep() compares the working copy with the reference
 * copy and with the copy the processor acknowledged. When neither differs, it removes a file it
 * wrote; otherwise it writes a record if the record's image bytes changed and the rewrite gap has
 * passed. offerRestore() reads the file before any connect, and finish() stops the timer and then
 * either writes one last time or removes the file.
 */
#include "shell/Recovery.h"

#include "connection/ConnectionEdits.h"
#include "controls/DialogSeam.h"
#include "devicelink/LinkState.h"
#include "model/ReferenceCopy.h"
#include "model/WorkingModel.h"
#include "shell/ShellTexts.h"

#include <QDateTime>
#include <QWidget>
#include <algorithm>
#include <mutex>

namespace kesmo {

namespace {

std::int64_t secondsNow() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

Recovery::Recovery(QWidget& window, ParamStore& store, std::filesystem::path folder,
                   std::function<std::string()> port, std::function<int()> languageFlag)
    : QObject(&window), m_window(window), m_store(store),
      m_file(std::move(folder) / kRecoveryFileName), m_port(std::move(port)),
      m_languageFlag(std::move(languageFlag)) {
    m_timer.setInterval(std::chrono::milliseconds(250));
    connect(&m_timer, &QTimer::timeout, this, &Recovery::keep);
    m_timer.start();
}

bool Recovery::offerRestore() {
    const int language = m_languageFlag();
    const auto pick = [language](const UiText& text) {
        return QString::fromUtf8(text.pick(language));
    };
    RecoveryRecord record;
    // The record is used only in the Good case; the other two states return first.
    switch (readRecovery(m_file, record)) {
    case RecoveryState::Missing:
        return false;
    case RecoveryState::Damaged: {
        // The damaged file is moved aside under the current time rather than deleted, so the next
        // start does not find it again, and the message names where it went.
        const std::filesystem::path aside = moveRecoveryAside(m_file, secondsNow());
        dialogSeam().message(&m_window,
                             pick(kRecoveryDamagedText).arg(QString::fromStdString(aside.string())),
                             m_window.windowTitle(), language);
        return false;
    }
    case RecoveryState::Good:
        break;
    }
    // For example, a file saved 8 days ago (691200 s) is older than kOfferAge (604800 s), so it is
    // removed without asking.
    if (secondsNow() - record.savedAt > kOfferAge.count()) {
        remove();
        return false;
    }
    const QString when = QDateTime::fromSecsSinceEpoch(record.savedAt)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString question =
        record.processor ? pick(kRestoreFromProcessorText)
                               .arg(when, QString::fromStdString(record.port),
                                    QString::number(record.processor->mode),
                                    QString::fromStdString(processorName(*record.processor)))
                         : pick(kRestoreQuestionText).arg(when);
    // The default button is index 1, Discard. Any answer other than 0 (Restore) removes the file.
    const int answer = dialogSeam().ask(&m_window, question, m_window.windowTitle(),
                                        {pick(kRestoreText), pick(kDiscardText)}, 1);
    if (answer != 0) {
        remove();
        return false;
    }
    // The store is replaced under the same model lock that keep() takes.
    std::lock_guard lock(modelLock());
    restoreRecovery(m_store, record);
    rebindBandSets(m_store);
    // Kept so that restoredProcessor() can later report which processor the edits were made
    // against.
    m_restoredProcessor = record.processor;
    return true;
}

void Recovery::keep() {
    // While the handshake replaces the working copy, it is neither the old edits nor the new.
    if (linkState().awaitingWorkingMode != 0)
        return;
    Snapshot now{};
    RecoveryRecord record;
    {
        std::lock_guard lock(modelLock());
        // The edits count as gone only when the working copy matches both the reference copy and
        // the acknowledged device copy.
        if (!differsFromReference(m_store) && !linkState().acknowledged.differs(m_store)) {
            // Only a file this object wrote is removed here. A file left from an earlier run stays
            // until offerRestore() decides about it.
            if (m_written)
                remove();
            return;
        }
        const AcknowledgedCopy& device = linkState().acknowledged;
        // The processor mark is included only when the acknowledged copy is known, so a record
        // made before any connect names no processor.
        record = recoveryOf(m_store, m_port(), secondsNow(),
                            device.known() ? std::optional(processorMarkOf(device)) : std::nullopt);
    }
    // Only the image bytes are compared, so a change of port or time alone causes no rewrite.
    std::copy(record.dia.begin(), record.dia.end(), now.begin());
    const auto clock = std::chrono::steady_clock::now();
    // Identical bytes are never rewritten. New bytes 0.5 s after a write wait until 2 s have
    // passed. The first write, with m_written empty, is never held back.
    if (m_written == now || (m_written && clock - m_lastWrite < kRewriteGap))
        return;
    // If the write fails, m_written and m_lastWrite stay as they were, so the next tick tries
    // again.
    if (writeRecovery(m_file, record)) {
        m_written = now;
        m_lastWrite = clock;
    }
}

void Recovery::finish(bool neverConnected) {
    m_timer.stop();
    bool editsRemain = false;
    if (neverConnected) {
        std::lock_guard lock(modelLock());
        editsRemain = differsFromReference(m_store);
    }
    if (editsRemain) {
        // The gap must not hold back the last state.
        m_lastWrite = {};
        keep();
        return;
    }
    remove();
}

void Recovery::remove() {
    std::error_code ec;
    // The error_code overload keeps a missing file or a failed removal from throwing; the result
    // is ignored.
    std::filesystem::remove(m_file, ec);
    m_written.reset();
}

} // namespace kesmo
