// The base of the window's log tests: a drive's track in the test folder (loaded, or only written),
// the log's file name beside it, and the steps and readings every log test uses.
#pragma once

#include "../csvreader.h"
#include "windowfixture.h"

#include "log/logdocument.h"
#include "shell/logwindow.h"

#include <QApplication>

namespace rira::test {

inline LogWindow* FindLogWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<LogWindow*>(w))
            return found;
    }
    return nullptr;
}

class LogWindowTest : public WindowTest {
protected:
    QString track; // drive.DAT in the test folder
    QString logPath; // fixations.txt beside it, for the save dialog's answer

    // Writes a track of `records` records, loads it when `load`, and names the log file.
    void prepareLog(int records, bool load = true)
    {
        track = writeFile(QStringLiteral("drive.DAT"), trackOf(records));
        if (load)
            loadTrack(track);
        logPath = dir.filePath(QStringLiteral("fixations.txt"));
    }
    // Types the memo and presses Log Data.
    void logData(const QString& memo = QString())
    {
        type("txtMemo", memo);
        click("cmdRecordData");
    }
    void answerSave(const QString& path, const QString& filter = QStringLiteral("Plain text (*.txt)"))
    {
        dialogs.saveAnswers.push_back({ path, filter });
    }
    LogDocument* log() const { return window->state().objLogApp; }
    // The window that shows the log (a window of its own, beside the viewer's).
    static LogWindow* logWindow() { return FindLogWindow(); }
    QString documentText() const { return log() ? log()->plainText() : QString(); }
    // A file's text, or "<missing>".
    static QString read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // The memo column of an exported CSV file, read by an independent reader.
    static QStringList csvMemos(const QString& csv) { return csvColumn(csv, QStringLiteral("memo")); }
    // The column `name` of an exported CSV file, read by an independent reader.
    static QStringList csvColumn(const QString& csv, const QString& name)
    {
        const CsvReadResult read = ReadCsvWithPython(csv);
        EXPECT_TRUE(read.rows) << read.error.toStdString();
        QStringList cells;
        if (!read.rows || read.rows->empty())
            return cells;
        const qsizetype column = read.rows->front().indexOf(name);
        EXPECT_GE(column, 0) << name.toStdString();
        for (std::size_t i = 1; i < read.rows->size(); ++i)
            cells << (*read.rows)[i].value(column);
        return cells;
    }
};

} // namespace rira::test
