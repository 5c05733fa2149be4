/*
 * Applies the field edits named in the KESMO_TEST_EDIT environment variable once the link is
 * ready. install() creates the hook only when that variable is set. A 20 ms timer then polls the
 * link state until the window is connected and no working mode is awaited, or, with
 * KESMO_TEST_EDIT_OFFLINE set, until it is not connected. The comma-separated name=value list is
 * then written into the store under the model lock, with each rejected entry reported on stderr,
 * and the window is refreshed.
 */
#include "shell/TestEditHook.h"

#include "devicelink/LinkState.h"
#include "model/FieldCatalogue.h"
#include "shell/KesmoDlg.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace kesmo {

TestEditHook* TestEditHook::install(KesmoDlg& window) {
    const char* edits = std::getenv("KESMO_TEST_EDIT");
    if (edits == nullptr)
        return nullptr;
    return new TestEditHook(window, edits);
}

TestEditHook::TestEditHook(KesmoDlg& window, std::string edits)
    : QObject(&window), m_window(window), m_edits(std::move(edits)) {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &TestEditHook::poll);
    m_timer.start();
}

void TestEditHook::poll() {
    const LinkState& link = linkState();
    const bool ready = std::getenv("KESMO_TEST_EDIT_OFFLINE") != nullptr
                           ? link.connected == 0
                           : link.connected != 0 && link.awaitingWorkingMode == 0;
    if (!ready)
        return;
    // The timer is stopped first, so the list is applied only once.
    m_timer.stop();
    std::istringstream list(m_edits);
    std::string edit;
    {
        std::lock_guard lock(modelLock());
        ParamStore& store = m_window.store();
        while (std::getline(list, edit, ',')) {
            const auto equals = edit.find('=');
            unsigned long long code = 0;
            // An entry without '=' gets no field and is reported like an unknown name.
            const std::optional<Field> field =
                equals == std::string::npos ? std::nullopt : findField(edit.substr(0, equals));
            // Text fields, values that do not parse, and values the field does not accept are each
            // skipped with a message, and the remaining entries still apply.
            if (!field || field->isText() ||
                parseNumber(edit.substr(equals + 1), code) != NumberParse::Good ||
                !fieldAccepts(*field, code)) {
                std::fprintf(stderr, "kesmo: test edit ignored: %s\n", edit.c_str());
                continue;
            }
            const auto value = static_cast<std::uint16_t>(code);
            // System-block fields are written as one byte into the system copy. Other fields go to
            // the working copy, as a word when the width is 2 and as a byte otherwise.
            if (field->block == FieldBlock::System)
                store.workingSystem.setByte(field->offset, static_cast<std::uint8_t>(value));
            else if (field->width == 2)
                store.working.setWord(field->offset, value);
            else
                store.working.setByte(field->offset, static_cast<std::uint8_t>(value));
        }
    }
    // The refresh runs after the lock has been released.
    m_window.refreshAll();
    std::fprintf(stderr, "kesmo: test edit done\n");
}

} // namespace kesmo
