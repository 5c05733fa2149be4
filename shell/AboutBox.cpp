/*
 * Builds the About dialog from dialog template 100 and fixes its size at the size the template
 * gave it. It then puts the window's language on the title, the descriptive line and the OK
 * button, and opens the dialog window-modal. The dialog deletes itself once closed.
 */
#include "shell/AboutBox.h"

#include "model/TextFormat.h"
#include "resources/DialogBuilder.h"
#include "resources/DialogTemplate.h"
#include "resources/Skin.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace kesmo {

namespace {

constexpr UiText kAboutTitle{"关于 Kesmo"_zh, "About Kesmo"_en};
constexpr UiText kAboutLine{"Velqor SV 卡拉OK处理器编辑器"_zh,
                            "Editor of the Velqor SV karaoke processor"_en};
constexpr UiText kAboutOk{"确定"_zh, "OK"_en};

QString pick(const UiText& t, int languageFlag) {
    return QString::fromUtf8(t.pick(languageFlag));
}

} // namespace

QDialog* openAboutBox(QWidget* owner, int languageFlag) {
    auto* about = new QDialog(owner);
    about->setAttribute(Qt::WA_DeleteOnClose);
    const BuiltDialog built = buildDialog(dialogTemplate(100), about);
    about->setFixedSize(about->size());
    about->setWindowTitle(pick(kAboutTitle, languageFlag));
    // The template's label is found by its Chinese wording, so only a label whose text matches
    // kAboutLine's Chinese exactly is translated.
    for (QLabel* label : about->findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(kAboutLine.chinese))
            label->setText(pick(kAboutLine, languageFlag));
    // Control 1 of the template is the OK button; if the template has none, nothing is labelled or
    // connected.
    if (auto* ok = built.control<QPushButton>(1)) {
        ok->setText(pick(kAboutOk, languageFlag));
        QObject::connect(ok, &QPushButton::clicked, about, &QDialog::accept);
    }
    about->setWindowIcon(programIcon());
    about->open();
    return about;
}

} // namespace kesmo
