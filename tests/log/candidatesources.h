// The values of fixation n as the candidates tests log or score it, the same in the test and in the
// child process the crash test kills.
#pragma once

#include "log/logentry.h"

#include <QDateTime>
#include <QString>

namespace rira::test {

inline QDateTime CandidateTime(int second)
{
    return QDateTime(QDate(2026, 12, 1), QTime(10, 0, second % 60, 250), Qt::OffsetFromUTC, 3600);
}

// Fixation n, scoring `candidate` ("" for a line logged by hand); its sign post is "0<n % 3 + 4>".
inline LogEntrySource CandidateSourceOf(int n, const QString& candidate = {})
{
    LogEntrySource source;
    source.fields = { QStringLiteral("0%1 - Post").arg(n % 3 + 4), QString::number(n),
        QStringLiteral("0%1.50 m").arg(200 + n), QString::number(100 * n), QString::number(10 * n),
        QStringLiteral("memo, \"%1\"").arg(n) };
    source.videoFile = QStringLiteral("/videos/run7.mpg");
    source.dataFile = QStringLiteral("/tracks/run7.DAT");
    source.videoTimeSeconds = 4.0 * n;
    source.loggedAt = CandidateTime(n);
    source.framePeriodSeconds = 0.04;
    source.candidateId = candidate;
    return source;
}

// The end of fixation n, seven frames after its start.
inline LogEndSource CandidateEndOf(int n)
{
    LogEndSource end;
    end.videoFile = QStringLiteral("/videos/run7.mpg");
    end.frame = 100 * n + 7;
    end.videoTimeSeconds = (100 * n + 7) * 0.04;
    end.dataLine = QString::number(10 * n + 1);
    return end;
}

} // namespace rira::test
