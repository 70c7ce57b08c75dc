/*
 * Turns a CSV list of log pairs into a PairList, or into one message saying why it cannot.
 * ReadPairList fetches the file's bytes and hands them to ReadPairListBytes, which checks the
 * encoding, has csvRows split the text, finds the two columns by the header and collects the
 * pairs. The first problem met ends the read with an error and no pairs, so a caller tests the
 * error first. Rows carry the line they start on, because quoted line breaks and skipped blank
 * lines make it differ from the row's index.
 */
#include "agreeinput.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace rira {

namespace {

    struct Row {
        QStringList cells;
        int line = 0;
    };

    // The rows of a CSV text; on a quote left open, the error names the line it opened on.
    std::optional<std::vector<Row>> csvRows(const QString& text, int& openQuoteLine)
    {
        std::vector<Row> rows;
        Row row { {}, 1 };
        QString cell;
        bool quoted = false;
        // True once the cell has a character or an opening quote. It tells a quoted empty cell
        // from nothing at all, and makes a later quote an ordinary character: ab"c keeps its
        // quote.
        bool cellStarted = false;
        int line = 1;
        int quoteLine = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                        cell += c;
                        ++i;
                    } else {
                        // cellStarted stays true here, so text after the closing quote joins the
                        // cell: "a"b reads as ab.
                        quoted = false;
                    }
                } else {
                    if (c == QLatin1Char('\n'))
                        ++line;
                    cell += c;
                }
                continue;
            }
            if (c == QLatin1Char('"') && !cellStarted) {
                quoted = true;
                cellStarted = true;
                quoteLine = line;
            } else if (c == QLatin1Char(',')) {
                row.cells << cell;
                cell.clear();
                cellStarted = false;
            } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                // Only a carriage return before a line feed is dropped; a lone one is kept as
                // content, as is either kind inside quotes.
                continue;
            } else if (c == QLatin1Char('\n')) {
                row.cells << cell;
                // A blank line is one empty cell that never started, and is skipped. A line
                // holding only "" is kept, and so is a lone comma, which makes two cells.
                if (!(row.cells.size() == 1 && row.cells.front().isEmpty() && !cellStarted))
                    rows.push_back(row);
                ++line;
                row = { {}, line };
                cell.clear();
                cellStarted = false;
            } else {
                cell += c;
                cellStarted = true;
            }
        }
        if (quoted) {
            openQuoteLine = quoteLine;
            return std::nullopt;
        }
        // The last line may lack a line feed. A text ending in "x," still gets its empty second
        // cell, while one ending in a line feed adds no row.
        if (cellStarted || !row.cells.isEmpty()) {
            row.cells << cell;
            rows.push_back(row);
        }
        return rows;
    }

} // namespace

PairList ReadPairListBytes(QByteArrayView bytes, const QString& name)
{
    QByteArrayView body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    const QString text = QString::fromUtf8(body);
    // Decoding replaces malformed bytes, so encoding the text again gives the same bytes only if
    // they were valid.
    if (text.toUtf8() != body)
        return { {}, QStringLiteral("%1: is not UTF-8 text").arg(name) };
    int openQuote = 0;
    const std::optional<std::vector<Row>> rows = csvRows(text, openQuote);
    if (!rows)
        return { {}, QStringLiteral("%1:%2: a quoted field is not closed").arg(name).arg(openQuote) };
    if (rows->empty())
        return { {}, QStringLiteral("%1: is empty; it needs a header with the columns a and b").arg(name) };
    const Row& header = rows->front();
    // Names must match exactly, case and spaces included; of two columns with the same name the
    // first is used.
    const qsizetype columnA = header.cells.indexOf(QStringLiteral("a"));
    const qsizetype columnB = header.cells.indexOf(QStringLiteral("b"));
    if (columnA < 0 || columnB < 0) {
        return { {},
            QStringLiteral("%1:%2: the header needs the columns a and b (it has: %3)")
                .arg(name)
                .arg(header.line)
                .arg(header.cells.join(QStringLiteral(", "))) };
    }
    PairList list;
    for (std::size_t i = 1; i < rows->size(); ++i) {
        const Row& row = (*rows)[i];
        // Equal lengths also keep the indexing by columnA and columnB below within the row.
        if (row.cells.size() != header.cells.size()) {
            return { {},
                QStringLiteral("%1:%2: the row has %3 fields, the header %4")
                    .arg(name)
                    .arg(row.line)
                    .arg(row.cells.size())
                    .arg(header.cells.size()) };
        }
        const QString a = row.cells[columnA];
        const QString b = row.cells[columnB];
        if (a.isEmpty() || b.isEmpty())
            return { {},
                QStringLiteral("%1:%2: the row names no log in column %3")
                    .arg(name)
                    .arg(row.line)
                    .arg(a.isEmpty() ? QStringLiteral("a") : QStringLiteral("b")) };
        list.pairs.push_back({ a, b, row.line });
    }
    if (list.pairs.empty())
        return { {}, QStringLiteral("%1: has no pair of logs under its header").arg(name) };
    return list;
}

PairList ReadPairList(const QString& path, const QString& name)
{
    // Only a regular file is opened: a named pipe would wait for a writer for good.
    struct stat st { };
    // When stat itself fails the code goes on, so that open reports the reason. Links are
    // followed: one to a regular file passes.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return { {},
            QStringLiteral("%1: cannot be read: %2")
                .arg(name,
                    S_ISDIR(st.st_mode)        ? QStringLiteral("it is a folder")
                        : S_ISFIFO(st.st_mode) ? QStringLiteral("it is a named pipe, not a regular file")
                                               : QStringLiteral("it is not a regular file")) };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { {}, QStringLiteral("%1: cannot be opened: %2").arg(name, file.errorString()) };
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure; without this test a cut-off list could pass
    // for a shorter study.
    if (file.error() != QFileDevice::NoError)
        return { {}, QStringLiteral("%1: cannot be read: %2").arg(name, file.errorString()) };
    return ReadPairListBytes(bytes, name);
}

} // namespace rira
