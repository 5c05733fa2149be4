/*
 * Lets the user tune an EQ fit request before running it: a frequency range, boost and cut limits,
 * and a checkbox per band. Fit copies the stored request, overwrites it with the widgets' values,
 * runs fitEq and reports the residual. m_request itself is never changed, so every Fit starts from
 * the request the dialog was given. Apply is enabled only after a successful fit that changed
 * bands, and the dialog closes only when the apply callback accepts them.
 */
#include "pages/FitEqDialog.h"

#include "pages/MeasurementTexts.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kesmo {

namespace {

using namespace measurement_texts;

// Checkboxes wrap after ten per row, so band 13 (b = 12) lands in row 1, column 2.
constexpr int kBandsPerRow = 10;

// Gives two decimals, e.g. 1.5 becomes "1.50".
QString dbText(double db) {
    return QString::number(db, 'f', 2);
}

} // namespace

FitEqDialog::FitEqDialog(EqFitRequest request, int languageFlag, Apply apply, QWidget* parent)
    : QDialog(parent), m_request(std::move(request)), m_languageFlag(languageFlag),
      m_apply(std::move(apply)) {
    const auto text = [&](const UiText& t) { return QString::fromUtf8(t.pick(m_languageFlag)); };
    setWindowTitle(text(kFitCaption));
    auto* form = new QFormLayout;

    auto* range = new QHBoxLayout;
    m_low = new QSpinBox(this);
    m_high = new QSpinBox(this);
    for (QSpinBox* box : {m_low, m_high}) {
        // Both ends are limited to 20 to 20000 Hz. The request's values are truncated to whole
        // hertz when set, e.g. 31.5 shows as 31.
        box->setRange(20, 20000);
        range->addWidget(box);
    }
    m_low->setObjectName(QStringLiteral("fitLow"));
    m_high->setObjectName(QStringLiteral("fitHigh"));
    m_low->setValue(static_cast<int>(m_request.lowHz));
    m_high->setValue(static_cast<int>(m_request.highHz));
    form->addRow(text(kRange), range);

    m_boost = new QDoubleSpinBox(this);
    m_boost->setObjectName(QStringLiteral("fitBoost"));
    // Boost runs from 0 up to the largest gain and cut from the smallest gain up to 0, both
    // converted to dB and moved in 0.2 dB steps.
    m_boost->setRange(0.0, gainDb(m_request.gainRange.maximum));
    m_boost->setSingleStep(0.2);
    m_boost->setDecimals(1);
    m_boost->setValue(m_request.maxBoostDb);
    form->addRow(text(kMaxBoost), m_boost);
    m_cut = new QDoubleSpinBox(this);
    m_cut->setObjectName(QStringLiteral("fitCut"));
    m_cut->setRange(gainDb(m_request.gainRange.minimum), 0.0);
    m_cut->setSingleStep(0.2);
    m_cut->setDecimals(1);
    m_cut->setValue(m_request.maxCutDb);
    form->addRow(text(kMaxCut), m_cut);

    auto* bands = new QGroupBox(text(kBandsToUse), this);
    auto* grid = new QGridLayout(bands);
    for (std::size_t b = 0; b < m_request.bands.size(); ++b) {
        auto* box = new QCheckBox(QString::number(b + 1), bands);
        box->setObjectName(QStringLiteral("fitBand%1").arg(b + 1));
        // A band with no entry in allowed starts unchecked.
        box->setChecked(b < m_request.allowed.size() && m_request.allowed[b]);
        const int at = static_cast<int>(b);
        grid->addWidget(box, at / kBandsPerRow, at % kBandsPerRow);
        m_bands.push_back(box);
    }

    m_residual = new QLabel(this);
    m_residual->setObjectName(QStringLiteral("fitResidual"));
    // The before-fit residual is shown only when residualRmsDb yields a value; otherwise the label
    // starts empty.
    if (const auto before =
            residualRmsDb(m_request.predicted, m_request.target, m_request.lowHz, m_request.highHz))
        m_residual->setText(text(kResidualBefore).arg(dbText(*before)));

    auto* fitButton = new QPushButton(text(kFit), this);
    fitButton->setObjectName(QStringLiteral("fitRun"));
    fitButton->setDefault(true);
    m_applyButton = new QPushButton(text(kApply), this);
    m_applyButton->setObjectName(QStringLiteral("fitApply"));
    // Apply stays off until a Fit succeeds with at least one changed band.
    m_applyButton->setEnabled(false);
    auto* closeButton = new QPushButton(text(kClose), this);
    connect(fitButton, &QPushButton::clicked, this, &FitEqDialog::fit);
    connect(m_applyButton, &QPushButton::clicked, this, &FitEqDialog::apply);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(fitButton);
    buttons->addWidget(m_applyButton);
    buttons->addWidget(closeButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(bands);
    column->addWidget(m_residual);
    column->addLayout(buttons);
}

void FitEqDialog::fit() {
    const auto text = [&](const UiText& t) { return QString::fromUtf8(t.pick(m_languageFlag)); };
    EqFitRequest request = m_request;
    // Taking min and max accepts the ends in either order: low 5000 and high 200 fit over 200 to
    // 5000 Hz.
    request.lowHz = std::min(m_low->value(), m_high->value());
    request.highHz = std::max(m_low->value(), m_high->value());
    request.maxBoostDb = m_boost->value();
    request.maxCutDb = m_cut->value();
    for (std::size_t b = 0; b < m_bands.size(); ++b)
        request.allowed[b] = m_bands[b]->isChecked();
    m_result = fitEq(request);
    // On failure the error text replaces the residual and Apply is disabled again, so the failed
    // result cannot be applied.
    if (!m_result.ok()) {
        m_residual->setText(QString::fromStdString(m_result.error.pick(m_languageFlag)));
        m_applyButton->setEnabled(false);
        return;
    }
    m_residual->setText(
        text(kResidualAfter)
            .arg(dbText(m_result.residualBeforeDb), dbText(m_result.residualAfterDb)));
    m_applyButton->setEnabled(!m_result.changed.empty());
}

void FitEqDialog::apply() {
    if (!m_result.ok() || m_result.changed.empty())
        return;
    // If the callback refuses the bands, the dialog stays open with the same result.
    if (m_apply(m_result.bands))
        accept();
}

} // namespace kesmo
