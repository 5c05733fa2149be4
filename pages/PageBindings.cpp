/*
 * Binds page controls to bytes of the model through row tables. FieldRef addresses one byte or
 * word in either the working mode image or the system block. readField and writeField convert
 * between a slider position and the stored bits using a FieldShape. rowFormat and comboShape
 * derive each row's shape, range and label format from the field catalogue. FieldBinder computes
 * these once in its constructor, into vectors parallel to the row spans. Afterwards, user events
 * write the model and update the sibling controls, and refresh reads the model back into every
 * control.
 */
#include "pages/PageBindings.h"

#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/NumEdit.h"
#include "model/FieldCatalogue.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace kesmo {

// The image pointer wins when both are set. An invalid FieldRef reads as 0.
std::uint8_t FieldRef::byte(std::size_t at) const {
    if (m_image != nullptr)
        return m_image->byte(m_offset + at);
    if (m_system != nullptr)
        return m_system->byte(m_offset + at);
    return 0;
}

// An invalid FieldRef drops the write silently.
void FieldRef::setByte(std::uint8_t value, std::size_t at) const {
    if (m_image != nullptr)
        m_image->setByte(m_offset + at, value);
    else if (m_system != nullptr)
        m_system->setByte(m_offset + at, value);
}

// A two-byte field is little-endian and ignores mask and shift. Bytes 0x34 then 0x12 give 0x1234 =
// 4660, and with scale 10 the position is 466, truncated by integer division.
int readField(const FieldRef& field, const FieldShape& shape) {
    int raw = 0;
    if (shape.width == 2)
        raw = field.byte(0) | (field.byte(1) << 8);
    else
        raw = (field.byte(0) & shape.mask) >> shape.shift;
    // A scale of 0 or 1 leaves the raw value as it is.
    return shape.scale > 1 ? raw / shape.scale : raw;
}

// Inverse of readField: position 466 at scale 10 stores 4660. A scale below 1 is treated as 1.
void writeField(const FieldRef& field, const FieldShape& shape, int value) {
    const int raw = value * std::max(shape.scale, 1);
    if (shape.width == 2) {
        // Two byte stores; the synchroniser re-sends a word it read half-written.
        field.setByte(static_cast<std::uint8_t>(raw & 0xFF), 0);
        field.setByte(static_cast<std::uint8_t>((raw >> 8) & 0xFF), 1);
        return;
    }
    // Preserve the bits outside the mask, which belong to another value sharing this byte.
    const int kept = field.byte(0) & ~shape.mask;
    // Bits of the shifted value that fall outside the mask are cut off rather than spilling into
    // the neighbouring value.
    const int bits = (raw << shape.shift) & shape.mask;
    field.setByte(static_cast<std::uint8_t>(kept | bits));
}

namespace {

// Fails on a null path, a path the catalogue lacks, or a text field. All of these are table
// mistakes, so they throw instead of returning a default.
Field catalogueField(const char* path) {
    std::optional<Field> field;
    if (path != nullptr)
        field = findField(path);
    if (!field || field->isText())
        throw std::logic_error(std::string("a page's row names no numeric field: ") +
                               (path != nullptr ? path : "(none)"));
    return *field;
}

// The catalogue's units carry a space for listings ("-48 dBV"); labels and edits write none.
std::string labelUnit(const std::string& unit) {
    // Only leading spaces are removed; a unit made entirely of spaces becomes empty.
    const std::size_t first = unit.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : unit.substr(first);
}

} // namespace

// Builds a slider row's shape, position range and label format. Positions are the catalogue range
// divided by step, so a range of 0..1000 with step 2 gives positions 0..500. A row with its own
// kind returns early, keeping the default format and no unit.
RowFormat rowFormat(const SliderRow& row) {
    const Field field = catalogueField(row.field);
    const int step = std::max(row.step, 1);
    RowFormat out;
    // The step doubles as the shape's scale, so one slider position is step codes in the field.
    out.shape = {static_cast<int>(field.width), row.bits.mask, row.bits.shift, step};
    out.minimum = field.range.minimum / step;
    out.maximum = field.range.maximum / step;
    if (row.kind != 0) {
        out.kind = row.kind;
        return out;
    }
    // A catalogue kind of 0 falls back to integer display.
    out.kind = field.kind != 0 ? field.kind : kKindInteger;
    out.format = field.format;
    out.format.unit = labelUnit(field.format.unit);
    if (step > 1 && out.kind == kKindReal) {
        // Whole units: a delay slider in 2 ms steps shows the position times 2 in ms.
        out.kind = kKindInteger;
        // Example: a step of 2 with realScale 1 becomes integerScale 2, so position 7 is labelled
        // 14 in the catalogue's unit.
        out.format.integerScale = static_cast<int>(std::lround(step * field.format.realScale));
        out.format.integerOffset = static_cast<int>(std::lround(field.format.realOffset));
    }
    return out;
}

FieldShape comboShape(const ComboRow& row) {
    const Field field = catalogueField(row.field);
    return {static_cast<int>(field.width), row.bits.mask, row.bits.shift, 1};
}

// Formats and combo shapes are computed here, so a bad table throws when the binder is constructed
// rather than on first use. Both vectors are indexed by row position.
FieldBinder::FieldBinder(const BuiltDialog& built, std::span<const SliderRow> sliders,
                         std::span<const ComboRow> combos, Resolve resolve)
    : m_built(built), m_sliders(sliders), m_combos(combos), m_resolve(std::move(resolve)) {
    for (const SliderRow& row : m_sliders)
        m_formats.push_back(rowFormat(row));
    for (const ComboRow& row : m_combos)
        m_comboShapes.push_back(comboShape(row));
}

