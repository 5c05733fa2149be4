#pragma once

#include "controls/BitmapSlider.h"
#include "pages/DEQ_Dlg.h"
#include "pages/Echo_Dlg.h"
#include "pages/Effect_Dlg.h"
#include "pages/MainDlg.h"
#include "pages/Mic_Dlg.h"
#include "pages/MusicDlg.h"
#include "pages/Rev_Dlg.h"
#include "pages/SysDlg.h"
#include "tests/pages/PageTestSupport.h"

#include <QComboBox>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Every page as the main window shows it, one view per tab (the effect page once per effect
// channel), each with the pages whose controls it shows.
namespace kesmo::test {

struct PageView {
    std::string name;
    int tab; // the host's current page while it is shown
    std::unique_ptr<PageDlg> page;
    std::vector<PageDlg*> parts; // the page, then any panel of its own
};

inline std::vector<PageView> allPageViews(FakePageHost& host) {
    std::vector<PageView> views;
    auto add = [&](std::string name, int tab, std::unique_ptr<PageDlg> page) {
        PageDlg* p = page.get();
        views.push_back({std::move(name), tab, std::move(page), {p}});
    };
    add("music", 0, std::make_unique<MusicDlg>(host, nullptr));
    add("deq", 1, std::make_unique<DEQ_Dlg>(host, nullptr));
    add("mic", 2, std::make_unique<Mic_Dlg>(host, nullptr));
    const struct {
        const char* name;
        int channel;
    } effects[] = {{"effect-echoA", 4}, {"effect-echoB", 5}, {"effect-reverb", 6}};
    for (const auto& e : effects) {
        auto effect = std::make_unique<Effect_Dlg>(host, nullptr);
        effect->selectChannel(e.channel);
        Effect_Dlg* p = effect.get();
        views.push_back({e.name, 3, std::move(effect), {p, p->echoPanel(), p->reverbPanel()}});
    }
    const char* outputs[] = {"output-main", "output-center", "output-sub", "output-rear",
                             "output-surround"};
    for (int tab = 4; tab <= 8; ++tab) {
        host.page = tab;
        auto output = std::make_unique<MainDlg>(host, nullptr);
        output->showGroup(tab);
        add(outputs[tab - 4], tab, std::move(output));
    }
    add("system", 9, std::make_unique<SysDlg>(host, nullptr));
    return views;
}

// What a control shows as text: its caption, or a list's chosen item.
inline std::string shownText(const QWidget* control) {
    if (auto* list = qobject_cast<const QComboBox*>(control))
        return list->currentText().toStdString();
    return controlText(control).toStdString();
}

// What a control shows: its text, or where a slider's thumb stands in its range.
inline std::string shownState(const QWidget* control) {
    if (auto* slider = qobject_cast<const BitmapSlider*>(control))
        return "slider " + std::to_string(slider->getPos()) + " in " +
               std::to_string(slider->minimum()) + ".." + std::to_string(slider->maximum());
    return shownText(control);
}

} // namespace kesmo::test
