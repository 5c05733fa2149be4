#pragma once

#include "pages/PageHost.h"

namespace kesmo {

class KesmoDlg;

// What the pages need of the main window: its model and state, the commands of the connection
// (each recorded in the edit history as the window records it), the top bar's maxima.
class WindowPageHost final : public PageHost {
public:
    explicit WindowPageHost(KesmoDlg& window) : m_window(window) {}

    ParamStore& store() override;
    BandSets* bandSets() override;
    int languageFlag() const override;
    int uiMode() const override;
    int currentPage() const override;
    void sendCommand(int code, int arg) override;
    void maximumLowered(int channel) override;
    void exportMode() override;
    void importMode() override;
    bool mayReplaceWorkingCopy() override;
    void exportAll() override;
    void importAll() override;
    void refreshAll() override;
    void showProgram(bool updateLabel) override;
    void showMessage(const std::string& text) override;

private:
    KesmoDlg& m_window;
};

} // namespace kesmo
