#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace kesmo {

// Every modal message box and file dialog of the program goes through the seam in use, so that
// tests answer them instead of a person.
class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    // A modal box with an OK button.
    virtual void message(QWidget* parent, const QString& text, const QString& caption) = 0;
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
};

// The seam in use: the real dialogs unless a test installed its own (nullptr restores them).
DialogSeam& dialogSeam();
void setDialogSeam(DialogSeam* seam);

} // namespace kesmo
