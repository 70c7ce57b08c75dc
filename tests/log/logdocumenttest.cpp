/*
 * Drives a LogDocument the way a logging session does and checks the text it holds, the files it
 * saves and the state it reports. The fixture joins one document to a scripted save dialog and to
 * a LogWindow, so a test writes lines, queues an answer, saves, and reads the file back from a
 * temporary folder. Answers have to be queued before the save that uses them, since the dialog
 * takes them in order and returns at once. The document and the window's editor work on the same
 * text and cursor, so a test can play the analyst through the editor.
 */
#include "log/logdocument.h"

#include "log/logfile.h"
#include "log/logline.h"
#include "shell/logwindow.h"
#include "seams/dialogs.h"
#include "ziptestreader.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <deque>
#include <unistd.h>

namespace rira {
namespace {

    // Answers save dialogs from a script and remembers what was asked.
    class ScriptedDialogs : public Dialogs {
    public:
        // The filter is handed back even when the path is empty, so a cancelled dialog can still
        // report one.
        struct Answer {
            QString path; // "" cancels
            QString filter;
        };

        // Taken from the front, one for each save dialog. A test that expects no dialog queues
        // nothing and checks saveCalls.
        std::deque<Answer> answers;
        int saveCalls = 0;
        QString lastTitle;
        QString lastFilter;

        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

        QString saveFileIn(QWidget*, const QString& title, const QString& filter, QString* selectedFilter,
            const QString&) override
        {
            // Counted before the script is looked at, so a dialog the test did not plan for still
            // shows in the count.
            ++saveCalls;
            lastTitle = title;
            lastFilter = filter;
            // An exhausted script answers like a cancel, because front() on an empty deque is
            // undefined.
            if (answers.empty())
                return {};
            // A copy, because pop_front destroys the element a reference would point to.
            const Answer answer = answers.front();
            answers.pop_front();
            // The pointer is optional, so a null one is skipped.
            if (selectedFilter)
                *selectedFilter = answer.filter;
            return answer.path;
        }

        void message(QWidget*, const QString&, const QString&, Icon) override { }
        int ask(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    };

    // Joined by ";;" these two make the filter list the first-save test expects, so a change of
    // wording there has to be made here too.
    const QString kTextFilter = QStringLiteral("Plain text (*.txt)");
    const QString kOdtFilter = QStringLiteral("OpenDocument text (*.odt)");

    // A file that cannot be opened gives a marker instead of no bytes, so a missing file does not
    // pass for an empty one in a comparison.
    QByteArray readFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "<unreadable>";
        return file.readAll();
    }

    class LogDocumentTest : public testing::Test {
    protected:
        // A fatal failure here keeps the test body from running without a folder to save into.
        void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

        QString pathIn(const QString& name) const { return m_dir.filePath(name); }

        // What the log's first Log Data writes: the header, then one data line.
        void writeHeaderAndLine(const QString& line)
        {
            // Beginning again lets one test write several logs: the new document has no file yet,
            // so its first save asks for one.
            m_log.BeginDocument();
            for (const QString& header :
                LogHeaderLines(QStringLiteral("run7.mpg"), QStringLiteral("run7.DAT"))) {
                // The header lines already end in a carriage return, which writeLine has to add
                // for its own line.
                m_log.InsertText(header);
                m_log.AdvanceParagraph();
            }
            writeLine(line);
        }

        void writeLine(const QString& line)
        {
            // The carriage return ends the paragraph and leaves the cursor at the start of what
            // follows. The advance then moves on one paragraph, or stays when that is already the
            // last.
            m_log.InsertText(line + QLatin1Char('\r'));
            m_log.AdvanceParagraph();
        }

        // Spells the header out by hand instead of calling LogHeaderLines, so a slip there is
        // caught here as well. The file names must match those in writeHeaderAndLine. Lines end in
        // a newline here, where the inserted text had a carriage return.
        static QByteArray expectedText(const QStringList& dataLines)
        {
            QByteArray text = "Fixation-Log\nVideo File: run7.mpg\nData File:  run7.DAT\n\n"
                              "sign fix   dist  video   data  memo\n---- ---   ----  -----   ----  ----\n";
            for (const QString& line : dataLines)
                text += line.toUtf8() + '\n';
            return text;
        }

