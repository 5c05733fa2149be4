#include "controls/DialogSeam.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace kesmo {

namespace {

class RealDialogs final : public DialogSeam {
public:
    void message(QWidget* parent, const QString& text, const QString& caption) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    std::optional<QString> openFile(QWidget* parent, const QString& folder,
                                    const QString& filter) override {
        const QString chosen = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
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
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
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
};

RealDialogs& realDialogs() {
    static RealDialogs dialogs;
    return dialogs;
}

DialogSeam* g_seam = nullptr;

} // namespace

std::optional<QString> DialogSeam::askText(QWidget*, const QString&, const QString&,
                                           const QStringList&) {
    return std::nullopt;
}

DialogSeam& dialogSeam() {
    return g_seam != nullptr ? *g_seam : realDialogs();
}

void setDialogSeam(DialogSeam* seam) {
    g_seam = seam;
}

} // namespace kesmo
