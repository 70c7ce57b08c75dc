/*
 * Moves one set of detection settings between three forms: the struct, with durations in seconds,
 * the key-value store and the dialog's boxes, both with durations in milliseconds. Loading and
 * saving walk the same field table, so they agree on keys and units, while the dialog converts by
 * hand in its constructor and in settings(). CheckDetectionSettings judges the numbers on both
 * ways in: a stored set that fails falls back to defaults, and a typed set that fails keeps the
 * dialog open. The dialog itself never touches the store; its caller passes settings in and reads
 * them back.
 */
#include "fixationdetectiondialog.h"

#include "seams/settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rira {

namespace {

    constexpr char kGroup[] = "gaze/detection/";

    // Loading and saving both build their keys here, for example "gaze/detection/method".
    QString key(const char* name)
    {
        return QString::fromLatin1(kGroup) + QString::fromLatin1(name);
    }

    // Every number kept, with the unit it is shown and stored in (ms for durations).
    struct Field {
        // Part of the stored key: after a rename, values saved under the old name are no longer
        // found.
        const char* name;
        // A pointer to member, so one loop can read or write each number of whichever settings
        // object it is given.
        double FixationDetectionSettings::*member;
        double scale; // stored value = member × scale
    };
    // A new numeric setting needs a row here to be kept, and also a box in the dialog and a line
    // in settings(). With scale 1000, a gap of 0.075 s is stored as 75 and divided back to 0.075
    // on loading.
    constexpr Field kFields[] = {
        { "fieldOfViewXDeg", &FixationDetectionSettings::fieldOfViewXDeg, 1 },
        { "fieldOfViewYDeg", &FixationDetectionSettings::fieldOfViewYDeg, 1 },
        { "minConfidence", &FixationDetectionSettings::minConfidence, 1 },
        { "maxGapFillMs", &FixationDetectionSettings::maxGapFillSeconds, 1000 },
        { "velocityWindowMs", &FixationDetectionSettings::velocityWindowSeconds, 1000 },
        { "velocityThresholdDegPerS", &FixationDetectionSettings::velocityThresholdDegPerSecond, 1 },
        { "mergeMaxTimeMs", &FixationDetectionSettings::mergeMaxTimeSeconds, 1000 },
        { "mergeMaxAngleDeg", &FixationDetectionSettings::mergeMaxAngleDeg, 1 },
        { "ivtMinDurationMs", &FixationDetectionSettings::ivtMinDurationSeconds, 1000 },
        { "dispersionThresholdDeg", &FixationDetectionSettings::dispersionThresholdDeg, 1 },
        { "idtMinDurationMs", &FixationDetectionSettings::idtMinDurationSeconds, 1000 },
        { "idtMaxDurationMs", &FixationDetectionSettings::idtMaxDurationSeconds, 1000 },
    };

} // namespace

FixationDetectionSettings LoadDetectionSettings(const Settings& store)
{
    FixationDetectionSettings s;
    // Anything but "idt", including a value that was never saved, selects I-VT.
    s.method = store.value(key("method")).toString() == QLatin1String("idt")
        ? FixationDetectionSettings::Method::IDT
        : FixationDetectionSettings::Method::IVT;
    for (const Field& f : kFields) {
        // Text that is no number leaves ok false, and the field keeps the default that the struct
        // started with.
        bool ok = false;
        const double v = store.value(key(f.name)).toDouble(&ok);
        if (ok)
            s.*f.member = v / f.scale;
    }
    // A damaged store gives the defaults back rather than settings that detect nothing.
    if (!CheckDetectionSettings(s).empty()) {
        // The numbers are checked as a set, so one bad value resets all twelve. The method is
        // carried over, as it can only be one of the two valid choices by now.
        const auto method = s.method;
        s = FixationDetectionSettings {};
        s.method = method;
    }
    return s;
}

// Writes the settings as given, without checking them; a set that fails the check would be
// replaced by defaults at the next load.
void SaveDetectionSettings(Settings& store, const FixationDetectionSettings& s)
{
    store.setValue(key("method"),
        s.method == FixationDetectionSettings::Method::IDT ? QStringLiteral("idt") : QStringLiteral("ivt"));
    // The expression groups as (s.*(f.member)) * f.scale, the inverse of the division in
    // LoadDetectionSettings.
    for (const Field& f : kFields)
        store.setValue(key(f.name), s.*f.member * f.scale);
}

