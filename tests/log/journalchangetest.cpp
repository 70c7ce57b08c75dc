// A journal written as changes appended to it: every change reads back as the journal written whole
// would; a change cut short by a crash is left out; a damaged one is refused with where. And the
// appends beneath it: a file of the writer's own that new bytes only lengthen gets them appended.
#include "log/journal.h"
#include "log/journalstore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace rira {
namespace {

    LogEntry entryAt(int frame)
    {
        LogEntry e;
        e.signPost = QStringLiteral("04 - State");
        e.fixation = QString::number(frame % 9 + 1);
        e.distanceMetres = 200.0 + frame / 100.0;
        e.videoFrame = QString::number(frame);
        e.dataLine = QString::number(frame / 10);
        e.memo = QStringLiteral("glance, \"quoted\" ü");
        e.loggedAt = QDateTime(QDate(2026, 12, 18), QTime(9, 0, frame % 60), Qt::UTC);
        return e;
    }

    QString lineText(int frame)
    {
        return QStringLiteral("04   1  0200.00   %1").arg(frame);
    }

    // A log of `count` lines, one a paragraph after the header, the insertion point at the end.
    Journal logOf(int count)
    {
        Journal j;
        j.viewerPid = 77;
        j.writtenAt = QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
        j.videoFile = QStringLiteral("/drives/run7.mpg");
        j.dataFile = QStringLiteral("/drives/run7.DAT");
        j.paragraphs << QStringLiteral("Fixation-Log");
        for (int i = 0; i < count; ++i) {
            j.paragraphs << lineText(1000 + i);
            j.lines.push_back({ entryAt(1000 + i), static_cast<int>(j.paragraphs.size() - 1), lineText(1000 + i) });
        }
        j.paragraphs << QString();
        j.cursor = static_cast<int>(j.paragraphs.join(QLatin1Char('\n')).size());
        return j;
    }

    void addLine(Journal& j, int frame)
    {
        j.paragraphs.insert(j.paragraphs.size() - 1, lineText(frame));
        j.lines.push_back({ entryAt(frame), static_cast<int>(j.paragraphs.size() - 2), lineText(frame) });
        j.cursor = static_cast<int>(j.paragraphs.join(QLatin1Char('\n')).size());
    }

    std::vector<EncodedJournalLine> encoded(const Journal& j)
    {
        std::vector<EncodedJournalLine> lines;
        for (const JournalLine& line : j.lines)
            lines.push_back({ EncodeLogEntry(line.entry), line.paragraph, line.text });
        return lines;
    }

    QByteArray change(int number, const Journal& before, const Journal& after)
    {
        return JournalChangeBytes(number, before, encoded(before), after, encoded(after));
    }

    // What a journal reads back as, in the one form that shows every member.
    std::string readBack(const QByteArray& bytes)
    {
        const JournalReadResult read = ReadJournal(bytes);
        if (!read.journal)
            return "refused: " + read.error.toStdString();
        return JournalBytes(*read.journal).toStdString();
    }

    std::string whole(const Journal& j)
    {
        return JournalBytes(j).toStdString();
    }

