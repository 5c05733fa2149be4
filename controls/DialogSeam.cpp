/*
 * Implements the dialog seam twice and picks one at run time. RealDialogs shows Qt message boxes,
 * file dialogs and input dialogs modally. ScriptedDialogs is chosen when KESMO_DIALOG_ANSWERS is
 * set: it prints to standard error and answers questions from that list. dialogSeam() returns the
 * seam installed by setDialogSeam if there is one, and otherwise one of these two static
 * instances. messageBox and questionBox build the boxes the real seam runs, so tests can inspect
 * the same widgets. Each question button carries its index in a dynamic property, so the answer
 * does not depend on the order the box shows the buttons in.
 */
#include "controls/DialogSeam.h"

#include "model/TextFormat.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

namespace kesmo {

namespace {

constexpr UiText kOkText{"确定"_zh, "OK"_en};

// Each button of a question knows its answer: the box may lay them out in another order.
constexpr const char* kAnswerProperty = "kesmoAnswer";

class RealDialogs final : public DialogSeam {
public:
    void message(QWidget* parent, const QString& text, const QString& caption,
                 int languageFlag) override {
        // The box lives only for this statement: exec() blocks until the box closes, and the
        // unique_ptr then deletes it.
        messageBox(parent, text, caption, languageFlag)->exec();
    }
    std::optional<QString> openFile(QWidget* parent, const QString& folder,
                                    const QString& filter) override {
        const QString chosen = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
        // Qt returns an empty string on cancel, and that becomes nullopt.
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    }
    std::optional<QString> openFileWithOption(QWidget* parent, const QString& folder,
                                              const QString& filter, const QString& option,
                                              bool& checked) override {
        // Qt's own dialog, which takes a widget below its file list.
        QFileDialog dialog(parent, QString(), folder, filter);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        auto* box = new QCheckBox(option, &dialog);
        box->setChecked(checked);
        // The check box takes a new row after the last one and spans every column; if the layout
        // is not a grid, the box is not placed.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
        // On cancel, `checked` stays as the caller passed it.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        checked = box->isChecked();
        return dialog.selectedFiles().front();
    }
    std::optional<QString> saveFile(QWidget* parent, const QString& folder,
                                    const QString& filter) override {
        const QString chosen = QFileDialog::getSaveFileName(parent, QString(), folder, filter);
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    }
    std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label,
                                   const QStringList& choices) override {
        bool ok = false;
        const QString text =
            QInputDialog::getItem(parent, caption, label, choices, 0, true, &ok).trimmed();
        return ok && !text.isEmpty() ? std::optional<QString>(text) : std::nullopt;
    }
    int ask(QWidget* parent, const QString& text, const QString& caption,
            const QStringList& buttons, int escape) override {
        const std::unique_ptr<QMessageBox> box =
            questionBox(parent, text, caption, buttons, escape);
        box->exec();
        const QAbstractButton* clicked = box->clickedButton();
        // The index comes from the property, not from the button's position; a box closed without
        // a click answers `escape`.
        return clicked != nullptr ? clicked->property(kAnswerProperty).toInt() : escape;
    }
};

// The test-only hook: a separately started program answers from its environment.
class ScriptedDialogs final : public DialogSeam {
public:
    explicit ScriptedDialogs(const char* answers)
        : m_answers(QString::fromUtf8(answers).split(QLatin1Char(','), Qt::SkipEmptyParts)) {}
    void message(QWidget*, const QString& text, const QString&, int) override {
        std::fprintf(stderr, "kesmo: message: %s\n", text.toUtf8().constData());
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override {
        // Open dialogs always cancel here; openFileWithOption falls back to this method and
        // askText to the base, so they cancel too.
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&) override {
        // The variable is read on every call, so one path answers every save dialog.
        if (const char* path = std::getenv("KESMO_DIALOG_SAVE"))
            return QString::fromUtf8(path);
        return std::nullopt;
    }
    int ask(QWidget*, const QString& text, const QString&, const QStringList& buttons,
            int escape) override {
        int chosen = escape;
        if (!m_answers.isEmpty()) {
            bool ok = false;
            // Each question uses up one entry even when that entry is not a valid index. With
            // answers "2,x" and three buttons, the first question gets 2, and the second (x does
            // not parse) and every later question get `escape`.
            const int n = m_answers.takeFirst().trimmed().toInt(&ok);
            if (ok && n >= 0 && n < buttons.size())
                chosen = n;
        }
        std::fprintf(stderr, "kesmo: question: %s -> %s\n", text.toUtf8().constData(),
                     chosen >= 0 && chosen < buttons.size() ? buttons[chosen].toUtf8().constData()
                                                            : "");
        return chosen;
    }

private:
    QStringList m_answers;
};

DialogSeam& realDialogs() {
    // The list is read once, by the call that constructs the static; later questions draw from
    // that copy.
    if (const char* answers = std::getenv("KESMO_DIALOG_ANSWERS")) {
        static ScriptedDialogs scripted(answers);
        return scripted;
    }
    static RealDialogs dialogs;
    return dialogs;
}

// Not owned: whoever installs a seam keeps it alive until setDialogSeam(nullptr).
DialogSeam* g_seam = nullptr;

} // namespace

std::optional<QString> DialogSeam::askText(QWidget*, const QString&, const QString&,
                                           const QStringList&) {
    return std::nullopt;
}

std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& text,
                                        const QString& caption, int languageFlag) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setText(QString::fromUtf8(kOkText.pick(languageFlag)));
    return box;
}

std::unique_ptr<QMessageBox> questionBox(QWidget* parent, const QString& text,
                                         const QString& caption, const QStringList& buttons,
                                         int escape) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, caption, text,
                                             QMessageBox::NoButton, parent);
    QList<QPushButton*> added;
    for (const QString& label : buttons) {
        added.push_back(box->addButton(label, QMessageBox::ActionRole));
        // Stores the button's index in `buttons`, which ask reads back.
        added.back()->setProperty(kAnswerProperty, static_cast<int>(added.size()) - 1);
    }
    if (!added.isEmpty())
        box->setDefaultButton(added.front());
    // An escape index outside the buttons sets no escape button.
    if (escape >= 0 && escape < added.size())
        box->setEscapeButton(added[escape]);
    return box;
}

DialogSeam& dialogSeam() {
    return g_seam != nullptr ? *g_seam : realDialogs();
}

void setDialogSeam(DialogSeam* seam) {
    g_seam = seam;
}

} // namespace kesmo
