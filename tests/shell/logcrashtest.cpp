// A scoring session killed at chosen moments (as a crash or a power cut would end it) and started
// again: every logged line comes back, in order, memos byte for byte. The viewer that is killed is
// a child process running the real window (logsessiondriver); the one that starts again is this
// test's window on the same data folder.
#include "logfixture.h"

#include "log/candidatedecisions.h"
#include "log/continuedlog.h"
#include "log/logdocument.h"
#include "log/logsession.h"
#include "shell/candidatescontroller.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <memory>

namespace rira::test {
namespace {

    // The viewer in its own process.
    class ChildViewer {
    public:
        explicit ChildViewer(const QString& dataFolder)
        {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(QStringLiteral(RIRA_LOG_DRIVER), { dataFolder });
            EXPECT_TRUE(m_process.waitForStarted(60000)) << m_process.errorString().toStdString();
            EXPECT_EQ(readLine().toStdString(), "ready");
        }
        ~ChildViewer()
        {
            if (m_process.state() != QProcess::NotRunning)
                stop(SIGKILL);
        }

        // Runs one command; returns once the viewer has done it.
        void send(const QString& command)
        {
            m_process.write(command.toUtf8() + '\n');
            const QString answer = readLine();
            EXPECT_EQ(answer.toStdString(), "ok") << command.toStdString();
        }
        // Runs one command that ends the process (as a power cut would) before it answers.
        void sendAndDie(const QString& command)
        {
            m_process.write(command.toUtf8() + '\n');
            EXPECT_TRUE(m_process.waitForFinished(60000)) << command.toStdString();
            EXPECT_EQ(m_process.exitStatus(), QProcess::CrashExit) << command.toStdString();
        }
        // The decisions taken on candidates, "ID STATE POST" each, in the order taken.
        QStringList decisions()
        {
            m_process.write("decisions\n");
            const QString line = readLine();
            EXPECT_TRUE(line.startsWith(QStringLiteral("decisions"))) << line.toStdString();
            return line.mid(10).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
        // The log window's text as the viewer shows it now.
        QString text()
        {
            m_process.write("text\n");
            const QString line = readLine();
            EXPECT_TRUE(line.startsWith(QStringLiteral("text "))) << line.toStdString();
            return QString::fromUtf8(QByteArray::fromHex(line.mid(5).toLatin1()));
        }
        // Sends `signal` and waits until the process is gone (and reaped, so its lock is stale).
        void stop(int signal)
        {
            const qint64 pid = m_process.processId();
            ASSERT_TRUE(m_process.state() == QProcess::Running && pid > 0)
                << "the viewer is no longer running";
            ::kill(static_cast<pid_t>(pid), signal);
            EXPECT_TRUE(m_process.waitForFinished(60000));
        }
        int exitCode() const { return m_process.exitCode(); }
        QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    private:
        QString readLine()
        {
            while (!m_process.canReadLine()) {
                if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(60000))
                    return QStringLiteral("<no answer>");
            }
            return QString::fromUtf8(m_process.readLine()).trimmed();
        }

        QProcess m_process;
    };

    // Memos that a hand-made encoder or a careless CSV writer would spoil.
    const QStringList kMemos {
        QStringLiteral("Blick aufs Schild, \"nah\""),
        QStringLiteral("größer – 標識 – ½"),
        QStringLiteral("  leading spaces"),
        QStringLiteral("comma, semicolon; tab"),
        QStringLiteral("ÆØÅ æøå"),
        QStringLiteral("x"),
        QStringLiteral("Ελληνικά"),
        QStringLiteral("quote \" alone"),
        QStringLiteral("€ 5"),
        QStringLiteral("last"),
    };

    class LogCrash : public LogWindowTest {
    protected:
        void SetUp() override
        {
            LogWindowTest::SetUp();
            prepareLog(50, false); // the child viewer loads it
        }

