/*
 * Shows, in a tree grouped by field group, every field where the working copy differs from a
 * chosen reference, polling both every 250 ms. update snapshots the current and reference states
 * under modelLock and rebuilds the tree only when either differs from the pair last shown.
 * Resetting m_shownCurrent forces the next update to rebuild. Each row keeps its index into
 * m_changes, and revert uses that index to restore one field from the shown reference as one undo
 * step.
 */
#include "shell/ChangesView.h"

#include "controls/DialogSeam.h"
#include "devicelink/LinkState.h"
#include "model/Presets.h"
#include "model/StepNames.h"
#include "model/TextFormat.h"
#include "model/WorkingModel.h"
#include "shell/UndoController.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>

namespace kesmo {

namespace {

constexpr UiText kTitleText{"更改列表"_zh, "Changes"_en};
constexpr UiText kReferenceTexts[] = {
    {"自读取以来"_zh, "Since read"_en},
    {"另一 A/B 槽"_zh, "Other A/B slot"_en},
    {"文件..."_zh, "File..."_en},
};
constexpr UiText kCopyText{"复制为文本"_zh, "Copy as text"_en};
constexpr UiText kSummaryText{"项不同 (双击还原)"_zh, "fields differ (double-click reverts)"_en};
constexpr UiText kRevertText{"还原"_zh, "Revert"_en};
// The role under which each field row keeps its index into m_changes. Group rows carry none, so
// activating them reverts nothing.
constexpr int kFieldRole = Qt::UserRole + 1;
// The view follows edits made anywhere by polling at this interval. update skips the work while
// the window is hidden.
constexpr std::chrono::milliseconds kPollInterval{250};

QString pick(const UiText& t, int languageFlag) {
    return QString::fromUtf8(t.pick(languageFlag));
}

} // namespace

ChangesView::ChangesView(QWidget* owner, ParamStore& store, UndoController& undo,
                         std::function<int()> languageFlag)
    : QWidget(owner, Qt::Window), m_store(store), m_undo(undo),
      m_languageFlag(std::move(languageFlag)), m_reference(new QComboBox(this)),
      m_list(new QTreeWidget(this)), m_copy(new QPushButton(this)), m_summary(new QLabel(this)),
      m_poll(new QTimer(this)) {
    auto* top = new QHBoxLayout;
    top->addWidget(m_reference, 1);
    top->addWidget(m_copy);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_summary);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    resize(560, 420);

    connect(m_reference, &QComboBox::activated, this, &ChangesView::referenceChosen);
    connect(m_copy, &QPushButton::clicked, this, &ChangesView::copyAsText);
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { revert(item); });
    connect(m_poll, &QTimer::timeout, this, &ChangesView::update);
    m_poll->start(kPollInterval);
    applyLanguage();
}

ChangesView::~ChangesView() = default;

void ChangesView::applyLanguage() {
    const int lang = m_languageFlag();
    setWindowTitle(pick(kTitleText, lang));
    // Keeps the combo's signals quiet while its items are replaced and the current reference's
    // index is put back.
    const QSignalBlocker quiet(m_reference);
    m_reference->clear();
    for (const UiText& t : kReferenceTexts)
        m_reference->addItem(pick(t, lang));
    m_reference->setCurrentIndex(static_cast<int>(m_chosen));
    m_copy->setText(pick(kCopyText, lang));
    // Forgetting the shown state makes update rebuild, so group names and the summary appear in
    // the new language.
    m_shownCurrent.reset();
    update();
}

ModeState ChangesView::currentState() const {
    ModeState s;
    std::lock_guard lock(modelLock());
    s.image = m_store.working.snapshot();
    s.system = m_store.workingSystem.snapshot();
    return s;
}

ModeState ChangesView::referenceState() const {
    ModeState s;
    std::lock_guard lock(modelLock());
    switch (m_chosen) {
    case Reference::SinceRead:
        s.image = m_store.reference.snapshot();
        s.system = m_store.referenceSystem.snapshot();
        break;
    // Without a filled other slot, the working copy itself is the reference, so no field differs.
    case Reference::OtherSlot: {
        const AbSlots& ab = m_undo.control().abSlots();
        s.image = ab.otherFilled() ? ab.other().snapshot() : m_store.working.snapshot();
        // The slots hold no system block.
        s.system = m_store.workingSystem.snapshot();
        break;
    }
    // File with no file loaded yet compares the working copy with itself, giving an empty list.
    case Reference::File:
        if (m_file)
            s = *m_file;
        else
            s = currentState();
        break;
    }
    return s;
}

