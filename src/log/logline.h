// The texts of the fixation log: its header and one data line per scored fixation.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace rira {

// The six controls a log line is made of, as their texts.
struct LogLineFields {
    QString signPost; // text of the sign-post list, "" when none chosen
    QString fixation;
    QString distance; // e.g. "0243.61 m"
    QString videoFrame;
    QString dataLine;
    QString memo;
};

// The six header lines, each ending with a carriage return.
QStringList LogHeaderLines(const QString& videoFile, const QString& dataFile);

// One data line: fields joined by two spaces, ending with a carriage return.
QString ComposeLogLine(const LogLineFields& fields);

// The data line Log Data puts into the document: ComposeLogLine of the fields, a line break in a
// field (a memo pasted with one) being a space there, since it would start a paragraph of its own.
QString ComposeDocumentLine(const LogLineFields& fields);

// Fixation number down by one, not below 1; up by one, not above 10. No overflow at the ends.
std::int16_t FixationDown(std::int16_t n);
std::int16_t FixationUp(std::int16_t n);

} // namespace rira
