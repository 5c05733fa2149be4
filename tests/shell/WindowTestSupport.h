#pragma once

#include "controls/BitmapSlider.h"
#include "controls/DialogSeam.h"
#include "controls/SliderGeometry.h"
#include "devicelink/LinkState.h"
#include "filters/BandSets.h"
#include "model/WorkingModel.h"
#include "resources/Skin.h"
#include "shell/KesmoDlg.h"
#include "tests/connection/PortDoubles.h"
#include "tests/controls/ShotSupport.h"

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace kesmo::test {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "shell-test";
    static char* argv[] = {name, nullptr};
    static auto* application = new QApplication(argc, argv);
    return *application;
}

// Answers the program's message boxes and file dialogs instead of a person.
class AnsweringDialogs final : public DialogSeam {
public:
    AnsweringDialogs() { setDialogSeam(this); }
    ~AnsweringDialogs() override { setDialogSeam(nullptr); }
    void message(QWidget*, const QString& text, const QString&, int languageFlag) override {
        messages.push_back(text.toStdString());
        messageLanguage = languageFlag;
    }
    std::optional<QString> openFile(QWidget*, const QString& folder,
                                    const QString& filter) override {
        asked.push_back(folder.toStdString() + "|" + filter.toStdString());
        return chosen;
    }
    std::optional<QString> saveFile(QWidget*, const QString& folder,
                                    const QString& filter) override {
        asked.push_back(folder.toStdString() + "|" + filter.toStdString());
        return chosen;
    }
    std::optional<QString> openFileWithOption(QWidget*, const QString& folder,
                                              const QString& filter, const QString& option,
                                              bool& checked) override {
        asked.push_back(folder.toStdString() + "|" + filter.toStdString() + "|" +
                        option.toStdString());
        if (chosen && optionChecked)
            checked = *optionChecked;
        return chosen;
    }
    std::optional<QString> askText(QWidget*, const QString& caption, const QString& label,
                                   const QStringList& choices) override {
        asked.push_back(caption.toStdString() + "|" + label.toStdString() + "|" +
                        choices.join(',').toStdString());
        return typed;
    }
    // Questions are recorded as "text|button|button..." and answered from `answers` in turn,
    // with the escape answer once they run out.
    int ask(QWidget*, const QString& text, const QString&, const QStringList& buttons,
            int escape) override {
        questions.push_back((QStringList{text} + buttons).join(QLatin1Char('|')).toStdString());
        if (onAsk)
            onAsk();
        if (answers.empty())
            return escape;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::string> messages;
    // The language the last message was shown in.
    int messageLanguage = -1;
    // The option of an open dialog with one, as ticked; nullopt leaves it as it was.
    std::optional<bool> optionChecked;
    std::vector<std::string> asked;
    std::optional<QString> chosen;
    std::optional<QString> typed; // what askText answers
    std::vector<std::string> questions;
    std::vector<int> answers;
    // Runs while a question is open (a screenshot of the window behind it, say).
    std::function<void()> onAsk;
};

// A fresh process-wide model for each window: defaults, band sets, presets in a scratch folder.
class FreshModel {
public:
    // One folder per process: test programs run at once must not share presets or recovery files.
    FreshModel()
        : m_dir(std::filesystem::temp_directory_path() /
                ("kesmo-shell-test-" + std::to_string(::getpid()))) {
        app();
        std::filesystem::create_directories(m_dir);
        linkState().reset();
        initialiseModel(paramStore(), m_dir);
    }
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};

// A main window on the design screen with these candidates, language mode and system locale,
// shown, with its start-up message handled.
inline std::unique_ptr<KesmoDlg> openWindow(ListCandidates& candidates, int languageMode,
                                            const std::string& locale) {
    KesmoSetup setup;
    setup.languageMode = languageMode;
    setup.systemLocale = locale;
    setup.candidates = &candidates;
    setup.clock = &noPauseClock();
    setup.screenSize = QSize(1920, 1080);
    auto window = std::make_unique<KesmoDlg>(setup);
    window->show();
    QCoreApplication::sendPostedEvents(window.get());
    return window;
}

// Waits for what the transport thread brings, handling the window's messages meanwhile.
inline bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return QTest::qWaitFor(done, ms);
}

// Drags a horizontal bitmap slider's thumb to the pixel of a position (or past an end).
inline void dragSlider(BitmapSlider& slider, int targetPixel) {
    const SliderAxis axis{slider.width(), 0, 0, skinBitmapSize(bitmap::kTopBarThumb).width()};
    const int y = slider.height() / 2;
    const QPoint from(thumbCentre(axis, slider.minimum(), slider.maximum(), slider.getPos()), y);
    QTest::mousePress(&slider, Qt::LeftButton, {}, from);
    QTest::mouseMove(&slider, QPoint((from.x() + targetPixel) / 2, y));
    QTest::mouseMove(&slider, QPoint(targetPixel, y));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(targetPixel, y));
    // The slider posts its changes to the window.
    QCoreApplication::sendPostedEvents();
}

// The first pixel whose thumb centre means the position.
inline int pixelOf(const BitmapSlider& slider, int position) {
    const SliderAxis axis{slider.width(), 0, 0, skinBitmapSize(bitmap::kTopBarThumb).width()};
    for (int x = 0; x < slider.width(); ++x)
        if (positionAt(axis, slider.minimum(), slider.maximum(), x) >= position)
            return x;
    return slider.width();
}

} // namespace kesmo::test
