/*
 * Shared base of the pages. It provides caption helpers that treat a group box's title and any
 * widget's "text" property alike. It provides the factory that puts skinned controls in place of
 * template controls, optionally after a page's own factory. PageDlg builds the dialog template
 * into itself and installs itself as key filter on every child. On Return, Enter or Escape it
 * takes the focus first, so a half-typed edit loses focus before the key arrives. It paints its
 * own background and applies caption tables in the host's language.
 */
#include "pages/PageDlg.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/EnglishEdit.h"
#include "controls/NumEdit.h"
#include "controls/SLamp.h"
#include "pages/PageHost.h"
#include "resources/Skin.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace kesmo {

// Tries the group box title first, then a "text" property if the widget has one; anything else,
// including null, is left unchanged.
void setControlText(QWidget* control, const QString& text) {
    if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (control != nullptr && control->metaObject()->indexOfProperty("text") >= 0)
        control->setProperty("text", text);
}

QString controlText(const QWidget* control) {
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (control != nullptr && control->metaObject()->indexOfProperty("text") >= 0)
        return control->property("text").toString();
    return {};
}

// Controls of any other kind get nullptr from this factory.
ControlFactory pageControlFactory() {
    return [](const ControlTemplate& c, QWidget* parent) -> QWidget* {
        switch (c.kind) {
        case ControlKind::BitmapSlider: {
            auto* slider = new BitmapSlider(parent);
            // Orientation comes from the template rectangle: a control taller than wide becomes a
            // vertical slider.
            const bool vertical = c.rect.height() > c.rect.width();
            slider->setVertical(vertical);
            slider->setChannelBitmaps(bitmap::kSliderChannel, bitmap::kSliderActiveChannel);
            slider->setThumbBitmaps(bitmap::kSliderThumb, bitmap::kSliderThumb);
            return slider;
        }
        case ControlKind::ValueLabel:
            return new Edit_Static(parent);
        case ControlKind::Button: {
            auto* button = new BitButton(parent);
            button->setBitmaps(bitmap::kButtonUp, bitmap::kButtonUp, bitmap::kButtonUp,
                               bitmap::kButtonDown, bitmap::kButtonDown, bitmap::kButtonDown);
            return button;
        }
        case ControlKind::NumEdit:
            return new NumEdit(parent);
        case ControlKind::Edit:
            return new EnglishEdit(parent);
        case ControlKind::Meter:
            return new SLamp(parent);
        default:
            return nullptr;
        }
    };
}

// The page's factory is asked first. A null result, or an empty `first`, falls back to the
// standard page controls.
ControlFactory pageControlFactory(ControlFactory first) {
    return [first = std::move(first), fallback = pageControlFactory()](
               const ControlTemplate& c, QWidget* parent) -> QWidget* {
        if (QWidget* widget = first ? first(c, parent) : nullptr)
            return widget;
        return fallback(c, parent);
    };
}

// m_host is declared before m_built, so it is already set when building runs. Only children that
// exist once the template is built receive the key filter; later ones need watchKeys.
PageDlg::PageDlg(int templateId, PageHost& host, QWidget* parent, const ControlFactory& factory)
    : MessageTarget(parent), m_host(host),
      m_built(buildDialog(dialogTemplate(templateId), this,
                          factory ? pageControlFactory(factory) : pageControlFactory())) {
    setFocusPolicy(Qt::ClickFocus);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void PageDlg::watchKeys(QWidget* control) {
    if (control == nullptr)
        return;
    control->installEventFilter(this);
    for (QWidget* child : control->findChildren<QWidget*>())
        child->installEventFilter(this);
}

namespace {

constexpr UiText kSignToggleTip{
    "极性：+ 按原相位混入，− 反相混入；单击切换"_zh,
    "Polarity: + mixes this level in as it is, − inverted; click to switch"_en};

// Return, Enter and Escape are the keys that move focus to the page.
bool isFocusKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
           event->key() == Qt::Key_Escape;
}
} // namespace

// Moves focus to the page but returns the base result, so the key is not swallowed and still
// reaches the watched control.
bool PageDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isFocusKey(static_cast<QKeyEvent*>(event)))
        setFocus(Qt::OtherFocusReason);
    return MessageTarget::eventFilter(watched, event);
}

void PageDlg::refreshTexts() {
    applyTexts(texts());
}

// The host's language flag picks one of each entry's two texts. An id with no control gets a null
// widget, which setControlText ignores.
void PageDlg::applyTexts(std::span<const PageText> table) {
    const int language = m_host.languageFlag();
    for (const PageText& t : table)
        setControlText(control(t.id), QString::fromUtf8(t.text.pick(language)));
}

// Every listed control that exists gets the same polarity tooltip in the current language.
void PageDlg::explainSignToggles(std::span<const int> ids) {
    const QString tip = QString::fromUtf8(kSignToggleTip.pick(m_host.languageFlag()));
    for (int id : ids)
        if (QWidget* w = control(id))
            w->setToolTip(tip);
}

// The key is accepted here, so it does not propagate to the parent window.
void PageDlg::keyPressEvent(QKeyEvent* event) {
    if (isFocusKey(event)) {
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    MessageTarget::keyPressEvent(event);
}

// Fills the whole page with kPageColour on every paint, behind the child controls.
void PageDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kPageColour));
}

} // namespace kesmo
