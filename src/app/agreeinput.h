// The list of log pairs `riradurid agree --study` reads.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace rira {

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
// The list in the file at `path` (a regular file only: a named pipe is refused, not waited on), named
// `name` in messages.
PairList ReadPairList(const QString& path, const QString& name);

} // namespace rira
