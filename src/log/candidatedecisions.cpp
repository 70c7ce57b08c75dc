/*
 * Turns the decisions about candidates into CSV bytes and back, with strict checks on the way in.
 * Reading goes from ReadCandidateDecisionsFile, which handles file errors, to
 * ReadCandidateDecisions, which checks the rows one by one and stops at the first problem. A
 * failure carries an error and an empty list, so a caller never gets part of a file's decisions.
 * CandidateColumns gives both directions their column order.
 */
#include "log/candidatedecisions.h"

#include "log/csvwriter.h"
#include "log/logentry.h"

#include <QFile>
#include <QSet>

namespace rira {

namespace {

    constexpr int kShownCharacters = 40; // of a wrong value, in a message

    // Quotes the value so that an empty one still shows as "" in a message; a text of 41
    // characters or more is cut to 40 and gets three dots.
    QString shown(const QString& value)
    {
        return QLatin1Char('"')
            + (value.size() > kShownCharacters ? value.left(kShownCharacters) + QStringLiteral("...") : value)
            + QLatin1Char('"');
    }

} // namespace

QString CandidatesPathOf(const QString& documentPath)
{
    return documentPath + QStringLiteral(".candidates.csv");
}

QStringList CandidateColumns()
{
    return { QStringLiteral("candidate_id"), QStringLiteral("state"), QStringLiteral("sign_post"),
        QStringLiteral("decided_at") };
}

// Open has no name in the file and gives an empty text, which the reader refuses as a state.
QString CandidateStateName(CandidateState state)
{
    switch (state) {
    case CandidateState::Scored:
        return QStringLiteral("scored");
    case CandidateState::Rejected:
        return QStringLiteral("rejected");
    case CandidateState::Open:
        break;
    }
    return {};
}

// Writes the decisions in the order given, without checking them. For the result to be read back,
// each needs a state other than Open, a valid time and an id of its own; an invalid time becomes
// an empty cell.
QByteArray CandidateDecisionsBytes(const std::vector<CandidateDecision>& decisions)
{
    QByteArray bytes = CsvRow(CandidateColumns());
    for (const CandidateDecision& d : decisions)
        bytes += CsvRow({ d.candidateId, CandidateStateName(d.state), d.signPost,
            d.decidedAt.isValid() ? IsoTimeWithOffset(d.decidedAt) : QString() });
    return bytes;
}

CandidateDecisionsReadResult ReadCandidateDecisions(QByteArrayView bytes, const QString& name)
{
    const CsvRecordsResult records = ReadCsvRecords(bytes, name);
    if (records.error)
        return { {}, records.error };
    const QStringList columns = CandidateColumns();
    // Columns count from 1 here, and 0 means the error concerns a whole row or file, which leaves
    // the column name empty. Thus column 3 is reported as sign_post.
    const auto refused = [&](int line, int column, const QString& reason) {
        return CandidateDecisionsReadResult { {},
            CsvLogError { name, line, column, column > 0 ? columns.value(column - 1) : QString(), reason } };
    };
    if (records.rows.empty())
        return refused(0, 0, QStringLiteral("no header row; the file is empty"));
    const CsvRecord& header = records.rows.front();
    if (header.fields != columns) {
        for (qsizetype i = 0; i < std::max(header.fields.size(), columns.size()); ++i)
            if (header.fields.value(i) != columns.value(i) || i >= header.fields.size())
                return CandidateDecisionsReadResult { {},
                    CsvLogError { name, header.line, static_cast<int>(i) + 1, header.fields.value(i),
                        QStringLiteral("the header must be %1").arg(columns.join(QLatin1Char(','))) } };
    }
    CandidateDecisionsReadResult result;
    QSet<QString> decided;
    for (std::size_t r = 1; r < records.rows.size(); ++r) {
        const CsvRecord& row = records.rows[r];
        // Must come before the cells are read: the fixed indexes 0 to 3 below rely on this count.
        if (row.fields.size() != columns.size())
            return refused(row.line, 0,
                QStringLiteral("%1 fields where the header has %2")
                    .arg(row.fields.size())
                    .arg(columns.size()));
        // Gives the line of the cell itself, which can differ from the row's first line when a
        // quoted cell holds a line break.
        const auto lineOf = [&](int column) { return row.fieldLines[static_cast<std::size_t>(column)]; };
        CandidateDecision d;
        d.candidateId = row.fields[0];
        if (d.candidateId.isEmpty())
            return refused(lineOf(0), 1, QStringLiteral("no candidate id"));
        if (decided.contains(d.candidateId))
            return refused(
                lineOf(0), 1, QStringLiteral("the candidate %1 is decided twice").arg(shown(d.candidateId)));
        const QString state = row.fields[1];
        if (state == QLatin1String("scored"))
            d.state = CandidateState::Scored;
        else if (state == QLatin1String("rejected"))
            d.state = CandidateState::Rejected;
        else
            return refused(
                lineOf(1), 2, QStringLiteral("%1 is neither \"scored\" nor \"rejected\"").arg(shown(state)));
        d.signPost = row.fields[2];
        // State and sign post must agree: a score needs its post, and a rejection must leave the
        // cell empty.
        if (d.state == CandidateState::Scored && d.signPost.isEmpty())
            return refused(lineOf(2), 3, QStringLiteral("a scored candidate without a sign post"));
        if (d.state == CandidateState::Rejected && !d.signPost.isEmpty())
            return refused(lineOf(2), 3,
                QStringLiteral("a rejected candidate with a sign post (%1)").arg(shown(d.signPost)));
        const QString time = row.fields[3];
        // A time without an offset still parses, but as local time, and would mean another moment
        // on a computer in another zone. The timeSpec test refuses it, while endings such as
        // +02:00 or Z pass.
        d.decidedAt = QDateTime::fromString(time, Qt::ISODateWithMs);
        if (time.isEmpty() || !d.decidedAt.isValid() || d.decidedAt.timeSpec() == Qt::LocalTime)
            return refused(
                lineOf(3), 4, QStringLiteral("%1 is not a time with its offset from UTC").arg(shown(time)));
        // The id has to be noted before the move on the next line, which may leave d.candidateId
        // empty.
        decided.insert(d.candidateId);
        result.decisions.push_back(std::move(d));
    }
    return result;
}

CandidateDecisionsReadResult ReadCandidateDecisionsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { {},
            CsvLogError { path, 0, 0, {}, QStringLiteral("cannot be opened: %1").arg(file.errorString()) } };
    // readAll returns whatever it got even when reading fails, so only file.error() afterwards
    // tells a broken read from a short or empty file.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { {},
            CsvLogError { path, 0, 0, {}, QStringLiteral("cannot be read: %1").arg(file.errorString()) } };
    return ReadCandidateDecisions(bytes, path);
}

} // namespace rira
