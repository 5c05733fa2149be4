/*
 * Checks every shown, enabled list and slider of every page view against the field catalogue.
 * checkAll builds the views on a FakePageHost and hands each control to checkList or checkSlider.
 * Those snapshot the working image and system block as one byte vector, move the control, and take
 * the first changed byte to the catalogue field. They then decode that field's code and test it
 * against the field's range, choices and displayed text. Problems are gathered as findings and
 * reported together at the end, and each test also needs at least one control checked.
 */
#include "controls/BitmapSlider.h"
#include "controls/Messaging.h"
#include "model/FieldCatalogue.h"
#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageViews.h"

#include <QComboBox>
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// Every slider of every page against the field it writes in the field catalogue: moved to its
// ends and its middle, it writes the field where the catalogue has it, its ends are the field's
// range, and its value label shows what the catalogue shows for the code.
namespace kesmo::test {
namespace {

// A byte position inside one of the two blocks, with the offset counted from that block's own
// start.
struct Byte {
    FieldBlock block;
    std::size_t offset;
};

// Image bytes come first and system bytes after them, and byteAt and blockOf both depend on that
// order.
std::vector<std::uint8_t> bytesOf(ParamStore& store) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < layout::kModeImageSize; ++i)
        out.push_back(store.working.byte(i));
    for (std::size_t i = 0; i < layout::kSystemBlockSize; ++i)
        out.push_back(store.workingSystem.byte(i));
    return out;
}

// Maps an index in bytesOf's vector back to its block; with a 100-byte image, index 103 is System
// offset 3.
Byte byteAt(std::size_t i) {
    if (i < layout::kModeImageSize)
        return {FieldBlock::Image, i};
    return {FieldBlock::System, i - layout::kModeImageSize};
}

// Cuts one block out of the combined snapshot, because fieldCode decodes a field from the bytes of
// its own block.
std::vector<std::uint8_t> blockOf(ParamStore& store, FieldBlock block) {
    const std::vector<std::uint8_t> all = bytesOf(store);
    const auto split = static_cast<std::ptrdiff_t>(layout::kModeImageSize);
    return block == FieldBlock::Image ? std::vector<std::uint8_t>(all.begin(), all.begin() + split)
                                      : std::vector<std::uint8_t>(all.begin() + split, all.end());
}

using Texts = std::map<const QWidget*, std::string>;
// Keyed by widget pointer, so two snapshots of the same view have the same keys and checkSlider
// can look one up with at().
Texts textsOf(const std::vector<PageDlg*>& parts) {
    Texts out;
    for (PageDlg* part : parts)
        for (const ControlTemplate& c : part->built().source()->controls)
            if (const QWidget* w = part->control(c.id))
                out[w] = shownText(w);
    return out;
}

// The slider at a position as the user leaves it there.
void moveTo(BitmapSlider& slider, int id, int position) {
    // setPos only moves the slider. The posted SliderChanged stands for the user's move, and
    // sendPostedEvents delivers it now, so the store is written before the caller reads its bytes.
    slider.setPos(position);
    postMessage(slider.parentWidget(), Message::SliderChanged, id, position);
    QCoreApplication::sendPostedEvents();
}

// The same value and unit. The catalogue's units carry a space for listings ("-48 dBV"), the
// labels none ("-48dBV"); a label may show fewer decimals than the catalogue's listing does
// ("75ms" for the code 750, which the catalogue lists as "75.0 ms"), the value rounded.
bool sameValue(std::string label, std::string listed) {
    // With spaces gone, "-48 dBV" and "-48dBV" are equal here already.
    std::erase(label, ' ');
    std::erase(listed, ' ');
    if (label == listed)
        return true;
    char* labelUnit = nullptr;
    char* listedUnit = nullptr;
    const double a = std::strtod(label.c_str(), &labelUnit);
    const double b = std::strtod(listed.c_str(), &listedUnit);
    // Fails when the label does not start with a number, or when the units after the two numbers
    // differ.
    if (labelUnit == label.c_str() || std::string(labelUnit) != listedUnit)
        return false;
    const std::size_t point = label.find('.');
    const auto end = static_cast<std::size_t>(labelUnit - label.c_str());
    // Decimals are counted from the point to where the unit starts, and a missing point counts as
    // none. "75ms" gets a tolerance of 0.5, so 75.0 matches; "7.5ms" gets 0.05. The 1e-9 absorbs
    // floating-point error.
    const int decimals = point < end ? static_cast<int>(end - point - 1) : 0;
    return std::abs(a - b) <= 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

struct Finding {
    std::string where;
    std::string what;
};

// The field whose bytes changed, or nullptr (with a finding when no field names the byte).
const Field* writtenField(const std::vector<std::uint8_t>& before,
                          const std::vector<std::uint8_t>& after, bool& unnamed) {
    // Only the lowest changed index is looked up. nullptr with unnamed false means no byte changed
    // at all.
    unnamed = false;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            const Byte b = byteAt(i);
            const Field* f = fieldAt(b.block, b.offset);
            unnamed = f == nullptr;
            return f;
        }
    return nullptr;
}

