#pragma once

#include "model/ChangeList.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kesmo {

class UndoController;
class ParamStore;

// The list of every field that differs between the working copy and a reference (the state as
// last read, the other A/B slot, or a .dia file), grouped by channel. Double-click or Enter on
// a row reverts that field as one undoable step; "Copy as text" puts the list on the clipboard.
class ChangesView final : public QWidget {
    Q_OBJECT
public:
    enum class Reference { SinceRead = 0, OtherSlot = 1, File = 2 };

    ChangesView(QWidget* owner, ParamStore& store, UndoController& undo,
                std::function<int()> languageFlag);
    ~ChangesView() override;

    // Texts in the window's language, then the list.
    void applyLanguage();
    // Recomputes the list when the working copy or the reference changed.
    void update();
    // A reference chosen in code (tests); File asks for the file through the dialog seam.
    void chooseReference(Reference reference);
    // Loads a .dia file as the reference; false when it cannot be read.
    bool useFile(const std::string& path);

    QTreeWidget* list() const { return m_list; }
    const std::vector<FieldChange>& changes() const { return m_changes; }
    void copyAsText();

private:
    ModeState referenceState() const;
    ModeState currentState() const;
    void rebuild();
    void revert(QTreeWidgetItem* item);
    void referenceChosen(int index);

    ParamStore& m_store;
    UndoController& m_undo;
    std::function<int()> m_languageFlag;
    QComboBox* m_reference;
    QTreeWidget* m_list;
    QPushButton* m_copy;
    QLabel* m_summary;
    QTimer* m_poll;
    Reference m_chosen = Reference::SinceRead;
    std::unique_ptr<ModeState> m_file;
    std::unique_ptr<ModeState> m_shownReference;
    std::unique_ptr<ModeState> m_shownCurrent;
    std::vector<FieldChange> m_changes;
};

} // namespace kesmo
