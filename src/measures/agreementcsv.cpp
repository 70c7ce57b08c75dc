/*
 * Writes an Agreement as text, CSV and table rows, without computing agreement itself. The figures
 * come from AllFigures, or from AgreementFigures for the study table, where each comparison
 * becomes one row. Disagreements and sign posts have tables of their own, built with the cell
 * helpers, which leave a missing value empty. Header and cells must stay in step: the sign table
 * gets both from one array of columns and the study table from one list of figures, while the
 * disagreement table keeps two lists in the same order by hand.
 */
#include "measures/agreementcsv.h"

#include "log/csvwriter.h"

namespace rira {

namespace {

    QString cell(std::optional<std::int64_t> v)
    {
        return v ? QString::number(*v) : QString();
    }
    QString cell(std::optional<std::int32_t> v)
    {
        return v ? QString::number(*v) : QString();
    }
    // Indices count from 0 but rows in the file from 1, so index 0 is written as "1". This
    // overload is therefore for positions, not for counts.
    QString cell(std::optional<std::size_t> index)
    {
        return index ? QString::number(*index + 1) : QString();
    }
    QString cell(std::optional<double> v)
    {
        return CsvNumber(v);
    }
    QString flag(bool v)
    {
        return v ? QStringLiteral("1") : QStringLiteral("0");
    }

} // namespace

// One line per figure, such as "f1: 0.777778" or "f1: undefined (neither log has a fixation)". A
// remark beside a defined value appears in the same brackets.
QByteArray AgreementFiguresText(const Agreement& agreement)
{
    QString text;
    for (const FigureLine& line : AllFigures(agreement)) {
        text += line.name + QStringLiteral(": ") + line.value.value_or(QStringLiteral("undefined"));
        if (!line.note.isEmpty())
            text += QStringLiteral(" (") + line.note + QLatin1Char(')');
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

// An undefined figure leaves its value cell empty instead of writing "undefined", so the column
// holds no such word among its numbers; the reason stands in the note column.
QByteArray AgreementFiguresCsv(const Agreement& agreement)
{
    QByteArray bytes = CsvRow({ QStringLiteral("figure"), QStringLiteral("value"), QStringLiteral("note") });
    for (const FigureLine& line : AllFigures(agreement))
        bytes += CsvRow({ line.name, line.value.value_or(QString()), line.note });
    return bytes;
}

QByteArray DisagreementsCsv(const Agreement& agreement)
{
    QByteArray bytes = CsvRow({ QStringLiteral("kind"), QStringLiteral("sign_post"), QStringLiteral("frame"),
        QStringLiteral("frame_a"), QStringLiteral("frame_b"), QStringLiteral("offset_frames"),
        QStringLiteral("data_line_a"), QStringLiteral("data_line_b"), QStringLiteral("distance_a_m"),
        QStringLiteral("distance_b_m"), QStringLiteral("row_a"), QStringLiteral("row_b") });
    for (const Disagreement& d : agreement.disagreements) {
        // Only entries with both sides filled, the matched pairs, have an offset. It is B minus A,
        // so a positive number means B's fixation starts later.
        const std::optional<std::int64_t> offset
            = d.frameA && d.frameB ? std::optional<std::int64_t>(*d.frameB - *d.frameA) : std::nullopt;
        // The twelve cells follow the header above one by one; a column added to one list has to
        // be added to the other at the same place.
        bytes += CsvRow({ DisagreementKindText(d.kind), d.signPost, QString::number(d.frame), cell(d.frameA),
            cell(d.frameB), cell(offset), cell(d.recordA), cell(d.recordB), cell(d.distanceA),
            cell(d.distanceB), cell(d.indexA), cell(d.indexB) });
    }
    return bytes;
}

std::vector<QStringList> SignsSideBySideRows(const Agreement& agreement)
{
    // A column's name and the function that reads its value from one side's measures. Keeping them
    // together means a new column needs one entry, which yields its header and cells for both A
    // and B.
    struct Column {
        const char* name;
        QString (*value)(const SignMeasures&);
    };
    static const Column columns[] = {
        { "looked_at", [](const SignMeasures& s) { return flag(s.lookedAt); } },
        { "fixations", [](const SignMeasures& s) { return QString::number(s.fixations); } },
        { "glances", [](const SignMeasures& s) { return QString::number(s.glances); } },
        { "first_look_distance_m", [](const SignMeasures& s) { return cell(s.firstLookDistanceMetres); } },
        { "last_look_distance_m", [](const SignMeasures& s) { return cell(s.lastLookDistanceMetres); } },
        { "first_look_speed_kmh", [](const SignMeasures& s) { return cell(s.firstLookSpeedKmh); } },
        { "total_glance_s",
            [](const SignMeasures& s) { return cell(std::optional<double>(s.totalGlanceSeconds)); } },
        { "mean_glance_s", [](const SignMeasures& s) { return cell(s.meanGlanceSeconds); } },
        { "longest_glance_s", [](const SignMeasures& s) { return cell(s.longestGlanceSeconds); } },
        { "glances_over_2s", [](const SignMeasures& s) { return QString::number(s.glancesOverTwoSeconds); } },
        { "fixations_without_end",
            [](const SignMeasures& s) { return QString::number(s.fixationsWithoutEnd); } },
    };
    // With 11 measures a row has 2 + 2 · 11 + 1 = 25 cells, the A and B values of a measure side
    // by side.
    QStringList header { QStringLiteral("sign_post"), QStringLiteral("in_kappa") };
    for (const Column& c : columns) {
        header << QLatin1String(c.name) + QStringLiteral("_a");
        header << QLatin1String(c.name) + QStringLiteral("_b");
    }
    header << QStringLiteral("first_look_difference_m");
    std::vector<QStringList> rows { header };
    for (const SignAgreement& s : agreement.signs) {
        QStringList cells { s.signPost, flag(s.inKappa) };
        for (const Column& c : columns)
            cells << c.value(s.a) << c.value(s.b);
        cells << cell(s.firstLookDifferenceMetres);
        rows.push_back(cells);
    }
    return rows;
}

QByteArray SignsSideBySideCsv(const Agreement& agreement)
{
    QByteArray bytes;
    for (const QStringList& row : SignsSideBySideRows(agreement))
        bytes += CsvRow(row);
    return bytes;
}

// A default Agreement is enough here, since the names of the figures do not depend on its
// contents. Decision figures are left out, as they exist only for some comparisons and would make
// rows differ in length.
QStringList StudyColumns(const QStringList& leading)
{
    QStringList columns = leading;
    for (const FigureLine& line : AgreementFigures(Agreement {}))
        columns << line.name;
    return columns;
}

// Gives one cell per name in StudyColumns, in the same order, provided both calls get equally many
// leading entries. Undefined figures become empty cells, and their reasons are dropped because a
// row has no place for notes.
QStringList StudyCells(const QStringList& leading, const Agreement& agreement)
{
    QStringList cells = leading;
    for (const FigureLine& line : AgreementFigures(agreement))
        cells << line.value.value_or(QString());
    return cells;
}

} // namespace rira