        // The order of these members matters: they are built from the top down and destroyed from
        // the bottom up. So m_log is given a dialog object that already exists, and m_window goes
        // away before the document it shows.
        QTemporaryDir m_dir;
        ScriptedDialogs m_dialogs;
        LogDocument m_log { m_dialogs, nullptr };
        LogWindow m_window;
        // The window shows the document as the viewer's does.
        const bool m_attached = [this] {
            // Runs while the fixture is being built, once m_log and m_window exist, so a test body
            // starts with the two already joined.
            m_window.attach(&m_log);
            return true;
        }();
    };

    TEST_F(LogDocumentTest, BeginsEmptyHiddenAndWithoutAFile)
    {
        EXPECT_FALSE(m_log.isOpen());
        m_log.BeginDocument();
        EXPECT_TRUE(m_log.isOpen());
        EXPECT_FALSE(m_log.isModified());
        EXPECT_EQ(m_log.plainText(), "");
        EXPECT_EQ(m_log.filePath(), "");
                EXPECT_FALSE(m_window.isVisible());

        // Found by object name, so renaming the widget breaks this lookup.
        QPlainTextEdit* editor = m_window.findChild<QPlainTextEdit*>(QStringLiteral("logText"));
        // Fatal, because the next lines dereference the pointer.
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->isReadOnly());
        // QFontInfo tells about the font really in use, not the one asked for. The log's columns
        // line up only in a fixed pitch.
        EXPECT_TRUE(QFontInfo(editor->font()).fixedPitch());
    }

