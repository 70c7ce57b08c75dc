// View > Fixation Detection: the detector and its parameters, started from the settings in use.
#pragma once

#include "gaze/fixationdetection.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace rira {

class FixationDetectionDialog final : public QDialog {
    Q_OBJECT
public:
    FixationDetectionDialog(const FixationDetectionSettings& settings, QWidget* parent);

    // What the boxes say now.
    FixationDetectionSettings settings() const;

    void accept() override; // refuses settings that cannot be used, saying which

private:
    QDoubleSpinBox* box(const char* name, double value, double max, int decimals, const QString& suffix);

    QComboBox* m_method = nullptr;
    QDoubleSpinBox *m_fovX, *m_fovY, *m_confidence;
    QDoubleSpinBox *m_maxGap, *m_window, *m_velocity, *m_mergeTime, *m_mergeAngle, *m_ivtMin;
    QDoubleSpinBox *m_dispersion, *m_idtMin, *m_idtMax;
    QLabel* m_problem = nullptr;
};

// The settings as remembered (`kind`'s field of view until the user sets one) and their saving.
class Settings;
FixationDetectionSettings LoadDetectionSettings(const Settings& store);
void SaveDetectionSettings(Settings& store, const FixationDetectionSettings& settings);

} // namespace rira
