/*
 * Runs through a view's records in timed batches and reports progress by the value of one field.
 * After Init, Start() reads the first and last records to set the step's limits and goes back to
 * the beginning. The caller then repeats takeBatch() while it returns Benign; each record read
 * goes to TakeRecord(), which updates the percentile, and the widgets are refreshed once per
 * batch.
 */
#include "platform/framework/reports/ProcessClass.h"

#include "platform/runtime/Cp1252.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace fw {

namespace {
// A batch grows at most so many times over, so that one slow record at the start does not mislead it.
constexpr double kMaxGrowth = 1000.0;
// Keeps the computed batch size within the range of an int before it is converted from double.
constexpr int kMaxBatch = 1 << 24;
} // namespace

void ProcessClass::Init(RelationManager &primary, QLabel *percentText, QProgressBar *thermometer, StepClass &step,
                        int valueField, bool upperValue)
{
    ViewManager::Init(primary);
    m_percentText = percentText;
    m_thermometer = thermometer;
    // Only the address is kept, so the step must outlive its use, up to Kill().
    m_step = &step;
    m_valueField = valueField;
    m_upperValue = upperValue;
    if (m_thermometer)
        m_thermometer->setRange(0, 100);
}

void ProcessClass::Kill()
{
    ViewManager::Kill();
    m_step = nullptr;
}

void ProcessClass::setQuickScan(bool on)
{
    const char *command = on ? "QUICKSCAN=on" : "QUICKSCAN=off";
    file().file().send(command);
    for (const RelationManager::Relation &r : Primary().relations())
        r.related->Me().file().send(command);
}

FieldRef ProcessClass::scratch(QByteArray &buffer) const
{
    const FieldRef field = file().Field(m_valueField);
    // The image has the size of a whole record, so that the field's definition fits it as it fits
    // the record buffer.
    if (buffer.size() != file().Table().recordSize)
        buffer = QByteArray(file().Table().recordSize, '\0');
    return field ? FieldRef(buffer.data(), *field.def()) : FieldRef();
}

// The buffer's value field, upper-cased when asked, into an image of its
// own; returns the value's place there.
FieldRef ProcessClass::copyValue(QByteArray &buffer) const
{
    FieldRef to = scratch(buffer);
    if (!to)
        return to;
    const QByteArray value = file().Field(m_valueField).text();
    to.assign(m_upperValue ? cp1252::upper(value) : value);
    return to;
}

Level ProcessClass::Start()
{
    RecordsProcessed = 0;
    RecordsPerCycle = 1;
    m_percentile = 0;
    if (const Level l = open(); l != Benign)
        return l;
    ViewManager::Reset();
    if (ViewManager::next() == Benign) {
        copyValue(m_low);
        resetToEnd();
        // With a single record both limits are equal; an empty view skips this block and leaves
        // the progress at 0.
        if (ViewManager::previous() == Benign)
            copyValue(m_high);
        else
            m_high = m_low;
        if (m_step)
            m_step->setLimit(scratch(m_low), scratch(m_high));
    }
    ViewManager::Reset();
    updateProgress();
    return Benign;
}

Level ProcessClass::TakeRecord()
{
    ++RecordsProcessed;
    if (m_step)
        m_percentile = m_step->getPercentile(copyValue(m_value));
    return Benign;
}

Level ProcessClass::takeBatch()
{
    QElapsedTimer clock;
    clock.start();
    Level result = Benign;
    for (int i = 0; i < RecordsPerCycle; ++i) {
        if (ViewManager::next() != Benign) {
            result = Notify;
            break;
        }
        if (TakeRecord() == Fatal) {
            result = Fatal;
            break;
        }
    }
    // TimeSlice 100 becomes 1000 ms. If 50 records took 250 ms, the next batch is 50 * 1000 / 250
    // = 200; the floor of 1 ms on the elapsed time limits growth and avoids division by zero.
    const double slice = TimeSlice * 10.0;
    const double elapsed = std::max(clock.nsecsElapsed() / 1e6, slice / kMaxGrowth);
    m_lastBatchShort = elapsed < slice;
    const double next = RecordsPerCycle * slice / elapsed;
    RecordsPerCycle = int(std::clamp(next, 1.0, double(kMaxBatch)));
    updateProgress();
    return result;
}

void ProcessClass::updateProgress()
{
    if (m_thermometer)
        m_thermometer->setValue(m_percentile);
    if (m_percentText)
        m_percentText->setText(QString::number(m_percentile) + QStringLiteral("% Completo"));
}

} // namespace fw
