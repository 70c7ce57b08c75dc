// Reads a CSV file with Python's csv module, a reader the program's own code has no part in, so
// that a test sees the file as R or pandas would.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <optional>
#include <vector>

namespace rira::test {

struct CsvReadResult {
    std::optional<std::vector<QStringList>> rows;
    QString error;
};

inline CsvReadResult ReadCsvWithPython(const QString& path)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return { std::nullopt, QStringLiteral("python3 is not installed (scripts/install-deps installs it)") };
    QProcess process;
    process.start(python,
        { QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
            path });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return { std::nullopt, QString::fromUtf8(process.readAllStandardError()) };
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput());
    std::vector<QStringList> rows;
    for (const QJsonValue& row : document.array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows.push_back(cells);
    }
    return { rows, {} };
}

} // namespace rira::test
