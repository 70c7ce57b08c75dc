// The recovery journal's format and its files: what is written reads back whole, and anything else
// is refused with where.
#include "log/journal.h"
#include "log/journalstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include "log/logentry.h"
#include <gtest/gtest.h>

namespace rira {
namespace {

    // A journal with nearly every member set, shared by the tests below. The refusal test searches
    // its written form for exact pieces such as "cursor":20 or "kept_lines":2, so a value changed
    // here may have to be changed there too.
    Journal sampleJournal()
    {
        Journal j;
        j.viewerPid = 4242;
        j.writtenAt = QDateTime(QDate(2026, 12, 16), QTime(2, 50, 12, 123), Qt::OffsetFromUTC, 3600);
        j.videoFile = QStringLiteral("/drives/run7.mpg");
        j.dataFile = QStringLiteral("/drives/run7.DAT");
        j.filePath = QStringLiteral("/logs/run 7 – ü.odt");
        j.fileFormat = LogFormat::OpenDocument;
        j.continuedFrom = QStringLiteral("/logs/run 7 – ü.csv");
        // At most the number of lines, which is three here; the refusal test tries 4 and -1.
        j.keptLines = 2;
        // Five paragraphs, so valid indices run from 0 to 4. Quotes, a tab, an emoji and a control
        // character make the string escaping work.
        j.paragraphs = { QStringLiteral("Fixation-Log"), QStringLiteral("04   3  0243.61   1234    412  glance"),
            QStringLiteral("typed \"by hand\"\ttab"), QStringLiteral("   1        0      1  😀 \u0001"), QString() };
        // Counted in the paragraphs joined by line ends: "Fixation-Log" and its line end take 13
        // characters, so 20 is seven characters into the second paragraph.
        j.cursor = 20;
        LogEntry full;
        full.signPost = QStringLiteral("04 - State");
        full.fixation = QStringLiteral("3");
        full.distanceMetres = 243.61;
        full.videoFrame = QStringLiteral("1234");
        full.videoTimeSeconds = 1234 * 1001.0 / 30000.0;
        full.dataLine = QStringLiteral("412");
        full.realLine = 512;
        full.gpsTime = QStringLiteral("12:34:56.7");
        // More digits than a short decimal holds, so that a writer that rounds is found out by the
        // exact comparison.
        full.latitude = 44.785390833333333;
        full.longitude = -92.925720166666667;
        full.memo = QStringLiteral("glance");
        full.videoFile = j.videoFile;
        full.dataFile = j.dataFile;
        // Another offset than the journal's own time has, so that one cannot stand in for the
        // other.
        full.loggedAt = QDateTime(QDate(2026, 12, 16), QTime(2, 49, 0, 7), Qt::OffsetFromUTC, -5 * 3600);
        full.startDistanceMetres = 243.6123;
        full.startSpeedKmh = 51.25;
        full.framePeriodSeconds = 1001.0 / 30000.0;
        full.endFrame = 1250;
        full.endVideoTimeSeconds = 1250 * 1001.0 / 30000.0;
        full.endDataLine = 417;
        full.endDistanceMetres = 230.5;
        // Hardly anything is set in this entry: the optional numbers must read back as missing,
        // not as zero.
        LogEntry sparse;
        sparse.fixation = QStringLiteral("1");
        sparse.memo = QStringLiteral("😀 \u0001");
        sparse.loggedAt = QDateTime(QDate(2026, 12, 16), QTime(2, 50, 0), Qt::UTC);
        // The three ways a line can stand: in a paragraph with its text known, in a paragraph
        // without a text, and with paragraph -1, in no paragraph any more but with its text kept.
        // No two lines may share a paragraph.
        j.lines = { { full, 1, j.paragraphs[1] }, { sparse, 3, std::nullopt }, { sparse, -1, QStringLiteral("gone \"line\"") } };
        j.fileSaved = FileIdentity { 812, QDateTime(QDate(2026, 12, 16), QTime(2, 50, 11, 5), Qt::OffsetFromUTC, 3600),
            "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08" };
        return j;
    }