// A list's choice as the user picks it.
void pick(QComboBox& list, int index) {
    // setCurrentIndex does not emit activated, so the signal a user's pick would raise is emitted
    // by hand.
    list.setCurrentIndex(index);
    emit list.activated(index);
    QCoreApplication::sendPostedEvents();
}

void checkList(FakePageHost& host, PageView& view, QComboBox& list, int id,
               std::vector<Finding>& findings, int& checked) {
    const std::string where = view.name + " list " + std::to_string(id);
    auto note = [&](const std::string& what) { findings.push_back({where, what}); };
    const int last = list.count() - 1;
    bool counted = false;
    // The first, middle and last items are checked.
    for (int index : {0, last / 2, last}) {
        // Picking the opposite end first makes the pick under test change the value; a one-item
        // list changes nothing and falls to the nullptr case.
        pick(list, index == 0 ? last : 0);
        const std::vector<std::uint8_t> before = bytesOf(host.store());
        pick(list, index);
        bool unnamed = false;
        const Field* f = writtenField(before, bytesOf(host.store()), unnamed);
        if (unnamed)
            note("writes a byte no field names");
        if (f == nullptr)
            continue;
        // A list counts once, at its first write of a named field.
        if (!counted) {
            counted = true;
            ++checked;
        }
        const unsigned code = fieldCode(*f, blockOf(host.store(), f->block));
        if (!fieldAccepts(*f, code))
            note(f->path + ": item " + std::to_string(index) + " writes code " +
                 std::to_string(code) + ", outside the catalogue's range");
        if (f->scale == FieldScale::Choice) {
            // For a Choice field the last item index must be the range's maximum, so four items
            // need a maximum of 3.
            if (last != f->range.maximum)
                note(f->path + ": " + std::to_string(list.count()) + " items, the catalogue's " +
                     "range ends at " + std::to_string(f->range.maximum));
            const std::string item = list.itemText(index).toStdString();
            // Names are compared only when the code indexes the catalogue's choices.
            if (code < f->choices.size() && item != f->choices[code])
                note(f->path + ": item \"" + item + "\" writes " + std::to_string(code) +
                     ", which the catalogue calls \"" + f->choices[code] + "\"");
        }
    }
}

