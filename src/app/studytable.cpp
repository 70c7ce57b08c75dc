/*
 * Turns one log into CSV rows, one per measured sign post, each led by the log, video and data
 * file names.
 */
#include "studytable.h"

#include "log/csvwriter.h"
#include "measures/signtable.h"


namespace rira {

QStringList StudyTableColumns()
{
    return QStringList { QStringLiteral("log_file"), QStringLiteral("video_file"),
        QStringLiteral("data_file") }
    + SignTableColumns();
}

QByteArray StudyTableRows(const QString& logFile, const FixationLog& log, double glanceGapSeconds)
{
    const DriveMeasures drive = MeasureDrive(log, SignPostNumbers(), glanceGapSeconds);
    QByteArray rows;
    // These cells must keep the order of StudyTableColumns, whose header stands above them.
    for (const SignMeasures& s : drive.signs)
        rows += CsvRow(QStringList { logFile, log.videoFile, log.dataFile } + SignTableCells(s));
    return rows;
}

} // namespace rira
