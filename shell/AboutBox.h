#pragma once

class QDialog;
class QWidget;

namespace kesmo {

// Opens the About box (window-modal, deleted on close) in the window's language.
QDialog* openAboutBox(QWidget* owner, int languageFlag);

} // namespace kesmo