        std::unique_ptr<ChildViewer> startChild()
        {
            auto child = std::make_unique<ChildViewer>(dataDir.path());
            child->send(QStringLiteral("track ") + track);
            return child;
        }
        void logLines(ChildViewer& child, qsizetype count)
        {
            for (qsizetype i = 0; i < count; ++i) {
                child.send(QStringLiteral("memo ") + kMemos[i]);
                child.send(QStringLiteral("log"));
            }
        }
        QStringList journals() const
        {
            return QDir(dataDir.path() + QStringLiteral("/recovery"))
                .entryList({ QStringLiteral("*.journal") });
        }
        // A new start of the viewer, answering the recovery question with Recover.
        void restartAndRecover()
        {
            dialogs.askAnswers = { 0 };
            openWindow();
            ASSERT_TRUE(window->state().blnLogOpen) << status().toStdString();
        }
        QString recoveredText() const { return window->state().objLogApp->plainText(); }
        // The memo column of the log exported as CSV.
        QStringList exportedMemos()
        {
            const QString csv = dir.filePath(QStringLiteral("export.csv"));
            dialogs.saveAnswers.push_back({ csv, QStringLiteral("CSV (*.csv)") });
            window->findChild<QAction*>(QStringLiteral("mnuExportCsv"))->trigger();
            return csvMemos(csv);
        }
    };

    TEST_F(LogCrash, KilledAfterTheFirstLineTheLineComesBackAndARunningViewersJournalIsLeftAlone)
    {
        auto child = startChild();
        child->send(QStringLiteral("save ") + logPath);
        logLines(*child, 1);
        const QString shown = child->text();

        // Another viewer starting while this one runs neither offers nor touches its journal.
        openWindow();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 0);
        EXPECT_FALSE(window->state().blnLogOpen);
        const QStringList running = journals();
        EXPECT_EQ(running.size(), 1);