    TEST(Journal, ReadsBackEverythingItWrote)
    {
        const Journal written = sampleJournal();
        const JournalReadResult read = ReadJournal(JournalBytes(written));
        ASSERT_TRUE(read.journal) << read.error.toStdString();
        const Journal& j = *read.journal;
        EXPECT_EQ(j.viewerPid, written.viewerPid);
        EXPECT_EQ(j.writtenAt, written.writtenAt);
        EXPECT_EQ(j.videoFile, written.videoFile);
        EXPECT_EQ(j.dataFile, written.dataFile);
        EXPECT_EQ(j.filePath, written.filePath);
        EXPECT_EQ(j.fileFormat, written.fileFormat);
        // Checked first because the next lines dereference it.
        ASSERT_TRUE(j.fileSaved);
        EXPECT_EQ(j.fileSaved->size, written.fileSaved->size);
        EXPECT_EQ(j.fileSaved->modified, written.fileSaved->modified);
        EXPECT_EQ(j.fileSaved->sha256, written.fileSaved->sha256);
        EXPECT_EQ(j.continuedFrom, written.continuedFrom);
        EXPECT_EQ(j.keptLines, written.keptLines);
        EXPECT_EQ(j.cursor, written.cursor);
        EXPECT_EQ(j.paragraphs, written.paragraphs);
        // The loop indexes both lists by the same number, so a difference in length has to end the
        // test here.
        ASSERT_EQ(j.lines.size(), written.lines.size());
        for (std::size_t i = 0; i < j.lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(j.lines[i].paragraph, written.lines[i].paragraph);
            EXPECT_EQ(j.lines[i].text, written.lines[i].text);
            EXPECT_TRUE(j.lines[i].entry == written.lines[i].entry);
            EXPECT_EQ(j.lines[i].entry.latitude, written.lines[i].entry.latitude); // to the last bit
            // QDateTime compares instants, so 02:49 at -05:00 equals 07:49 UTC. Only this
            // comparison notices a lost offset.
            EXPECT_EQ(j.lines[i].entry.loggedAt.offsetFromUtc(), written.lines[i].entry.loggedAt.offsetFromUtc());
        }
    }

    TEST(Journal, TextsAreWrittenAsQtsJsonWriterWritesThemAndReadBackWhole)
    {
        // Every character of the basic plane (each surrogate alone, too), in paragraphs of 512, plus
        // an emoji as a pair and a few mixtures: the journal's own string writer must give exactly
        // what QJsonDocument gives, and read back to the same text.
        Journal j;
        j.viewerPid = 1;
        j.writtenAt = QDateTime(QDate(2026, 12, 16), QTime(14, 50, 12, 123), Qt::OffsetFromUTC, 3600);
        QString all;
        // The counter is wider than a char16_t, which would wrap from 0xFFFF to 0 and never end
        // the loop.
        for (char32_t c = 0; c <= 0xFFFF; ++c)
            all += QChar(static_cast<char16_t>(c));
        // 65536 characters give 128 paragraphs. The surrogates fill four of them exactly, and the
        // cut before 0xDC00 keeps the last high one from pairing with the first low one.
        for (qsizetype at = 0; at < all.size(); at += 512)
            j.paragraphs << all.mid(at, 512);
        j.paragraphs << QStringLiteral("Stra\u00dfe \"quoted\" back\\slash\ttab\r\n\U0001F600 end") << QString()
                     << QStringLiteral("\x7f\u2028\u00e9\u4e2d");
        const QByteArray bytes = JournalBytes(j);
        const QByteArray expected = QJsonDocument(QJsonArray::fromStringList(j.paragraphs)).toJson(QJsonDocument::Compact);
        // The bytes are compared, not just the text read back, so a different but equally valid
        // escape fails as well.
        EXPECT_TRUE(bytes.contains("\"paragraphs\":" + expected));
        const JournalReadResult back = ReadJournal(bytes);
        ASSERT_TRUE(back.journal) << back.error.toStdString();
        EXPECT_EQ(back.journal->paragraphs.size(), j.paragraphs.size());
        // Lone surrogates are no text: Qt's writer replaces them, so only the rest is compared.
        for (qsizetype i = 0; i < j.paragraphs.size(); ++i) {
            // A proper pair counts here too, so the emoji paragraph is covered by the byte
            // comparison above and not by this loop.
            const bool hasSurrogate
                = std::any_of(j.paragraphs[i].begin(), j.paragraphs[i].end(), [](QChar c) { return c.isSurrogate(); });
            if (!hasSurrogate)
                EXPECT_EQ(back.journal->paragraphs[i], j.paragraphs[i]) << i;
        }
    }