    TEST_F(LogDocumentTest, FirstSaveAsksThenLaterSavesRewriteTheSameFile)
    {
        const QString line1 = QStringLiteral("04   3  0243.61   1234    412  glance at sign");
        writeHeaderAndLine(line1);
        EXPECT_TRUE(m_log.isModified());

        // The name has no extension, so the chosen filter supplies one and drive7 becomes
        // drive7.txt.
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("drive7")), kTextFilter });
        const SaveResult first = m_log.SaveDocument();
        EXPECT_TRUE(first.ok) << first.error.toStdString();
        EXPECT_EQ(m_dialogs.saveCalls, 1);
        EXPECT_EQ(m_dialogs.lastTitle, "Save Fixation Log");
        EXPECT_EQ(m_dialogs.lastFilter, "Plain text (*.txt);;OpenDocument text (*.odt)");
        EXPECT_EQ(first.path, pathIn(QStringLiteral("drive7.txt")));
        EXPECT_EQ(m_log.filePath(), first.path);
        EXPECT_EQ(m_log.format(), LogFormat::PlainText);
        EXPECT_FALSE(m_log.isModified());
        // The empty paragraph awaiting the next line is no line of the file.
        EXPECT_EQ(readFile(first.path), expectedText({ line1 }));

        // The memo is empty here, and the two blanks before it must still reach the file.
        const QString line2 = QStringLiteral("19  10  0000.00     12      5  ");
        writeLine(line2);
        EXPECT_TRUE(m_log.isModified());
        // No answer is queued, so a save that asked would come back cancelled.
        const SaveResult second = m_log.SaveDocument();
        EXPECT_TRUE(second.ok) << second.error.toStdString();
        EXPECT_EQ(m_dialogs.saveCalls, 1);
        EXPECT_EQ(second.path, first.path);
        EXPECT_EQ(readFile(first.path), expectedText({ line1, line2 }));
        // Listing the whole folder also shows that the saves leave no temporary or backup file
        // behind.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList { "drive7.txt" });
    }

    // A known extension wins over the filter, in either letter case: a.txt stays text under the
    // OpenDocument filter. Other names get the filter's extension added, not swapped in, so e.log
    // becomes e.log.txt. With no filter the result is plain text.
    TEST_F(LogDocumentTest, TheChosenNameOrElseTheFilterDecidesTheFormat)
    {
        struct Case {
            QString chosen;
            QString filter;
            QString savedAs;
            LogFormat format;
        };
        const Case cases[] = {
            { "a.txt", kOdtFilter, "a.txt", LogFormat::PlainText },
            { "b.ODT", kTextFilter, "b.ODT", LogFormat::OpenDocument },
            { "c", kOdtFilter, "c.odt", LogFormat::OpenDocument },
            { "d", kTextFilter, "d.txt", LogFormat::PlainText },
            { "e.log", kTextFilter, "e.log.txt", LogFormat::PlainText },
            { "f", "", "f.txt", LogFormat::PlainText },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            // Starts a new document in each round. Without that, SaveDocument would write to the
            // previous round's file again and the queued answer would stay unused.
            writeHeaderAndLine(QStringLiteral("line"));
            m_dialogs.answers.push_back({ pathIn(c.chosen), c.filter });
            const SaveResult result = m_log.SaveDocument();
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_EQ(result.path, pathIn(c.savedAs));
            EXPECT_EQ(m_log.format(), c.format);
            // A zip package opens with these four bytes, so the check looks at what was written
            // and not just at the reported format.
            const bool zipped = readFile(result.path).startsWith("PK\x03\x04");
            EXPECT_EQ(zipped, c.format == LogFormat::OpenDocument);
        }
    }

    TEST_F(LogDocumentTest, SavesOpenDocumentWithEveryLine)
    {
        const QString line = QStringLiteral("   3  0243.61   1234    412  no sign post");
        writeHeaderAndLine(line);
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("log")), kOdtFilter });
        const SaveResult result = m_log.SaveDocument();
        ASSERT_TRUE(result.ok) << result.error.toStdString();

        const QByteArray package = readFile(result.path);
        // A zip entry's fixed header takes 30 bytes. The 8 letters of the name follow, and with no
        // extra field the 39 bytes of content begin at 38.
        EXPECT_EQ(package.mid(30, 8), QByteArray("mimetype"));
        EXPECT_EQ(package.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));
        const test::ZipReadResult zip = test::ReadZip(package);
        ASSERT_EQ(zip.error, "");
        const test::ZipEntry* content = zip.find(QStringLiteral("content.xml"));
        ASSERT_NE(content, nullptr);
        // The same content a direct rendering of the lines gives, with no trailing empty paragraph.
        QStringList lines = QString::fromUtf8(expectedText({ line })).split(QLatin1Char('\n'));
        // The expected text ends in a newline, so the split yields an empty last piece. Here 7
        // lines give 8 pieces, and dropping one leaves the 7 paragraphs.
        lines.removeLast();
        EXPECT_EQ(content->data, OpenDocumentContent(lines));

        // The next save keeps the format without asking.
        writeLine(QStringLiteral("more"));
        ASSERT_TRUE(m_log.SaveDocument().ok);
        EXPECT_EQ(m_dialogs.saveCalls, 1);
        EXPECT_TRUE(readFile(result.path).startsWith("PK\x03\x04"));
    }

    TEST_F(LogDocumentTest, ACancelledFirstSaveWritesNothingAndKeepsTheLines)
    {
        writeHeaderAndLine(QStringLiteral("kept"));
        // An empty path is the cancel; the filter beside it must have no effect.
        m_dialogs.answers.push_back({ "", kTextFilter });
        const SaveResult cancelled = m_log.SaveDocument();
        EXPECT_FALSE(cancelled.ok);
        // A cancel is told apart from a failure by this flag and by the empty error text, so a
        // caller can stay silent about it.
        EXPECT_TRUE(cancelled.cancelled);
        EXPECT_EQ(cancelled.error, "");
        EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
        EXPECT_TRUE(m_log.isOpen());
        EXPECT_TRUE(m_log.isModified());
        EXPECT_EQ(m_log.filePath(), "");

        // The next save asks again and writes everything.
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("later.txt")), kTextFilter });
        const SaveResult saved = m_log.SaveDocument();
        EXPECT_TRUE(saved.ok) << saved.error.toStdString();
        EXPECT_EQ(m_dialogs.saveCalls, 2);
        EXPECT_EQ(readFile(saved.path), expectedText({ "kept" }));
    }

    TEST_F(LogDocumentTest, AFailedSaveNamesTheReasonAndLeavesTheEarlierFileIntact)
    {
        writeHeaderAndLine(QStringLiteral("first"));
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("log.txt")), kTextFilter });
        ASSERT_TRUE(m_log.SaveDocument().ok);
        const QByteArray earlier = readFile(pathIn(QStringLiteral("log.txt")));
        writeLine(QStringLiteral("second"));

        // A folder that is a regular file cannot hold a log, whoever runs the test.
        QFile blocker(pathIn(QStringLiteral("afile")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unreachable = pathIn(QStringLiteral("afile/log.txt"));
        m_dialogs.answers.push_back({ unreachable, kTextFilter });
        // SaveDocumentAs asks although the log already has a file, which is how the bad path gets
        // in.
        const SaveResult failed = m_log.SaveDocumentAs();
        EXPECT_FALSE(failed.ok);
        EXPECT_FALSE(failed.cancelled);
        EXPECT_TRUE(failed.error.contains(QDir::toNativeSeparators(unreachable)))
            << failed.error.toStdString();
        // The path alone is not enough: more than 40 further characters must explain what went
        // wrong.
        EXPECT_GT(failed.error.size(), QDir::toNativeSeparators(unreachable).size() + 40)
            << failed.error.toStdString();

        // The log still names its earlier file and still holds both lines.
        EXPECT_EQ(m_log.filePath(), pathIn(QStringLiteral("log.txt")));
        // A failed save must not clear the modified flag, or the second line would count as saved.
        EXPECT_TRUE(m_log.isModified());
        EXPECT_EQ(readFile(pathIn(QStringLiteral("log.txt"))), earlier);
        EXPECT_TRUE(m_log.plainText().contains(QStringLiteral("first\nsecond\n")));

        // A folder the user may not write to; root writes anywhere, so this half needs another user.
        if (geteuid() != 0) {
            // Only the folder loses its write permission; log.txt keeps its own. The save is still
            // expected to fail, so it has to depend on creating a file in the folder and may not
            // overwrite log.txt in place.
            ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            const SaveResult denied = m_log.SaveDocument();
            // Restored before the checks, since the last save below needs a writable folder and so
            // does removing the temporary one.
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            EXPECT_FALSE(denied.ok);
            EXPECT_FALSE(denied.error.isEmpty());
            EXPECT_EQ(readFile(pathIn(QStringLiteral("log.txt"))), earlier);
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList { "afile", "log.txt" }));
        }

        // Once the place is writable again the usual save puts both lines there.
        const SaveResult saved = m_log.SaveDocument();
        EXPECT_TRUE(saved.ok) << saved.error.toStdString();
        EXPECT_EQ(readFile(pathIn(QStringLiteral("log.txt"))), expectedText({ "first", "second" }));
    }

    TEST_F(LogDocumentTest, AFailedFirstSaveAsksAgainNextTime)
    {
        writeHeaderAndLine(QStringLiteral("line"));
        QFile blocker(pathIn(QStringLiteral("afile")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("afile/log.txt")), kTextFilter });
        EXPECT_FALSE(m_log.SaveDocument().ok);
        // The path is taken over only when a save succeeds. Had it been kept here, the next save
        // would try the same bad place without asking.
        EXPECT_EQ(m_log.filePath(), "");

        m_dialogs.answers.push_back({ pathIn(QStringLiteral("log.txt")), kTextFilter });
        EXPECT_TRUE(m_log.SaveDocument().ok);
        EXPECT_EQ(m_dialogs.saveCalls, 2);
    }

    TEST_F(LogDocumentTest, TypesAtTheCursorWhereTheAnalystLeftIt)
    {
        m_log.BeginDocument();
        // No header is written, so the block numbers below match these lines: a is 0, b is 1 and c
        // is 2.
        for (const char* line : { "a", "b", "c" })
            writeLine(QString::fromLatin1(line));
        EXPECT_EQ(m_log.plainText(), "a\nb\nc\n");

        // The analyst clicks into the start of line "b".
        QPlainTextEdit* editor = m_window.editor();
        // A cursor made from a block stands at the block's start.
        QTextCursor cursor(editor->document()->findBlockByNumber(1));
        editor->setTextCursor(cursor);

        // The line goes in before "b"; moving on a paragraph then stands at the start of "c".
        writeLine(QStringLiteral("x"));
        EXPECT_EQ(m_log.plainText(), "a\nx\nb\nc\n");
        // The cursor now stands before "c", so "y" lands after "b" and not right behind "x".
        writeLine(QStringLiteral("y"));
        EXPECT_EQ(m_log.plainText(), "a\nx\nb\ny\nc\n");
    }

    TEST_F(LogDocumentTest, AdvancingAtTheEndStaysAndAddsNoBlankLines)
    {
        m_log.BeginDocument();
        // The document is still one empty paragraph, so there is nowhere to go and no blank line
        // may appear before "only".
        m_log.AdvanceParagraph();
        m_log.InsertText(QStringLiteral("only\r"));
        // The carriage return already opened an empty last paragraph; three more advances must
        // leave the cursor in it.
        for (int i = 0; i < 3; ++i)
            m_log.AdvanceParagraph();
        m_log.InsertText(QStringLiteral("next\r"));
        EXPECT_EQ(m_log.plainText(), "only\nnext\n");
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("end.txt")), kTextFilter });
        ASSERT_TRUE(m_log.SaveDocument().ok);
        EXPECT_EQ(readFile(pathIn(QStringLiteral("end.txt"))), QByteArray("only\nnext\n"));
    }

    TEST_F(LogDocumentTest, ClosingTheWindowHidesItAndKeepsTheLog)
    {
        writeHeaderAndLine(QStringLiteral("line"));
        QSignalSpy hidden(&m_window, &LogWindow::hiddenByUser);
        m_window.show();
        EXPECT_TRUE(m_window.isVisible());
        EXPECT_EQ(m_window.windowTitle(), "Fixation Log");

        m_window.close();
        EXPECT_FALSE(m_window.isVisible());
        // One close gives exactly one signal, so a listener can follow the window's state without
        // counting twice.
        EXPECT_EQ(hidden.count(), 1);
        EXPECT_TRUE(m_log.isOpen());
        EXPECT_EQ(QString::fromUtf8(expectedText({ "line" })), m_log.plainText());

        m_window.show();
        EXPECT_TRUE(m_window.isVisible());
    }

    TEST_F(LogDocumentTest, QuitDropsTheDocumentAndTheNextLogAsksAgain)
    {
        writeHeaderAndLine(QStringLiteral("line"));
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("one.txt")), kTextFilter });
        ASSERT_TRUE(m_log.SaveDocument().ok);
        m_window.show();
        QSignalSpy hidden(&m_window, &LogWindow::hiddenByUser);

        // Quitting empties the editor too, but does not raise hiddenByUser, which stands for a
        // close by the user.
        m_log.QuitServer();
        EXPECT_FALSE(m_log.isOpen());
        EXPECT_EQ(m_window.editor()->toPlainText(), "");
        EXPECT_EQ(hidden.count(), 0);
        EXPECT_EQ(m_log.plainText(), "");
        // With no document open the save fails before any dialog, so the count below stays at 1.
        EXPECT_FALSE(m_log.SaveDocument().ok);
        EXPECT_EQ(m_dialogs.saveCalls, 1);

        writeHeaderAndLine(QStringLiteral("new"));
        // The new log must not inherit one.txt, or its first save would overwrite the finished
        // log.
        EXPECT_EQ(m_log.filePath(), "");
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("two.txt")), kTextFilter });
        ASSERT_TRUE(m_log.SaveDocument().ok);
        EXPECT_EQ(m_dialogs.saveCalls, 2);
        EXPECT_EQ(readFile(pathIn(QStringLiteral("two.txt"))), expectedText({ "new" }));
        EXPECT_EQ(readFile(pathIn(QStringLiteral("one.txt"))), expectedText({ "line" }));
    }

    TEST_F(LogDocumentTest, AnEditByTheAnalystCountsAsAChange)
    {
        writeHeaderAndLine(QStringLiteral("line"));
        m_dialogs.answers.push_back({ pathIn(QStringLiteral("edit.txt")), kTextFilter });
        ASSERT_TRUE(m_log.SaveDocument().ok);
        EXPECT_FALSE(m_log.isModified());
        // Goes through the editor and not through InsertText, so the flag has to follow the shared
        // text itself.
        m_window.editor()->appendPlainText(QStringLiteral("note"));
        EXPECT_TRUE(m_log.isModified());
    }

} // namespace
} // namespace rira