        child->stop(SIGKILL);
        restartAndRecover();
        const auto* question = dialogs.last(QStringLiteral("ask"));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->caption, QStringLiteral("Riradurid"));
        EXPECT_TRUE(question->text.contains(logPath)) << question->text.toStdString();
        EXPECT_TRUE(question->text.contains(QStringLiteral("1 logged line, the last logged at ")))
            << question->text.toStdString();
        EXPECT_EQ(recoveredText().toStdString(), shown.toStdString());
        EXPECT_EQ(read(logPath).toStdString(), shown.toStdString());
        EXPECT_EQ(exportedMemos(), kMemos.mid(0, 1));
        // The dead viewer's journal is replaced by this viewer's own.
        EXPECT_EQ(journals().size(), 1);
        EXPECT_FALSE(journals().contains(running.front()));
    }

    TEST_F(LogCrash, KilledAfterTenUnsavedLinesAllComeBackInOrderAndRecoveryAsksWhereToSave)
    {
        auto child = startChild();
        logLines(*child, 10); // the first save's dialog was cancelled: the lines are in no file
        const QString shown = child->text();
        child->stop(SIGKILL);
        EXPECT_EQ(read(logPath), QStringLiteral("<missing>"));

        dialogs.saveAnswers.push_back({ logPath, QStringLiteral("Plain text (*.txt)") });
        restartAndRecover();
        const auto* question = dialogs.last(QStringLiteral("ask"));
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->text.contains(QStringLiteral("an unsaved fixation log: 10 logged lines")))
            << question->text.toStdString();
        EXPECT_EQ(recoveredText().toStdString(), shown.toStdString());
        EXPECT_EQ(read(logPath).toStdString(), shown.toStdString());
        EXPECT_EQ(exportedMemos(), kMemos);
    }

    // Killed in the middle of saving a line: after the journal, after the document, after the CSV
    // beside it. The line comes back every time, the document and its CSV hold every line after the
    // recovery, and neither is taken for a file someone else changed.
    class LogCrashWhileSaving : public LogCrash, public ::testing::WithParamInterface<const char*> { };

    TEST_P(LogCrashWhileSaving, EveryLineComesBackOnceAndTheFilesStayTheLogsOwn)
    {
        auto child = startChild();
        child->send(QStringLiteral("save ") + logPath);
        logLines(*child, 3);
        child->send(QStringLiteral("memo ") + kMemos[3]);
        child->send(QStringLiteral("dieat ") + QLatin1String(GetParam()));
        child->sendAndDie(QStringLiteral("log"));
        child.reset();

        restartAndRecover();
        const QString text = recoveredText();
        for (qsizetype i = 0; i < 4; ++i)
            EXPECT_EQ(text.count(kMemos[i]), 1) << kMemos[i].toStdString();
        EXPECT_EQ(read(logPath).toStdString(), text.toStdString());
        EXPECT_EQ(csvMemos(ValuesBesidePath(logPath)), kMemos.mid(0, 4));
        EXPECT_EQ(exportedMemos(), kMemos.mid(0, 4));
        const QStringList others = QDir(dir.path()).entryList({ QStringLiteral("fixations (*") });
        EXPECT_TRUE(others.isEmpty()) << others.join(u',').toStdString();
        EXPECT_FALSE(status().contains(QStringLiteral("changed"))) << status().toStdString();
    }

    INSTANTIATE_TEST_SUITE_P(Steps, LogCrashWhileSaving, ::testing::Values("journal", "document", "values"),
        [](const auto& info) { return std::string(info.param); });

    TEST_F(LogCrash, KilledRightAfterAnUndoTheLineTakenBackStaysOut)
    {
        auto child = startChild();
        child->send(QStringLiteral("save ") + logPath);
        logLines(*child, 5);
        child->send(QStringLiteral("undo"));
        const QString shown = child->text();
        child->stop(SIGKILL);

        restartAndRecover();
        EXPECT_EQ(recoveredText().toStdString(), shown.toStdString());
        EXPECT_FALSE(shown.contains(kMemos[4]));
        EXPECT_EQ(read(logPath).toStdString(), shown.toStdString());
        EXPECT_EQ(exportedMemos(), kMemos.mid(0, 4));
    }

    // Killed right after an End Fixation: the ends come back, and the log's text is as Log Data wrote it.
    TEST_F(LogCrash, KilledRightAfterAnEndFixationTheEndsComeBack)
    {
        const QString video = writeFile(QStringLiteral("drive.MPG"), "video");
        auto child = startChild();
        child->send(QStringLiteral("video 600 ") + video);
        child->send(QStringLiteral("save ") + logPath);
        child->send(QStringLiteral("frame 40"));
        logLines(*child, 1);
        const QString oneLine = child->text();
        child->send(QStringLiteral("frame 52"));
        child->send(QStringLiteral("end"));
        EXPECT_EQ(child->text(), oneLine);
        child->send(QStringLiteral("frame 60"));
        child->send(QStringLiteral("memo ") + kMemos[1]);
        child->send(QStringLiteral("log"));
        child->send(QStringLiteral("frame 90"));
        child->send(QStringLiteral("end"));
        child->send(QStringLiteral("undo")); // no end again ...
        child->send(QStringLiteral("frame 75"));
        child->send(QStringLiteral("end")); // ... and this one, the last thing done
        const QString shown = child->text();
        child->stop(SIGKILL);

        restartAndRecover();
        EXPECT_EQ(recoveredText().toStdString(), shown.toStdString());
        EXPECT_EQ(read(logPath).toStdString(), shown.toStdString());
        const QString csv = dir.filePath(QStringLiteral("ends.csv"));
        dialogs.saveAnswers.push_back({ csv, QStringLiteral("CSV (*.csv)") });
        window->findChild<QAction*>(QStringLiteral("mnuExportCsv"))->trigger();
        EXPECT_EQ(csvColumn(csv, QStringLiteral("video_frame")), (QStringList { "40", "60" }));
        EXPECT_EQ(csvColumn(csv, QStringLiteral("end_frame")), (QStringList { "52", "75" }));
        // A recovered end is one step of Undo, taken back before its line, as before the kill.
        window->findChild<QAction*>(QStringLiteral("mnuUndoLogLine"))->trigger();
        EXPECT_TRUE(recoveredText().contains(kMemos[1]));
        const QString afterUndo = dir.filePath(QStringLiteral("after undo.csv"));
        dialogs.saveAnswers.push_back({ afterUndo, QStringLiteral("CSV (*.csv)") });
        window->findChild<QAction*>(QStringLiteral("mnuExportCsv"))->trigger();
        EXPECT_EQ(csvColumn(afterUndo, QStringLiteral("end_frame")), (QStringList { "52", "" }));
        window->findChild<QAction*>(QStringLiteral("mnuUndoLogLine"))->trigger();
        EXPECT_FALSE(recoveredText().contains(kMemos[1]));
    }

    // One log, one viewer, in two processes: a second viewer is refused the log the first has open
    // (nothing of it changes), and takes it over, with every line, once the first has been killed.
    TEST_F(LogCrash, ASecondViewerIsRefusedALogTheFirstHasOpenAndTakesItOverOnceTheFirstIsGone)
    {
        const QString video = writeFile(QStringLiteral("drive.MPG"), "video");
        const QString csv = dir.filePath(QStringLiteral("fixations.csv"));
        auto first = startChild();
        first->send(QStringLiteral("video 600 ") + video);
        first->send(QStringLiteral("save ") + logPath);
        first->send(QStringLiteral("frame 40"));
        logLines(*first, 2);

        auto second = startChild();
        second->send(QStringLiteral("video 600 ") + video);
        const QString before = read(csv);
        second->send(QStringLiteral("continue ") + csv); // asked, and cancelled: nothing changes
        EXPECT_EQ(read(csv), before);
        first->send(QStringLiteral("memo ") + kMemos[2]);
        first->send(QStringLiteral("log")); // its third line goes where it belongs
        EXPECT_EQ(csvMemos(csv), kMemos.mid(0, 3));
        EXPECT_TRUE(read(logPath).contains(kMemos[2]));

        first->stop(SIGKILL);
        second->send(QStringLiteral("continue ") + csv); // the dead viewer's lock is taken over
        EXPECT_TRUE(second->text().contains(kMemos[2]));
        second->send(QStringLiteral("memo ") + kMemos[5]);
        second->send(QStringLiteral("log"));
        second->stop(SIGTERM); // saved and closed
        EXPECT_EQ(csvMemos(csv), kMemos.mid(0, 3) + QStringList { kMemos[5] });
        EXPECT_TRUE(read(logPath).contains(kMemos[5]));
    }

    // A drive's lone CSV log continued on another day, killed after a line is logged and ended: the
    // recovered log asks where its document goes (none was chosen), writes the CSV back where it came
    // from, and Undo takes back that day's line but not the lines the log was continued with.
    TEST_F(LogCrash, KilledWhileScoringAContinuedLogUndoStopsAtItsContinuedLinesAndItsCsvIsWrittenBack)
    {
        const QString video = writeFile(QStringLiteral("drive.MPG"), "video");
        auto dayOne = startChild();
        dayOne->send(QStringLiteral("video 600 ") + video);
        dayOne->send(QStringLiteral("save ") + logPath);
        dayOne->send(QStringLiteral("frame 40"));
        logLines(*dayOne, 2);
        dayOne->stop(SIGTERM); // saved and closed, with its CSV beside it
        const QString lone = dir.filePath(QStringLiteral("sent by mail.csv"));
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("fixations.csv")), lone));

        auto dayTwo = startChild();
        dayTwo->send(QStringLiteral("video 600 ") + video);
        dayTwo->send(QStringLiteral("continue ") + lone); // its document's place is not chosen
        const QString continued = dayTwo->text();
        dayTwo->send(QStringLiteral("frame 60"));
        dayTwo->send(QStringLiteral("end")); // the last continued line may still be ended
        dayTwo->send(QStringLiteral("frame 90"));
        dayTwo->send(QStringLiteral("memo ") + kMemos[2]);
        dayTwo->send(QStringLiteral("log"));
        dayTwo->send(QStringLiteral("frame 95"));
        dayTwo->send(QStringLiteral("end"));
        const QString shown = dayTwo->text();
        ASSERT_TRUE(shown.contains(kMemos[2]));
        dayTwo->stop(SIGKILL);

        const QString document = dir.filePath(QStringLiteral("day two.txt"));
        dialogs.saveAnswers.push_back({ document, QStringLiteral("Plain text (*.txt)") });
        restartAndRecover();
        EXPECT_EQ(recoveredText().toStdString(), shown.toStdString());
        EXPECT_EQ(read(document).toStdString(), shown.toStdString());
        EXPECT_EQ(csvMemos(lone), kMemos.mid(0, 3));
        EXPECT_EQ(csvColumn(lone, QStringLiteral("end_frame")), (QStringList { "", "60", "95" }));

        auto* undo = window->findChild<QAction*>(QStringLiteral("mnuUndoLogLine"));
        undo->trigger(); // that day's end, then that day's line
        EXPECT_EQ(recoveredText().toStdString(), shown.toStdString());
        EXPECT_EQ(csvColumn(lone, QStringLiteral("end_frame")), (QStringList { "", "60", "" }));
        undo->trigger();
        EXPECT_EQ(recoveredText(), continued);
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_EQ(read(document), continued);
        EXPECT_EQ(csvMemos(lone), kMemos.mid(0, 2));
        EXPECT_EQ(csvColumn(lone, QStringLiteral("end_frame")), (QStringList { "", "60" }));
    }

    TEST_F(LogCrash, KilledWhileTheAnalystTypesInTheLogWindowEveryLineAndTheEarlierTypingComeBack)
    {
        auto child = startChild();
        child->send(QStringLiteral("save ") + logPath);
        logLines(*child, 3);
        child->send(QStringLiteral("type Notiz: Sonne blendet, ü"));
        child->send(QStringLiteral("wait 1500")); // the analyst pauses: the journal follows
        const QString paused = child->text();
        child->send(QStringLiteral("type  und mehr"));
        const QString typing = child->text();
        child->stop(SIGKILL);

        restartAndRecover();
        // The words typed in the last second may be lost; nothing before them is.
        EXPECT_TRUE(recoveredText() == paused || recoveredText() == typing) << recoveredText().toStdString();
        EXPECT_TRUE(paused.contains(QStringLiteral("Notiz: Sonne blendet, ü")));
        EXPECT_EQ(exportedMemos(), kMemos.mid(0, 3));
    }

    TEST_F(LogCrash, SigtermSavesTheLogWithTheAnalystsEditsAndRemovesTheJournal)
    {
        auto child = startChild();
        child->send(QStringLiteral("save ") + logPath);
        logLines(*child, 3);
        child->send(QStringLiteral("type edited by hand"));
        const QString shown = child->text();
        child->stop(SIGTERM);
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
        EXPECT_EQ(read(logPath), shown + QLatin1Char('\n'));
        EXPECT_TRUE(journals().isEmpty());

        openWindow();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 0);
    }

    TEST_F(LogCrash, SigtermWithoutAFileKeepsTheJournalForTheNextStart)
    {
        auto child = startChild();
        logLines(*child, 2);
        const QString shown = child->text();
        child->stop(SIGTERM);
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(journals().size(), 1);

        dialogs.saveAnswers.push_back({ logPath, QStringLiteral("Plain text (*.txt)") });
        restartAndRecover();
        EXPECT_EQ(recoveredText().toStdString(), shown.toStdString());
        EXPECT_EQ(exportedMemos(), kMemos.mid(0, 2));
    }

    // A candidates pass through the real window's keys, killed with SIGKILL right after a decision
    // returned or in the middle of saving one (after the journal, after the document, after the values
    // and decisions beside it), then recovered by a new viewer: every decision taken comes back exactly
    // once, the one in flight included, and the log's lines, its CSV and its decisions file hold what
    // they held before the kill, with it.
    struct PassKill {
        const char* dieAt; // "" for a kill after the last key was done
        const char* lastKey; // S scores the candidate on the post suggested, X rejects it
    };
    class CandidatesPassCrash : public LogCrash, public ::testing::WithParamInterface<PassKill> { };

    TEST_P(CandidatesPassCrash, EveryDecisionComesBackOnceWithItsLine)
    {
        // Post 04 stands at 4448.076075 N, 9255.360736; the drive runs south along its meridian towards
        // it, 0.0005' (0.93 m) a record, from 0.05' (92.6 m) north of it.
        const QString passTrack = writeFile(QStringLiteral("pass.DAT"), trackOf(120, [](int k) {
            return QByteArray::number(k + 100) + ",\"12:00:" + QByteArray::number(k).rightJustified(4, '0')
                + "\",3," + QByteArray::number(4448.076075 + 0.05 - k * 0.0005, 'f', 5)
                + ",9255.360736,0,0,0,0,7,11,12,13.5";
        }));
        const QString video = writeFile(QStringLiteral("drive.MPG"), "video");
        auto child = std::make_unique<ChildViewer>(dataDir.path());
        for (const QString& command :
            { QStringLiteral("video 1200 ") + video, QStringLiteral("track ") + passTrack,
                QStringLiteral("sync 1 0"), QStringLiteral("save ") + logPath, QStringLiteral("memo pass"),
                QStringLiteral("candidates 5:30:45 6:90:100 7:150:170 9:210:220"),
                QStringLiteral("key S"), // 5 scored on 04
                QStringLiteral("key X"), // 6 rejected
                QStringLiteral("key S"), // 7 scored on 04
                QStringLiteral("key Ctrl+Z"), // 7 open again, its line taken back
                QStringLiteral("key Ctrl+Shift+Z") }) // and put back
            child->send(command);
        const QStringList before = child->decisions();
        ASSERT_EQ(before, (QStringList { "5 scored 04", "6 rejected", "7 scored 04" }));
        const QString textBefore = child->text();
        const QString lastKey = QStringLiteral("key ") + QLatin1String(GetParam().lastKey);
        QStringList taken = before;
        taken << (GetParam().lastKey == QLatin1String("S") ? QStringLiteral("9 scored 04")
                                                           : QStringLiteral("9 rejected"));
        QString shown;
        if (*GetParam().dieAt) {
            child->send(QStringLiteral("dieat ") + QLatin1String(GetParam().dieAt));
            child->sendAndDie(lastKey);
        } else {
            child->send(lastKey);
            ASSERT_EQ(child->decisions(), taken);
            shown = child->text();
            child->stop(SIGKILL);
        }
        child.reset();

        restartAndRecover();
        const LogSession& log
            = window->findChild<CandidatesController*>(QStringLiteral("candidatesController"))->log();
        QStringList recovered;
        for (const CandidateDecision& d : log.candidateDecisions())
            recovered << (d.candidateId + QLatin1Char(' ') + CandidateStateName(d.state) + QLatin1Char(' ')
                + d.signPost)
                             .trimmed();
        EXPECT_EQ(recovered, taken);
        const CandidateDecisionsReadResult file = ReadCandidateDecisionsFile(CandidatesPathOf(logPath));
        ASSERT_FALSE(file.error) << file.error->message().toStdString();
        EXPECT_EQ(file.decisions, log.candidateDecisions());

        // The lines: those before the kill, and the last scoring's line once.
        const QString text = recoveredText();
        if (!shown.isEmpty())
            EXPECT_EQ(text.toStdString(), shown.toStdString());
        const qsizetype linesBefore = textBefore.count(QLatin1Char('\n'));
        EXPECT_EQ(
            text.count(QLatin1Char('\n')), linesBefore + (GetParam().lastKey == QLatin1String("S") ? 1 : 0))
            << text.toStdString();
        EXPECT_TRUE(text.startsWith(textBefore.trimmed())) << text.toStdString();
        EXPECT_EQ(read(logPath).toStdString(), text.toStdString());
        const QStringList scored = GetParam().lastKey == QLatin1String("S") ? QStringList { "5", "7", "9" }
                                                                            : QStringList { "5", "7" };
        EXPECT_EQ(csvColumn(ValuesBesidePath(logPath), QStringLiteral("candidate_id")), scored);
        const QStringList others = QDir(dir.path()).entryList({ QStringLiteral("fixations*(*") });
        EXPECT_TRUE(others.isEmpty()) << others.join(u',').toStdString();
    }

    INSTANTIATE_TEST_SUITE_P(Moments, CandidatesPassCrash,
        ::testing::Values(PassKill { "", "X" }, PassKill { "", "S" }, PassKill { "journal", "S" },
            PassKill { "document", "S" }, PassKill { "values", "X" }, PassKill { "journal", "X" }),
        [](const auto& info) {
            return (*info.param.dieAt ? std::string("After") + info.param.dieAt : std::string("Done"))
                + (info.param.lastKey == std::string("S") ? "Scoring" : "Rejection");
        });

} // namespace
} // namespace rira::test
