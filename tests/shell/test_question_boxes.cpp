/*
 * Builds each question box that guards an edit with the real questionBox seam, in English and in
 * Chinese, and shows it. The test then checks that every button carries one of the requested
 * labels, is at least as wide as its text and lies inside the box, and that a label holds the full
 * question. The questions table pairs each question text with its button texts and an optional
 * argument for the text's placeholder. pick(language) selects the text for language 0 or 1.
 */
#include "controls/DialogSeam.h"
#include "shell/ShellTexts.h"
#include "tests/shell/WindowTestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

// The questions that guard edits, as the real seam shows them, in both languages: every button
// shows its whole text, the box its question; a PNG of each goes to KESMO_SHOT_DIR (default
// /tmp/neverlose-shots) to be looked at.
namespace kesmo::test {
namespace {

// One question: a name used in traces and file names, the question text, its buttons in order, and
// an argument for the placeholder, or nullptr when the text takes none.
struct Question {
    const char* name;
    UiText text;
    std::vector<UiText> buttons;
    const char* argument;
};

const std::vector<Question>& questions() {
    // Built once on first call and kept for the rest of the process.
    static const std::vector<Question> all{
        {"close", kUndeliveredText, {kWaitText, kSaveToFileText, kCloseAnywayText}, "3"},
        {"connect", kConnectQuestionText, {kSendMineText, kUseDevicesText, kCancelText}, nullptr},
        {"replace", kReplaceQuestionText, {kReplaceText, kCancelText}, nullptr},
        {"restore", kRestoreQuestionText, {kRestoreText, kDiscardText}, "2026-12-13 09:41:07"},
    };
    return all;
}

TEST(QuestionBoxes, EveryButtonAndQuestionShowsWhole) {
    app();
    const char* dir = std::getenv("KESMO_SHOT_DIR");
    const QString shots = QString::fromUtf8(dir != nullptr ? dir : "/tmp/neverlose-shots");
    // mkpath creates any missing parents and also succeeds when the directory already exists.
    QDir().mkpath(shots);
    for (const Question& q : questions()) {
        for (const int language : {0, 1}) {
            SCOPED_TRACE(std::string(q.name) + (language != 0 ? " zh" : " en"));
            QString text = QString::fromUtf8(q.text.pick(language));
            if (q.argument != nullptr)
                text = text.arg(QString::fromUtf8(q.argument));
            // A % sign left over means the text still holds a placeholder that received no
            // argument.
            ASSERT_FALSE(text.contains(QLatin1Char('%')));
            QStringList labels;
            for (const UiText& b : q.buttons)
                labels.push_back(QString::fromUtf8(b.pick(language)));
            // The last argument is the index of the last label, e.g. 2 for the three-button close
            // question.
            const auto box = questionBox(nullptr, text, QStringLiteral("Velqor SV-1.08"), labels,
                                         static_cast<int>(labels.size()) - 1);
            box->show();
            // Processing events lets the shown box lay out, so button widths and geometry are
            // final before they are measured.
            QCoreApplication::processEvents();
            ASSERT_EQ(box->buttons().size(), labels.size());
            for (QAbstractButton* b : box->buttons()) {
                EXPECT_TRUE(labels.contains(b->text()));
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()))
                    << b->text().toStdString();
                // Button geometry is relative to its parent, so it is shifted by the parent's
                // offset within the box before the box is asked to contain it.
                EXPECT_TRUE(box->rect().contains(
                    b->geometry().translated(b->parentWidget()->mapTo(box.get(), QPoint(0, 0)))));
            }
            bool shown = false;
            for (const QLabel* l : box->findChildren<QLabel*>())
                shown = shown || l->text() == text;
            EXPECT_TRUE(shown);
            const QString file = shots + QStringLiteral("/question-%1-%2.png")
                                             .arg(QString::fromUtf8(q.name))
                                             .arg(language != 0 ? "zh" : "en");
            // The grab is saved as question-<name>-<en|zh>.png; a failed save fails this check,
            // but the loop goes on.
            EXPECT_TRUE(box->grab().save(file));
        }
    }
}

} // namespace
} // namespace kesmo::test
