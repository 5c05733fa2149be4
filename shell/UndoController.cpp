/*
 * Handles undo, redo and A/B compare for one window. An application-wide event filter turns key
 * presses inside that window into undo, redo or swap, unless a text box holds uncommitted text. It
 * passes every other event to the gesture tracker. Every history action first settles the tracker,
 * then asks HistoryAndSlots to act. After that, afterStep runs the refresh hook, updates the slot
 * mark in the title and emits changed. The Edit menu is rebuilt on each call, so its texts and
 * enabled states match the history at that moment.
 */
#include "shell/UndoController.h"

#include "controls/NumEdit.h"
#include "model/TextFormat.h"
#include "shell/ChangesView.h"
#include "shell/GestureTracker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <mutex>

namespace kesmo {

namespace {

constexpr UiText kEditMenuText{"编辑"_zh, "Edit"_en};
constexpr UiText kUndoText{"撤销"_zh, "Undo"_en};
constexpr UiText kRedoText{"重做"_zh, "Redo"_en};
constexpr UiText kAbText{"A/B 对比"_zh, "A/B"_en};
constexpr UiText kCopyAToBText{"复制 A→B"_zh, "Copy A→B"_en};
constexpr UiText kCopyBToAText{"复制 B→A"_zh, "Copy B→A"_en};
constexpr UiText kChangesText{"更改列表..."_zh, "Changes..."_en};
// Indexed by the live slot, so 0 gives " [A]" and 1 gives " [B]". showSlot strips either mark
// before adding the current one.
constexpr const char* kSlotMarks[] = {" [A]", " [B]"};

QString pick(const UiText& t, int languageFlag) {
    return QString::fromUtf8(t.pick(languageFlag));
}

// Whether a text box holds text typed but not yet committed: the keys are then the box's.
bool boxHoldsTypedText() {
    // A NumEdit counts once the user has typed into it. A QLineEdit counts only when it is
    // modified and editable, so a read-only box never keeps the keys.
    QWidget* focus = QApplication::focusWidget();
    if (auto* value = qobject_cast<NumEdit*>(focus))
        return value->isUserModified();
    if (auto* box = qobject_cast<QLineEdit*>(focus))
        return box->isModified() && !box->isReadOnly();
    return false;
}

enum class KeyAction { None, Undo, Redo, Swap };

KeyAction keyAction(const QKeyEvent& key) {
    // Only Ctrl, Shift and Alt are compared, so other modifiers such as the keypad flag do not
    // block a match. Ctrl+Alt+Z matches nothing.
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier && key.key() == Qt::Key_Z)
        return KeyAction::Undo;
    if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && key.key() == Qt::Key_Z) ||
        (mods == Qt::ControlModifier && key.key() == Qt::Key_Y))
        return KeyAction::Redo;
    if (mods == Qt::ControlModifier && key.key() == Qt::Key_B)
        return KeyAction::Swap;
    return KeyAction::None;
}

} // namespace

UndoController::UndoController(QWidget* window, ParamStore& store, LinkState& link, Hooks hooks)
    : m_window(window), m_store(store), m_hooks(std::move(hooks)),
      m_control(std::make_unique<HistoryAndSlots>(store, link, m_hooks.send)),
      m_tracker(std::make_unique<GestureTracker>(window, *m_control)) {
    // A filter on the application sees key presses before the focused widget does. The destructor
    // removes it again.
    qApp->installEventFilter(this);
}

UndoController::~UndoController() {
    qApp->removeEventFilter(this);
}

bool UndoController::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key, so the focused widget never sees it. Unhandled keys and all
    // other events still reach the tracker.
    if (event->type() == QEvent::KeyPress && handleKey(watched, event))
        return true;
    m_tracker->observe(watched, event);
    return false;
}

bool UndoController::handleKey(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys aimed at widgets of other top-level windows pass through untouched.
    if (w == nullptr || w->window() != m_window)
        return false;
    const KeyAction action = keyAction(*static_cast<QKeyEvent*>(event));
    // Returning false here lets a box holding typed text handle its own undo keys.
    if (action == KeyAction::None || boxHoldsTypedText())
        return false;
    switch (action) {
    case KeyAction::Undo:
        undo();
        break;
    case KeyAction::Redo:
        redo();
        break;
    case KeyAction::Swap:
        swapAb();
        break;
    case KeyAction::None:
        break;
    }
    return true;
}

void UndoController::undo() {
    // The tracker settles before every history change, so undo acts on a history that already
    // holds whatever the tracker settled.
    m_tracker->settle();
    const StepOutcome out = m_control->undo();
    // Nothing is refreshed when history had no step to take, for example undo on an empty history.
    if (out.done)
        afterStep(true);
}

void UndoController::redo() {
    m_tracker->settle();
    const StepOutcome out = m_control->redo();
    if (out.done)
        afterStep(true);
}

void UndoController::swapAb() {
    m_tracker->settle();
    // Swap and copy refresh unconditionally, since no outcome is returned to check.
    m_control->swapAb();
    afterStep(true);
}

