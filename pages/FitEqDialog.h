#pragma once

#include "filters/EqFit.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kesmo {

// Fit EQ: the range, the bands the fit may use and the boost and cut limits; Fit shows the
// residual before and after, Apply hands the fitted bands on.
class FitEqDialog final : public QDialog {
    Q_OBJECT
public:
    // Hands the fitted bands on; false when they were refused (the dialog then stays open).
    using Apply = std::function<bool(const std::vector<EqBandCodes>&)>;
    FitEqDialog(EqFitRequest request, int languageFlag, Apply apply, QWidget* parent);

    const EqFitResult& result() const { return m_result; }

private:
    void fit();
    void apply();

    EqFitRequest m_request;
    int m_languageFlag;
    Apply m_apply;
    EqFitResult m_result;
    QSpinBox* m_low;
    QSpinBox* m_high;
    QDoubleSpinBox* m_boost;
    QDoubleSpinBox* m_cut;
    std::vector<QCheckBox*> m_bands;
    QLabel* m_residual;
    QPushButton* m_applyButton;
};

} // namespace kesmo