    TEST(JournalChange, EachKindOfChangeReadsBackAsTheJournalWrittenWhole)
    {
        struct Case {
            const char* name;
            std::function<void(Journal&)> edit;
        };
        const Case cases[] = {
            { "a line logged at the end", [](Journal& j) { addLine(j, 5000); } },
            { "the last line taken back",
                [](Journal& j) {
                    j.lines.pop_back();
                    j.paragraphs.removeAt(j.paragraphs.size() - 2);
                } },
            { "an end set on an earlier line", [](Journal& j) { j.lines[1].entry.endFrame = 1020; } },
            { "a paragraph typed by hand in the middle, the lines after it moved",
                [](Journal& j) {
                    j.paragraphs.insert(2, QStringLiteral("note: the sun \"low\""));
                    for (std::size_t i = 1; i < j.lines.size(); ++i)
                        ++j.lines[i].paragraph;
                } },
            { "a line removed by hand", [](Journal& j) {
                 j.paragraphs.removeAt(1);
                 j.lines[0].paragraph = -1;
                 for (std::size_t i = 1; i < j.lines.size(); ++i)
                     --j.lines[i].paragraph;
             } },
            { "the first save: file, its identity and the files owned",
                [](Journal& j) {
                    j.filePath = QStringLiteral("/logs/run7.txt");
                    j.fileSaved = FileIdentity { 812, QDateTime(QDate(2026, 12, 18), QTime(9, 1), Qt::UTC), "ab12" };
                    j.ownedFiles = { { QStringLiteral("/logs/run7.csv"), FileIdentity { 90, {}, "cd34" } },
                        { QStringLiteral("/logs/run7.txt"), FileIdentity { 812, {}, "ab12" } } };
                    j.valuesFile = QStringLiteral("/logs/run7.txt.csv");
                } },
            { "a decision taken, then the log continued",
                [](Journal& j) {
                    j.decisions.push_back({ { QStringLiteral("fx-12"), CandidateState::Rejected, QString(),
                                                QDateTime(QDate(2026, 12, 18), QTime(9, 2), Qt::UTC) },
                        3 });
                    j.keptDecisions = 1;
                    j.decisionsFile = QStringLiteral("/logs/run7 (saved apart).candidates.csv");
                    j.continuedFrom = QStringLiteral("/logs/run7.csv");
                    j.keptLines = 2;
                } },
            { "nothing but the time", [](Journal& j) { j.writtenAt = j.writtenAt.addSecs(5); } },
        };
        for (const Case& c : cases) {
            const Journal before = logOf(4);
            Journal after = before;
            after.writtenAt = before.writtenAt.addSecs(1);
            c.edit(after);
            after.cursor = std::min(after.cursor, static_cast<int>(after.paragraphs.join(QLatin1Char('\n')).size()));
            const QByteArray line = change(1, before, after);
            EXPECT_EQ(line.count('\n'), 1) << c.name; // one line, whatever the texts hold
            EXPECT_EQ(readBack(JournalBytes(before) + line), whole(after)) << c.name;
        }
    }

    TEST(JournalChange, AChainOfChangesReadsBackAsTheLastAndTheirUndoingAsTheFirst)
    {
        const Journal first = logOf(3);
        QByteArray bytes = JournalBytes(first);
        Journal now = first;
        std::vector<Journal> states { first };
        for (int i = 0; i < 5; ++i) {
            Journal next = now;
            addLine(next, 2000 + i);
            bytes += change(i + 1, now, next);
            now = next;
            states.push_back(now);
        }
        EXPECT_EQ(readBack(bytes), whole(now));
        // Taken back line by line (Undo), each a change of its own, down to the first state.
        for (int i = 5; i > 0; --i) {
            bytes += change(11 - i, states[static_cast<std::size_t>(i)], states[static_cast<std::size_t>(i - 1)]);
            EXPECT_EQ(readBack(bytes), whole(states[static_cast<std::size_t>(i - 1)])) << i;
        }
    }

    TEST(JournalChange, ALastChangeCutShortIsLeftOutAndADamagedOneIsRefusedWithWhere)
    {
        const Journal before = logOf(2);
        Journal after = before;
        addLine(after, 3000);
        const QByteArray whole = JournalBytes(before);
        const QByteArray line = change(1, before, after);

        // The viewer stopped while the change was being written: the journal stands as before it.
        EXPECT_EQ(readBack(whole + line.chopped(1)), whole.toStdString());
        EXPECT_EQ(readBack(whole + line.left(20)), whole.toStdString());

        struct Case {
            QByteArray bytes;
            const char* says;
        };
        QByteArray beyond = line;
        beyond.replace("\"paragraphs_at\":3", "\"paragraphs_at\":30");
        const Case damaged[] = {
            { whole + change(2, before, after), "change 1: change: expected change 1" },
            { whole + line + line, "change 2: change: expected change 2" },
            { whole + beyond, "change 1: paragraphs" },
            { whole + "{\"change\":1,]\n", "line 13, column" },
            { whole + "{\"change\":1,\"written_at\":\"now\"}\n", "change 1: paragraphs" },
        };
        for (const Case& c : damaged) {
            const JournalReadResult read = ReadJournal(c.bytes);
            EXPECT_FALSE(read.journal) << c.says;
            EXPECT_TRUE(read.error.contains(QString::fromLatin1(c.says))) << c.says << " / " << read.error.toStdString();
        }
    }

    QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // The store appends a change while it can, and writes the journal whole again now and then, so
    // that reading it back stays quick; what it holds always reads back as the last journal given.
    TEST(JournalChange, TheStoreAppendsChangesAndWritesTheJournalWholeNowAndThen)
    {
        QTemporaryDir dir;
        JournalStore store(dir.filePath(QStringLiteral("recovery")));
        Journal j = logOf(2); // a short log, whose changes soon add up to more than it
        ASSERT_TRUE(store.write(j, encoded(j)).ok);
        const QByteArray first = bytesOf(store.path());
        const qint64 wholeSize = first.size();
        bool wroteWholeAgain = false;
        qint64 previousSize = wholeSize;
        for (int i = 0; i < 12; ++i) {
            addLine(j, 4000 + i);
            ASSERT_TRUE(store.write(j, encoded(j)).ok) << i;
            QFile file(store.path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            wroteWholeAgain = wroteWholeAgain || !bytes.contains("{\"change\":");
            if (i == 0) // appended: what was there stays, byte for byte
                EXPECT_TRUE(bytes.startsWith(first) && bytes.size() > previousSize);
            previousSize = bytes.size();
            
                ASSERT_EQ(readBack(bytes), whole(j)) << i;
        }
        EXPECT_TRUE(wroteWholeAgain);
        // A journal the viewer has not written through the store since is written whole.
        ASSERT_TRUE(store.write(QByteArray("x")).ok);
        addLine(j, 9999);
        ASSERT_TRUE(store.write(j, encoded(j)).ok);
        QFile file(store.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), JournalBytes(j));
    }

    TEST(OwnedFilesAppend, BytesThatOnlyLengthenTheWritersOwnFileAreAppendedAndItsIdentityFollows)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        OwnedFiles owned;
        ASSERT_TRUE(owned.write(path, "head\r\n").ok);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The same file is lengthened (not replaced): a reader that has it open sees the new bytes.
        ASSERT_TRUE(owned.write(path, "head\r\nrow 1\r\n").ok);
        ASSERT_TRUE(owned.write(path, "head\r\nrow 1\r\nrow 2\r\n").ok);
        EXPECT_EQ(file.readAll(), "head\r\nrow 1\r\nrow 2\r\n");
        // Its identity is that of its bytes, hashed a part at a time.
        EXPECT_EQ(owned.identity(path)->sha256, IdentifyFile(path)->sha256);
        ASSERT_TRUE(owned.write(path, "head\r\nrow 1\r\nrow 2\r\nrow 3\r\n").ok);
        EXPECT_EQ(owned.identity(path)->sha256, IdentifyFile(path)->sha256);
        EXPECT_EQ(owned.standing(path), OwnedFiles::Standing::Ours);

        // The same bytes again: the file is left as it is (not even replaced by a copy).
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        ASSERT_TRUE(owned.write(path, "head\r\nrow 1\r\nrow 2\r\nrow 3\r\n").ok);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

        // Bytes that change what is there replace the file whole.
        ASSERT_TRUE(owned.write(path, "head\r\nrow 1\r\n").ok);
        EXPECT_EQ(bytesOf(path), "head\r\nrow 1\r\n");
        EXPECT_EQ(owned.identity(path)->sha256, IdentifyFile(path)->sha256);

        // A file someone else lengthened is not appended to, nor written over.
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::Append));
        other.write("a note\r\n");
        other.close();
        const FileWriteResult refused = owned.write(path, "head\r\nrow 1\r\nrow 2\r\n");
        EXPECT_EQ(refused.refusal, WriteRefusal::ChangedSince);
        EXPECT_EQ(bytesOf(path), "head\r\nrow 1\r\na note\r\n");
    }

    // A disk that fills up in the middle of an append (here: a file size limit that lets part of it
    // in): the file is cut back to what it was, and the failure says why.
    TEST(OwnedFilesAppend, AnAppendThatFailsHalfWayLeavesTheFileAsItWas)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        ASSERT_TRUE(WriteFileDurably(path, "line 1\n").ok);
        rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        limited.rlim_cur = 10;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const FileWriteResult failed = AppendFileDurably(path, 7, "line 2\n");
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(failed.ok);
        EXPECT_FALSE(failed.error.isEmpty());
        EXPECT_EQ(bytesOf(path), "line 1\n");
    }

} // namespace
} // namespace rira