FixationDetectionDialog::FixationDetectionDialog(const FixationDetectionSettings& s, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFixationDetection"));
    setWindowTitle(tr("Fixation Detection"));
    auto* form = new QFormLayout;
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("cmbDetectionMethod"));
    m_method->addItem(tr("I-VT (velocity threshold)"));
    m_method->addItem(tr("I-DT (dispersion threshold)"));
    // Index 0 is I-VT and 1 is I-DT, from the order of the addItem calls above; settings() relies
    // on the same order.
    m_method->setCurrentIndex(s.method == FixationDetectionSettings::Method::IDT ? 1 : 0);
    form->addRow(tr("&Detector:"), m_method);
    const QString deg = QStringLiteral(" °");
    const QString ms = QStringLiteral(" ms");
    m_fovX = box("spnFieldOfViewX", s.fieldOfViewXDeg, 179.9, 1, deg);
    m_fovY = box("spnFieldOfViewY", s.fieldOfViewYDeg, 179.9, 1, deg);
    m_confidence = box("spnMinConfidence", s.minConfidence, 1, 2, {});
    form->addRow(tr("Scene camera field of view, &across:"), m_fovX);
    form->addRow(tr("Scene camera field of view, &down:"), m_fovY);
    form->addRow(tr("&Lowest confidence used:"), m_confidence);
    // Durations are multiplied by 1000 here and divided by 1000 in settings(); the two must change
    // together.
    m_maxGap = box("spnMaxGapFill", s.maxGapFillSeconds * 1000, 10000, 0, ms);
    m_window = box("spnVelocityWindow", s.velocityWindowSeconds * 1000, 10000, 0, ms);
    m_velocity
        = box("spnVelocityThreshold", s.velocityThresholdDegPerSecond, 10000, 1, QStringLiteral(" °/s"));
    m_mergeTime = box("spnMergeMaxTime", s.mergeMaxTimeSeconds * 1000, 10000, 0, ms);
    m_mergeAngle = box("spnMergeMaxAngle", s.mergeMaxAngleDeg, 180, 2, deg);
    m_ivtMin = box("spnIvtMinDuration", s.ivtMinDurationSeconds * 1000, 100000, 0, ms);
    form->addRow(tr("I-VT: longest &gap filled:"), m_maxGap);
    form->addRow(tr("I-VT: velocity &window:"), m_window);
    form->addRow(tr("I-VT: velocity &threshold:"), m_velocity);
    form->addRow(tr("I-VT: merge within (time):"), m_mergeTime);
    form->addRow(tr("I-VT: merge within (angle):"), m_mergeAngle);
    form->addRow(tr("I-VT: shortest fixation:"), m_ivtMin);
    m_dispersion = box("spnDispersionThreshold", s.dispersionThresholdDeg, 180, 2, deg);
    m_idtMin = box("spnIdtMinDuration", s.idtMinDurationSeconds * 1000, 100000, 0, ms);
    m_idtMax = box("spnIdtMaxDuration", s.idtMaxDurationSeconds * 1000, 1000000, 0, ms);
    // Qt shows the special text at a box's minimum, which box() sets to 0, so a longest duration
    // of 0 reads "no limit" and settings() returns it as 0.
    m_idtMax->setSpecialValueText(tr("no limit"));
    form->addRow(tr("I-DT: dis&persion threshold:"), m_dispersion);
    form->addRow(tr("I-DT: shortest fixation:"), m_idtMin);
    form->addRow(tr("I-DT: longest fixation:"), m_idtMax);

    // Stays empty until accept() refuses a set of values.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblDetectionProblem"));
    m_problem->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to this class's accept(), which may refuse to close; Cancel goes to QDialog's
    // reject() and checks nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &FixationDetectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FixationDetectionDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

// The dialog owns the box as its parent. `max` and `value` are in the unit shown, not in the
// struct's.
QDoubleSpinBox* FixationDetectionDialog::box(
    const char* name, double value, double max, int decimals, const QString& suffix)
{
    auto* b = new QDoubleSpinBox(this);
    b->setObjectName(QString::fromLatin1(name));
    // Decimals and range come before the value, because setValue rounds and clips to those in
    // force. With Qt's default maximum of 99.99, a value of 150 set first would be cut to 99.99.
    b->setDecimals(decimals);
    b->setRange(0, max);
    b->setSuffix(suffix);
    b->setValue(value);
    return b;
}

FixationDetectionSettings FixationDetectionDialog::settings() const
{
    FixationDetectionSettings s;
    s.method = m_method->currentIndex() == 1 ? FixationDetectionSettings::Method::IDT
                                             : FixationDetectionSettings::Method::IVT;
    s.fieldOfViewXDeg = m_fovX->value();
    s.fieldOfViewYDeg = m_fovY->value();
    s.minConfidence = m_confidence->value();
    s.maxGapFillSeconds = m_maxGap->value() / 1000;
    s.velocityWindowSeconds = m_window->value() / 1000;
    s.velocityThresholdDegPerSecond = m_velocity->value();
    s.mergeMaxTimeSeconds = m_mergeTime->value() / 1000;
    s.mergeMaxAngleDeg = m_mergeAngle->value();
    s.ivtMinDurationSeconds = m_ivtMin->value() / 1000;
    s.dispersionThresholdDeg = m_dispersion->value();
    s.idtMinDurationSeconds = m_idtMin->value() / 1000;
    s.idtMaxDurationSeconds = m_idtMax->value() / 1000;
    return s;
}

// Runs on OK. The dialog closes as accepted only when the check returns an empty text, so after an
// accepted close settings() gives a set that passed.
void FixationDetectionDialog::accept()
{
    const std::string problem = CheckDetectionSettings(settings());
    if (!problem.empty()) {
        m_problem->setText(tr("Not used: %1.").arg(QString::fromStdString(problem)));
        // Returning without the base call leaves the dialog open with the entries intact, so they
        // can be corrected.
        return;
    }
    QDialog::accept();
}

} // namespace rira