void UndoController::copyAb(int fromSlot) {
    m_tracker->settle();
    m_control->copyAb(fromSlot);
    afterStep(true);
}

void UndoController::newHistory() {
    // No settling and no refresh here: only the title mark is brought up to date.
    m_control->newHistory();
    showSlot();
}

void UndoController::startOverIfReplaced(const std::function<void()>& operation) {
    // Two snapshots are compared around the command. For example, recalling a stored mode while
    // connected leaves the snapshot unchanged, so the history is kept.
    const EditSnapshot before = snapshot();
    operation();
    // The current program alone (a stored mode) replaces nothing.
    if (!diffSnapshots(before, snapshot()).empty())
        newHistory();
}

EditSnapshot UndoController::snapshot() const {
    // The store is read under the model lock while the snapshot is built.
    std::lock_guard lock(modelLock());
    return editSnapshot(m_store);
}

void UndoController::recordImport(const std::function<void()>& import, const StepName& name) {
    m_tracker->settle();
    // A recorded import only updates the title mark: it neither runs refreshAll nor emits changed.
    if (m_control->recordAround(import, name))
        showSlot();
}

bool UndoController::recordStep(const std::function<void()>& change, const StepName& name) {
    m_tracker->settle();
    const bool recorded = m_control->recordAround(change, name, true);
    if (recorded)
        afterStep(true);
    return recorded;
}

void UndoController::afterStep(bool imageOrSystemChanged) {
    // The refresh hook may be empty, and then it is skipped.
    if (imageOrSystemChanged && m_hooks.refreshAll)
        m_hooks.refreshAll();
    showSlot();
    emit changed();
}

void UndoController::showSlot() {
    // Example: with title "X [B]", slot A live and the other slot filled, this yields "X [A]".
    // With no second slot filled, the mark is simply removed.
    QString title = m_window->windowTitle();
    for (const char* mark : kSlotMarks)
        if (title.endsWith(QLatin1String(mark)))
            title.chop(static_cast<int>(qstrlen(mark)));
    if (m_control->abSlots().otherFilled())
        title += QLatin1String(kSlotMarks[m_control->abSlots().live()]);
    // The title is set only when it actually differs.
    if (title != m_window->windowTitle())
        m_window->setWindowTitle(title);
}

QString UndoController::undoText() const {
    const int lang = m_hooks.languageFlag();
    const StepName* name = m_control->history().undoName();
    const QString word = pick(kUndoText, lang);
    // With no step to name, the bare word is returned. Otherwise the step's name follows in the
    // same language, for example "Undo Import".
    return name == nullptr ? word : word + ' ' + QString::fromStdString(name->pick(lang));
}

QString UndoController::redoText() const {
    const int lang = m_hooks.languageFlag();
    const StepName* name = m_control->history().redoName();
    const QString word = pick(kRedoText, lang);
    return name == nullptr ? word : word + ' ' + QString::fromStdString(name->pick(lang));
}

void UndoController::addEntries(QMenu& menu) {
    m_tracker->settle();
    const int lang = m_hooks.languageFlag();
    QMenu* edit = menu.addMenu(pick(kEditMenuText, lang));
    QAction* undoEntry = edit->addAction(undoText(), this, &UndoController::undo);
    undoEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The shortcuts appear as text in the menu, but the keys themselves arrive through
    // eventFilter. The widget context keeps these actions from also firing as window shortcuts.
    undoEntry->setShortcutContext(Qt::WidgetShortcut);
    undoEntry->setEnabled(m_control->history().canUndo());
    QAction* redoEntry = edit->addAction(redoText(), this, &UndoController::redo);
    redoEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redoEntry->setShortcutContext(Qt::WidgetShortcut);
    redoEntry->setEnabled(m_control->history().canRedo());
    edit->addSeparator();
    QAction* ab = edit->addAction(pick(kAbText, lang), this, &UndoController::swapAb);
    ab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    ab->setShortcutContext(Qt::WidgetShortcut);
    // The argument is the source slot: 0 copies A over B, and 1 copies B over A.
    edit->addAction(pick(kCopyAToBText, lang), this, [this] { copyAb(0); });
    edit->addAction(pick(kCopyBToAText, lang), this, [this] { copyAb(1); });
    edit->addSeparator();
    edit->addAction(pick(kChangesText, lang), this, &UndoController::showChanges);
}

ChangesView& UndoController::changesView() {
    // m_changes is a QPointer, so it turns null if the view is destroyed, and a new view is then
    // made. Its parent window owns it.
    if (m_changes == nullptr)
        m_changes = new ChangesView(m_window, m_store, *this, m_hooks.languageFlag);
    return *m_changes;
}

void UndoController::showChanges() {
    ChangesView& view = changesView();
    // The language is reapplied on every show, so a language switched since the last show takes
    // effect.
    view.applyLanguage();
    view.show();
    view.raise();
}

} // namespace kesmo