void ChangesView::update() {
    // Once something has been shown, a hidden window does no work. The first call still computes
    // the list, so changes() is filled before the window appears.
    if (!isVisible() && m_shownCurrent)
        return;
    auto current = std::make_unique<ModeState>(currentState());
    auto reference = std::make_unique<ModeState>(referenceState());
    // Comparing whole snapshots avoids clearing and refilling the tree, which would lose the
    // user's selection, when nothing changed.
    const bool same =
        m_shownCurrent && m_shownReference && current->image == m_shownCurrent->image &&
        current->system == m_shownCurrent->system && reference->image == m_shownReference->image &&
        reference->system == m_shownReference->system;
    if (same)
        return;
    m_changes = changedFields(*reference, *current);
    m_shownCurrent = std::move(current);
    m_shownReference = std::move(reference);
    rebuild();
}

void ChangesView::rebuild() {
    m_list->clear();
    QTreeWidgetItem* group = nullptr;
    const std::string* groupKey = nullptr;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const FieldChange& c = m_changes[i];
        // A group row starts whenever the group differs from the previous change's. A group that
        // comes back after another one therefore gets a second row.
        if (groupKey == nullptr || *groupKey != c.group) {
            groupKey = &c.group;
            const QString words =
                QString::fromStdString(fieldWords(c.group).pick(m_languageFlag()));
            group = new QTreeWidgetItem(m_list, {words});
            group->setExpanded(true);
        }
        auto* row = new QTreeWidgetItem(group, {QString::fromStdString(c.line())});
        // The row keeps its position in m_changes, which stays valid until the next rebuild.
        row->setData(0, kFieldRole, static_cast<qulonglong>(i));
    }
    // The count is of changed fields, not rows: group rows are not counted. For example, 3 changes
    // in 2 groups read "3 fields differ".
    m_summary->setText(QString::number(m_changes.size()) + ' ' +
                       pick(kSummaryText, m_languageFlag()));
}

void ChangesView::revert(QTreeWidgetItem* item) {
    const QVariant index = item == nullptr ? QVariant() : item->data(0, kFieldRole);
    // Group rows have no index and are ignored, as is an index past the end of m_changes.
    if (!index.isValid() || index.toULongLong() >= m_changes.size())
        return;
    // m_changes is only non-empty after update has set m_shownReference, so the dereference below
    // has a reference to read.
    const Field& field = *m_changes[index.toULongLong()].field;
    // The field is restored to the value in the reference the list was computed from, not to a
    // freshly read one.
    const ModeState reference = *m_shownReference;
    const StepName words = fieldWords(field.path);
    // The undo step's name joins the revert word and the field's words, for example "Revert" plus
    // the field's English words, in both languages.
    const StepName name{Chinese{std::string(kRevertText.chinese) + " " + words.chinese},
                        English{std::string(kRevertText.english) + " " + words.english}};
    // The write into the store happens under modelLock, inside the step handed to recordStep.
    m_undo.recordStep(
        [&] {
            std::lock_guard lock(modelLock());
            revertField(m_store, reference, field);
        },
        name);
    // update then sees the changed working copy, and the reverted field drops out of the list.
    update();
}

void ChangesView::referenceChosen(int index) {
    chooseReference(static_cast<Reference>(index));
}

void ChangesView::chooseReference(Reference reference) {
    // File asks for a .dia file, starting in the single-mode preset folder. On cancel or failure,
    // the combo returns to the previous reference and nothing else changes.
    if (reference == Reference::File) {
        const std::filesystem::path start = presetFolders(m_store).singleModeStart;
        const auto chosen =
            dialogSeam().openFile(this, QString::fromStdU16String(start.parent_path().u16string()),
                                  QString::fromStdU16String(start.filename().u16string()));
        if (!chosen || !useFile(chosen->toStdString())) {
            m_reference->setCurrentIndex(static_cast<int>(m_chosen));
            return;
        }
    }
    m_chosen = reference;
    m_reference->setCurrentIndex(static_cast<int>(m_chosen));
    m_shownCurrent.reset();
    update();
}

bool ChangesView::useFile(const std::string& path) {
    // Any read or parse failure returns before m_file is touched, so an earlier loaded file stays
    // the reference.
    const FileBytes file = readWholeFile(path);
    if (file.status != PresetStatus::Done)
        return false;
    auto parsed = std::make_unique<SingleModeFile>();
    if (!parseSingleMode(file.bytes, *parsed))
        return false;
    m_file = std::make_unique<ModeState>();
    m_file->image = parsed->image;
    m_file->system = parsed->system;
    m_chosen = Reference::File;
    m_reference->setCurrentIndex(static_cast<int>(m_chosen));
    m_shownCurrent.reset();
    update();
    return true;
}

void ChangesView::copyAsText() {
    QApplication::clipboard()->setText(QString::fromStdString(changesText(m_changes)));
}

} // namespace kesmo
