#pragma once

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/files/ViewManager.h"
#include "platform/framework/lists/StepClass.h"
#include "platform/framework/messages/Severity.h"

#include <QByteArray>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace fw {

// A process over a view: reads the view's records in key order, within its
// ranges, and hands each to TakeRecord, in batches whose size adapts so that
// one batch takes about a time slice. The progress shows how far the value
// field of the record last taken stands between those of the run's first and
// last records.
class ProcessClass : public ViewManager {
public:
    ProcessClass() = default;

    // The view's table; the percentage text ("50% Completo") and the
    // thermometer that show the progress, either may be null; the step that
    // places a value; the value field (by number), upper-cased first when
    // upperValue is set.
    void Init(RelationManager &primary, QLabel *percentText, QProgressBar *thermometer, StepClass &step, int valueField,
              bool upperValue);
    void Kill() override;

    // Quick scanning of the view's table and its related tables: a hint to
    // their driver that the run reads straight through.
    void setQuickScan(bool on);

    // Opens the view before its first record, the progress at 0 and the
    // step's limits taken from the run's first and last records.
    Level Start();
    // Reads and takes up to RecordsPerCycle records, then adapts that number
    // to the time slice. Benign while records may follow, Notify once the
    // view has ended, Fatal when TakeRecord stopped the run.
    Level takeBatch();
    // The framework's handling of one record in the buffer: counts it and
    // moves the progress. Overridden to print it, calling this first.
    virtual Level TakeRecord();
    // Shows the progress in the percentage text and the thermometer.
    void updateProgress();

    int RecordsProcessed = 0;
    int RecordsPerCycle = 1;
    int TimeSlice = 100; // hundredths of a second that a batch should take
    // The batch just taken used less than its slice: the next may follow at once.
    bool lastBatchShort() const { return m_lastBatchShort; }

private:
    FieldRef scratch(QByteArray &buffer) const;
    FieldRef copyValue(QByteArray &buffer) const;

    QPointer<QLabel> m_percentText;
    QPointer<QProgressBar> m_thermometer;
    StepClass *m_step = nullptr;
    int m_valueField = 0;
    bool m_upperValue = false;
    QByteArray m_low, m_high, m_value; // record-sized images holding one value each
    int m_percentile = 0;
    bool m_lastBatchShort = false;
};

} // namespace fw