void checkSlider(FakePageHost& host, PageView& view, BitmapSlider& slider, int id,
                 std::vector<Finding>& findings, int& checked) {
    const std::string where = view.name + " slider " + std::to_string(id);
    auto note = [&](const std::string& what) { findings.push_back({where, what}); };
    // The slider's minimum, its integer midpoint and its maximum.
    const int positions[] = {slider.minimum(), (slider.minimum() + slider.maximum()) / 2,
                             slider.maximum()};
    const Field* field = nullptr;
    for (int position : positions) {
        // The same opposite-end move as in checkList, so that the position under test writes a
        // different code.
        moveTo(slider, id, position == slider.minimum() ? slider.maximum() : slider.minimum());
        const std::vector<std::uint8_t> before = bytesOf(host.store());
        const Texts textsBefore = textsOf(view.parts);
        moveTo(slider, id, position);
        const std::vector<std::uint8_t> after = bytesOf(host.store());
        bool unnamed = false;
        const Field* f = writtenField(before, after, unnamed);
        // Once a byte without a field is written, the rest of this slider's positions are not
        // checked.
        if (unnamed) {
            note("writes a byte no field names");
            return;
        }
        if (f == nullptr)
            continue; // the same code at both positions, or a slider no field is behind
        // field is the first field this slider wrote; every later position must write the same
        // one.
        if (field == nullptr) {
            field = f;
            ++checked;
        }
        if (f != field)
            note("writes " + f->path + " at one position and " + field->path + " at another");
        const unsigned code = fieldCode(*f, blockOf(host.store(), f->block));
        // For these two scales only the range check applies, and the slider's ends are not
        // compared with the catalogue's ends.
        const bool packed =
            f->scale == FieldScale::MasterVolume || f->scale == FieldScale::SensitivityAndKey;
        // The else-if chain gives at most one range note per position.
        if (!fieldAccepts(*f, code))
            note(f->path + ": position " + std::to_string(position) + " writes code " +
                 std::to_string(code) + ", outside the catalogue's range " +
                 std::to_string(f->range.minimum) + ".." + std::to_string(f->range.maximum));
        else if (!packed && position == slider.minimum() &&
                 code != static_cast<unsigned>(f->range.minimum))
            note(f->path + ": the slider's minimum writes " + std::to_string(code) +
                 ", the catalogue's minimum is " + std::to_string(f->range.minimum));
        else if (!packed && position == slider.maximum() &&
                 code != static_cast<unsigned>(f->range.maximum))
            note(f->path + ": the slider's maximum writes " + std::to_string(code) +
                 ", the catalogue's maximum is " + std::to_string(f->range.maximum));
        // Shown text is compared only for Label-scale fields.
        if (f->scale != FieldScale::Label)
            continue;
        const std::string shown = fieldDisplay(*f, code);
        bool labelled = false;
        // A value counts as labelled when any changed widget other than the slider itself shows
        // the catalogue's display.
        for (const auto& [w, text] : textsOf(view.parts))
            if (textsBefore.at(w) != text && w != &slider)
                labelled = labelled || sameValue(text, shown);
        const Texts now = textsOf(view.parts);
        bool anyChanged = false;
        for (const auto& [w, text] : now)
            anyChanged = anyChanged || textsBefore.at(w) != text;
        // Nothing is noted when no text changed. anyChanged also counts the slider's own text,
        // which can never be the labelling widget.
        if (anyChanged && !labelled) {
            std::string texts;
            for (const auto& [w, text] : now)
                if (textsBefore.at(w) != text)
                    texts += " \"" + text + "\"";
            note(f->path + ": code " + std::to_string(code) + " shows" + texts +
                 ", the catalogue \"" + shown + "\"");
        }
    }
}

// Chosen by overload from checkAll's Control type: sliders are tested with isSliderEnabled, other
// controls with isEnabled.
bool usable(const BitmapSlider& slider) {
    return slider.isSliderEnabled();
}
bool usable(const QWidget& control) {
    return control.isEnabled();
}

// Each view refreshed in Full mode, each of its shown and enabled controls of a kind checked.
template <class Control, class Check> int checkAll(Check check, std::vector<Finding>& findings) {
    // Each call uses a fresh host, so the list and slider tests never share a store.
    FakePageHost host;
    std::vector<PageView> views = allPageViews(host);
    int checked = 0;
    for (PageView& view : views) {
        host.page = view.tab;
        view.page->applyUiMode(1);
        view.page->refreshTexts();
        view.page->refresh();
        for (PageDlg* part : view.parts)
            for (const ControlTemplate& c : part->built().source()->controls)
                if (auto* control = part->built().control<Control>(c.id);
                    control != nullptr && !control->isHidden() && usable(*control))
                    check(host, view, *control, c.id, findings, checked);
    }
    // Every finding becomes its own non-fatal failure, so one run lists them all.
    for (const Finding& f : findings)
        ADD_FAILURE() << f.where << ": " << f.what;
    return checked;
}

TEST(PageCatalogue, EveryListWritesItsCatalogueFieldAndNamesItsChoicesAsTheCatalogueDoes) {
    std::vector<Finding> findings;
    const int checked = checkAll<QComboBox>(checkList, findings);
    // Keeps the test from passing when no control was found to check.
    EXPECT_GT(checked, 0);
    std::printf("%d lists checked against the catalogue\n", checked);
}

TEST(PageCatalogue, EverySliderWritesItsCatalogueFieldWithinItsRangeAndShowsItsText) {
    std::vector<Finding> findings;
    const int checked = checkAll<BitmapSlider>(checkSlider, findings);
    EXPECT_GT(checked, 0);
    std::printf("%d sliders checked against the catalogue\n", checked);
}

} // namespace
} // namespace kesmo::test
