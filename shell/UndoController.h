#pragma once

#include "connection/HistoryAndSlots.h"
#include "devicelink/Catalogue.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace kesmo {

class ChangesView;
class GestureTracker;
struct LinkState;

// Undo, redo and A/B compare for the main window: the keys (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y;
// Ctrl+B) from any page unless a text box holds uncommitted text, the context menu's entries,
// the live slot's mark in the window title once a second slot exists. The window only creates
// it and hands it its menu, its device reads and its imports.
class UndoController final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        HistoryAndSlots::Send send;
        std::function<void()> refreshAll;
        std::function<int()> languageFlag;
    };
    UndoController(QWidget* window, ParamStore& store, LinkState& link, Hooks hooks);
    ~UndoController() override;

    HistoryAndSlots& control() { return *m_control; }
    GestureTracker& tracker() { return *m_tracker; }

    void undo();
    void redo();
    void swapAb();
    void copyAb(int fromSlot);
    // A whole working copy arrived from the device.
    void newHistory();
    // A command that may replace the working copy at once (an offline recall): when it did, a
    // new history starts.
    void startOverIfReplaced(const std::function<void()>& operation);
    // An import (one mode, or the bank with its current mode) as one step.
    void recordImport(const std::function<void()>& import,
                      const StepName& name = {"导入"_zh, "Import"_en});
    // A revert or any other replacement of state, as one named step.
    bool recordStep(const std::function<void()>& change, const StepName& name);

    // The changes view, made when first asked for.
    ChangesView& changesView();
    void showChanges();

    // The live slot's mark at the end of the window title, after the window set its title.
    void markTitle() { showSlot(); }

    // The Edit submenu and the A/B entries.
    void addEntries(QMenu& menu);
    // "Undo Music Left band 3 gain" or the bare word when there is nothing to undo.
    QString undoText() const;
    QString redoText() const;

signals:
    // The working copy changed through history or A/B.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QObject* watched, QEvent* event);
    void afterStep(bool imageOrSystemChanged);
    EditSnapshot snapshot() const;
    void showSlot();

    QWidget* m_window;
    ParamStore& m_store;
    Hooks m_hooks;
    std::unique_ptr<HistoryAndSlots> m_control;
    std::unique_ptr<GestureTracker> m_tracker;
    QPointer<ChangesView> m_changes; // the window owns it
};

} // namespace kesmo
