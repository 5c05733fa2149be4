#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace kesmo {

// Every modal message box and file dialog of the program goes through the seam in use, so that
// tests answer them instead of a person.
class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    // A modal box with an OK button, which speaks the window's language (`languageFlag`).
    virtual void message(QWidget* parent, const QString& text, const QString& caption,
                         int languageFlag) = 0;
    // nullopt when cancelled. `folder` is where the dialog opens, `filter` a pattern such as
    // "*.dia".
    virtual std::optional<QString> openFile(QWidget* parent, const QString& folder,
                                            const QString& filter) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& folder,
                                            const QString& filter) = 0;
    // An open dialog with a check box `option` under it, `checked` in and out; by default the
    // plain open dialog, the option as it was.
    virtual std::optional<QString> openFileWithOption(QWidget* parent, const QString& folder,
                                                      const QString& filter, const QString& option,
                                                      bool& checked) {
        (void)option;
        (void)checked;
        return openFile(parent, folder, filter);
    }
    // A line of text, typed or picked from `choices` (the first is offered); nullopt when
    // cancelled, which is what a seam that does not answer it says.
    virtual std::optional<QString> askText(QWidget* parent, const QString& caption,
                                           const QString& label, const QStringList& choices);
    // A question with a button for each answer, the first button the default. Returns the
    // index of the button chosen; closing the box (Escape) answers `escape`, and so does a seam
    // that does not answer questions.
    virtual int ask(QWidget* parent, const QString& text, const QString& caption,
                    const QStringList& buttons, int escape) {
        (void)parent;
        (void)text;
        (void)caption;
        (void)buttons;
        return escape;
    }
};

// The box the real seam shows for a message (tests grab it to look at it). Its button says "OK"
// or "确定" by `languageFlag`: Qt's own texts follow the system, not the window's language.
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& text,
                                        const QString& caption, int languageFlag);

// The box the real seam shows for a question (tests grab it to look at it).
std::unique_ptr<QMessageBox> questionBox(QWidget* parent, const QString& text,
                                         const QString& caption, const QStringList& buttons,
                                         int escape);

// The seam in use: the real dialogs unless a test installed its own (nullptr restores them).
// With KESMO_DIALOG_ANSWERS set (a test-only hook, off unless set) the real seam shows nothing:
// it answers questions from that comma-separated list of button indexes in turn (the escape
// answer once the list is used up), prints messages to standard error and cancels file
// dialogs, except that a save dialog answers KESMO_DIALOG_SAVE when that is set.
DialogSeam& dialogSeam();
void setDialogSeam(DialogSeam* seam);

} // namespace kesmo