    TEST(IsoTimeWithOffset, WritesWhatQDateTimeWrites)
    {
        // In seconds: besides UTC and whole hours there are offsets with minutes, such as 19800
        // for +05:30, -12600 for -03:30 and 2700 for +00:45, where sign and minutes are easily got
        // wrong.
        const int offsets[] = { 0, 3600, -18000, 19800, -12600, 50400, -43200, 2700 };
        // The edges of the four-digit years are chosen so that an offset carries them across: the
        // first millisecond of year 1 falls into the year before at -05:00, and the last of 9999
        // into year 10000 at +01:00.
        const QDateTime times[] = {
            QDateTime(QDate(2026, 12, 16), QTime(14, 50, 12, 123), Qt::UTC),
            QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1), Qt::UTC),
            QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
            QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC),
            QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::UTC), // before year 1: Qt's own text
            QDateTime(QDate(12026, 1, 1), QTime(12, 0), Qt::UTC),
        };
        for (const QDateTime& utc : times) {
            for (const int offset : offsets) {
                const QDateTime t = utc.toOffsetFromUtc(offset);
                EXPECT_EQ(IsoTimeWithOffset(t), t.toString(Qt::ISODateWithMs)) << t.toString().toStdString();
            }
        }
        const QDateTime local = QDateTime(QDate(2026, 7, 1), QTime(8, 30, 0, 5), Qt::LocalTime);
        // Qt writes a local time without its offset, so the expected text is made from the same
        // instant with the offset spelled out.
        EXPECT_EQ(IsoTimeWithOffset(local), local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs));
    }

    TEST(Journal, LinesWrittenBeforeEndsAndComputedValuesReadWithoutThem)
    {
        const Journal written = sampleJournal();
        QString text = QString::fromUtf8(JournalBytes(written));
        // An older line is made by cutting these members out of the written text. The pattern
        // takes the comma before the key and everything up to the next comma or brace, which works
        // because the values are numbers or null and none of the keys comes first in its object.
        for (const char* key : { "start_distance_m", "start_speed_kmh", "frame_period_s", "end_frame", "end_video_time_s",
                 "end_data_line", "end_distance_m" })
            text.remove(QRegularExpression(QStringLiteral(",\"%1\":[^,}]*").arg(QString::fromLatin1(key))));
        const QByteArray bytes = text.toUtf8();
        // Were the pattern to miss, the test would read a current journal and say nothing about
        // older ones.
        ASSERT_FALSE(bytes.contains("end_frame")) << bytes.toStdString();
        const JournalReadResult read = ReadJournal(bytes);
        ASSERT_TRUE(read.journal) << read.error.toStdString();
        // The first line is the full entry, which had all of these values, so their absence comes
        // from the cut.
        const LogEntry& e = read.journal->lines.front().entry;
        EXPECT_EQ(e.memo, QStringLiteral("glance"));
        EXPECT_FALSE(e.endFrame);
        EXPECT_FALSE(e.startDistanceMetres);
        EXPECT_FALSE(e.framePeriodSeconds);
    }

    // A log begun in this viewer is journaled as before continued logs were; such a journal, and one
    // written before, reads as a log that was not continued.
    TEST(Journal, ALogNotContinuedIsJournaledAsBeforeAndReadsAsNotContinued)
    {
        Journal written = sampleJournal();
        written.continuedFrom.clear();
        written.keptLines = 0;
        const QByteArray bytes = JournalBytes(written);
        // Both keys are left out altogether, not written as an empty text and a zero.
        EXPECT_FALSE(bytes.contains("continued_from") || bytes.contains("kept_lines")) << bytes.toStdString();
        const JournalReadResult read = ReadJournal(bytes);
        ASSERT_TRUE(read.journal) << read.error.toStdString();
        EXPECT_EQ(read.journal->continuedFrom, QString());
        EXPECT_EQ(read.journal->keptLines, 0);
        EXPECT_EQ(read.journal->lines.size(), 3U);
    }

    TEST(Journal, RefusesWhatItDoesNotUnderstandAndSaysWhere)
    {
        const QByteArray good = JournalBytes(sampleJournal());
        // Makes a damaged copy of the good journal. The check that the piece is there matters: if
        // the format changed, the replacement would do nothing and the case would test an
        // undamaged journal.
        auto replaced = [&](const char* from, const char* to) {
            QByteArray bytes = good;
            EXPECT_TRUE(bytes.contains(from)) << from;
            return bytes.replace(from, to);
        };
        // Most cases change one value and leave the JSON well formed, so the refusal must come
        // from the check of that member. Where a value is swapped for another type, the old one is
        // moved to an extra key "x" to keep the syntax whole. The expected texts name the member
        // by its path, with lines counted from 0.
        const std::pair<QByteArray, const char*> cases[] = {
            { "", "line 1, column 1: the journal is empty" },
            { good.left(good.size() / 2), "line " },
            { "[1, 2]", "not a fixation log journal" },
            { R"({"format": "someone-elses-journal", "version": 1})", "format: not a fixation log journal (format: \"someone-elses-journal\")" },
            { R"({"version": 1})", "format: not a fixation log journal (format: none given)" },
            { replaced("\"version\":1", "\"version\":2"), "version: written by a newer version" },
            { replaced("\"version\":1", "\"version\":\"1\""), "version: expected a whole number" },
            { replaced("\"file_saved\":{\"size\":812", "\"file_saved\":{\"size\":-1"), "file_saved.size: expected a whole number" },
            { replaced("\"file_saved\":{", "\"file_saved\":7,\"x\":{"), "file_saved: expected an object or null" },
            { replaced("\"text\":\"gone", "\"text\":7,\"x\":\"gone"), "lines[2].text: expected a text" },
            { replaced("\"memo\":\"glance\"", "\"memo\":7"), "lines[0].entry.memo: expected a text" },
            { replaced("{\"paragraph\":3,", "{\"paragraph\":5,"), "lines[1].paragraph: expected a whole number from -1 to 4" },
            { replaced("{\"paragraph\":3,", "{\"paragraph\":1,"), "lines[1].paragraph: paragraph 1 is given to two lines" },
            { replaced("\"cursor\":20", "\"cursor\":9999"), "cursor: expected a whole number from 0 to" },
            { replaced("\"kept_lines\":2", "\"kept_lines\":4"), "kept_lines: expected a whole number from 0 to 3" },
            { replaced("\"kept_lines\":2", "\"kept_lines\":-1"), "kept_lines: expected a whole number from 0 to 3" },
            { replaced("\"continued_from\":\"", "\"continued_from\":7,\"x\":\""), "continued_from: expected a text" },
            { replaced("\"file_format\":\"odt\"", "\"file_format\":\"doc\""), "file_format: \"doc\" is neither" },
            { replaced("\"distance_m\":243.61", "\"distance_m\":\"243.61\""), "lines[0].entry.distance_m: expected a number or null" },
            { replaced("\"logged_at\":\"2026-12-16T02:50:00.000Z\"", "\"logged_at\":\"yesterday\""), "lines[1].entry.logged_at: \"yesterday\" is not a date" },
        };
        for (const auto& [bytes, expected] : cases) {
            SCOPED_TRACE(expected);
            const JournalReadResult read = ReadJournal(bytes);
            EXPECT_FALSE(read.journal);
            // The expected text may stand anywhere in the message, as a case may give only the
            // part that matters.
            EXPECT_TRUE(read.error.startsWith(QString::fromUtf8(expected)) || read.error.contains(QString::fromUtf8(expected)))
                << read.error.toStdString();
            // Only a newer version's journal is one to leave for that version.
            EXPECT_EQ(read.newerVersion, QByteArray(expected).startsWith("version: written by a newer"));
        }
    }

    TEST(Journal, EveryCutShortJournalIsRefused)
    {
        const QByteArray good = JournalBytes(sampleJournal());
        // The longest piece tried lacks the last two bytes; the one lacking only the final byte is
        // left out. ASSERTs stop at the first length that is wrongly accepted, since one fault
        // could otherwise fail at thousands of lengths.
        for (qsizetype n = 0; n < good.size() - 1; ++n) {
            const JournalReadResult read = ReadJournal(good.left(n));
            ASSERT_FALSE(read.journal) << n;
            ASSERT_FALSE(read.error.isEmpty()) << n;
        }
    }

    TEST(JournalStore, OwnJournalIsLockedAndLeftAloneByOtherViewersAndOrphansAreFound)
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("recovery"));
        JournalStore mine(folder);
        // There is no path until the first write has made the file.
        EXPECT_EQ(mine.path(), "");
        ASSERT_TRUE(mine.write("one").ok);
        EXPECT_TRUE(QFileInfo(mine.path()).fileName().startsWith(QStringLiteral("log-%1-").arg(QCoreApplication::applicationPid())));
        EXPECT_TRUE(QFile::exists(mine.path() + QStringLiteral(".lock")));

        // A journal whose viewer is gone: no lock, or a lock nobody holds.
        QFile orphanFile(folder + QStringLiteral("/log-1-1.journal"));
        ASSERT_TRUE(orphanFile.open(QIODevice::WriteOnly));
        orphanFile.write("left behind");
        orphanFile.close();

        JournalStore other(folder); // another viewer running now
        // The journal of the first store lies in the same folder but must not be listed, as that
        // store still holds it. What is returned holds its journals as long as the vector lives,
        // which the third store below relies on.
        std::vector<OrphanJournal> orphans = other.orphans();
        ASSERT_EQ(orphans.size(), 1U);
        EXPECT_EQ(QFileInfo(orphans[0].path()).fileName(), "log-1-1.journal");
        // While it is held, a third viewer does not get it either.
        EXPECT_TRUE(JournalStore(folder).orphans().empty());

        QString error;
        EXPECT_EQ(orphans[0].read(&error), "left behind");
        // The copy takes the journal's base name and puts the given ending after it, so it stays
        // recognisable beside other copies once the journal is gone.
        const QString copy = orphans[0].keepCopy(QStringLiteral("discarded.txt"), "text", &error);
        EXPECT_EQ(QFileInfo(copy).fileName(), "log-1-1.discarded.txt");
        ASSERT_TRUE(orphans[0].remove().ok);
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/log-1-1.journal")));

        ASSERT_TRUE(mine.write("two").ok);
        // Taken before the removal, so that the checks after it do not depend on what path() gives
        // then.
        const QString path = mine.path();
        ASSERT_TRUE(mine.remove().ok);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
        // The kept copy outlives the journal it came from, and no lock file or other leftover of
        // either journal is listed.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { "log-1-1.discarded.txt" });
    }

    TEST(JournalStore, AFolderThatCannotBeMadeIsAFailureWithAReason)
    {
        QTemporaryDir dir;
        // A plain file where the parent folder should be: no folder can be made beneath it,
        // whatever rights the user running the test has.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        JournalStore store(dir.filePath(QStringLiteral("blocker/recovery")));
        const FileWriteResult written = store.write("x");
        EXPECT_FALSE(written.ok);
        EXPECT_FALSE(written.error.isEmpty());
        // Looking for orphans in a folder that does not exist finds none and is no failure.
        EXPECT_TRUE(store.orphans().empty());
    }

} // namespace
} // namespace rira