// The row must be an element of m_sliders: its index is recovered from its address, not by
// searching.
const RowFormat& FieldBinder::format(const SliderRow& row) const {
    return m_formats[static_cast<std::size_t>(&row - m_sliders.data())];
}

// Every control lookup is optional; an id the dialog lacks, such as labelId 0, skips that control.
void FieldBinder::setUp() const {
    for (const SliderRow& row : m_sliders) {
        const RowFormat& f = format(row);
        if (auto* slider = m_built.control<BitmapSlider>(row.sliderId))
            slider->setRange(f.minimum, f.maximum);
        const QString unit = QString::fromStdString(f.format.unit);
        if (auto* label = m_built.control<Edit_Static>(row.labelId)) {
            label->setRange(f.minimum, f.maximum);
            label->setKind(f.kind);
            if (f.kind == kKindReal)
                label->setRealFormat(f.format.realScale, f.format.realOffset, unit);
            else
                label->setIntegerFormat(f.format.integerScale, f.format.integerOffset, unit);
        }
        if (auto* edit = m_built.control<NumEdit>(row.editId)) {
            edit->setKind(row.editKind, unit);
            edit->setRange(f.minimum, f.maximum);
        }
    }
}

// editId 0 means the row has no edit, so an id of 0 never matches a row.
const SliderRow* FieldBinder::rowOfEdit(int editId) const {
    for (const SliderRow& row : m_sliders)
        if (row.editId != 0 && row.editId == editId)
            return &row;
    return nullptr;
}

// Does nothing when takeUserValue reports no typed value. A typed value is clamped to the slider
// range before it is written. The slider and label are updated, but the edit itself is left as
// typed.
const SliderRow* FieldBinder::editCommitted(int editId) const {
    const SliderRow* row = rowOfEdit(editId);
    auto* edit = m_built.control<NumEdit>(editId);
    if (row == nullptr || edit == nullptr)
        return nullptr;
    const std::optional<int> typed = edit->takeUserValue();
    if (!typed)
        return nullptr;
    const RowFormat& f = format(*row);
    const int value = std::clamp(*typed, f.minimum, f.maximum);
    writeField(field(*row), f.shape, value);
    if (auto* slider = m_built.control<BitmapSlider>(row->sliderId))
        slider->setPos(value);
    if (auto* label = m_built.control<Edit_Static>(row->labelId))
        label->setValue(value);
    return row;
}

const SliderRow* FieldBinder::sliderRow(int sliderId) const {
    for (const SliderRow& row : m_sliders)
        if (row.sliderId == sliderId)
            return &row;
    return nullptr;
}

const ComboRow* FieldBinder::comboRow(int comboId) const {
    for (const ComboRow& row : m_combos)
        if (row.comboId == comboId)
            return &row;
    return nullptr;
}

// The slider already shows the position, so only the label and edit are updated.
const SliderRow* FieldBinder::sliderMoved(int sliderId, int position) const {
    const SliderRow* row = sliderRow(sliderId);
    if (row == nullptr)
        return nullptr;
    const RowFormat& f = format(*row);
    const int value = std::clamp(position, f.minimum, f.maximum);
    writeField(field(*row), f.shape, value);
    if (auto* label = m_built.control<Edit_Static>(row->labelId))
        label->setValue(value);
    if (auto* edit = m_built.control<NumEdit>(row->editId))
        edit->setValue(value);
    return row;
}

// A negative index, which Qt uses for no selection, returns the row without writing anything.
const ComboRow* FieldBinder::comboChanged(int comboId, int index) const {
    const ComboRow* row = comboRow(comboId);
    if (row == nullptr || index < 0)
        return row;
    writeField(field(*row), m_comboShapes[static_cast<std::size_t>(row - m_combos.data())], index);
    return row;
}

// Only the slider position is clamped; the label and edit get the stored value as it was read.
void FieldBinder::refreshSlider(const SliderRow& row) const {
    const RowFormat& f = format(row);
    const int value = readField(field(row), f.shape);
    if (auto* slider = m_built.control<BitmapSlider>(row.sliderId))
        slider->setPos(std::clamp(value, f.minimum, f.maximum));
    if (auto* label = m_built.control<Edit_Static>(row.labelId))
        label->setValue(value);
    if (auto* edit = m_built.control<NumEdit>(row.editId))
        edit->setValue(value);
}

// The combo's signals are blocked while its index is set. A stored value at or beyond the item
// count clears the selection, using index -1.
void FieldBinder::refresh() const {
    for (const SliderRow& row : m_sliders)
        refreshSlider(row);
    for (std::size_t i = 0; i < m_combos.size(); ++i) {
        const ComboRow& row = m_combos[i];
        if (auto* combo = m_built.control<QComboBox>(row.comboId)) {
            const QSignalBlocker quiet(combo);
            const int value = readField(field(row), m_comboShapes[i]);
            combo->setCurrentIndex(value < combo->count() ? value : -1);
        }
    }
}

// Uses QComboBox::activated, which Qt emits only for user picks, so refresh never writes back. The
// combo is the connection's context, so the connection ends when the combo is destroyed.
void FieldBinder::connectCombos(std::function<void(int, int)> changed) const {
    for (const ComboRow& row : m_combos) {
        auto* combo = m_built.control<QComboBox>(row.comboId);
        if (combo == nullptr)
            continue;
        const int id = row.comboId;
        QObject::connect(combo, &QComboBox::activated, combo,
                         [changed, id](int index) { changed(id, index); });
    }
}

} // namespace kesmo
