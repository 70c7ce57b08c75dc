// What `riradurid agree` reads: a CSV log with its track (for the sign posts it passes), and the
// list of log pairs of a study.
#pragma once

#include "measures/fixations.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace rira {

struct LoadedLog {
    std::optional<FixationLog> log;
    QString error; // "file, line L, column C (name): reason" when the log cannot be read
    QString note; // said beside the figures: why the track could not be read
};

// Reads a CSV log as `riradurid report` does and, when its track can be read, the sign posts the
// track passes. The track is the data file the log names: as written, relative to the log's folder
// when relative, or else a file of that name beside the log.
LoadedLog LoadLogForComparison(const QString& path);

// One row of a study's pair list.
struct LogPair {
    QString a;
    QString b;
    int line = 0; // the line of the list the row starts on, 1-based
};

struct PairList {
    std::vector<LogPair> pairs;
    QString error; // "PAIRS.csv:LINE: reason"; "" when read
};

// A CSV (RFC 4180: quoted fields may hold commas, doubled quotes and line breaks; UTF-8 with or
// without a byte-order mark; CRLF or LF) whose header names the columns `a` and `b` (in any order,
// other columns ignored), one pair of log names a row. An empty cell, a row of the wrong length or a
// list without pairs is refused with the line.
PairList ReadPairListBytes(QByteArrayView bytes, const QString& name);
PairList ReadPairList(const QString& path);

} // namespace rira
