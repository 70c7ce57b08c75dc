// The candidates pass through the real window, by its keys alone: the lines it writes are those Log
// Data and End Fixation write by hand at the same frames; a rejection and a scoring are each one step
// of Undo; the panel shows each candidate's state and the decided count.
#include "logfixture.h"

#include "gaze/gazedata.h"
#include "log/logsession.h"
#include "measures/comparisonwindow.h"
#include "shell/candidatescontroller.h"
#include "shell/gazecontroller.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

namespace rira::test {
namespace {

    // Post 04 stands at 4448.076075 N, 9255.360736. The drive runs south along its meridian from
    // 0.05' (92.6 m) north of it, 0.0005' (0.93 m) a record: records 1 to 99 approach post 04 (and
    // post 17, farther); from record 350 on the car stands still, approaching nothing.
    constexpr double kStartLat = 4448.076075 + 0.05;
    constexpr double kLon = 9255.360736;
    constexpr int kRecords = 400;
    constexpr int kFrames = 1200;

    QByteArray driveLine(int k)
    {
        return QByteArray::number(k + 100) + ",\"12:00:" + QByteArray::number(k).rightJustified(4, '0')
            + "\",3," + QByteArray::number(kStartLat - std::min(k, 350) * 0.0005, 'f', 5) + ","
            + QByteArray::number(kLon, 'f', 6).left(10) + ",0,0,0,0,7,11,12,13.5";
    }

    struct Fixation {
        std::int64_t id;
        int startFrame;
        int endFrame;
    };
    // Three near post 04 (records 11, 31 and 51); one while the car stands (record 361) and one before
    // the video are listed under All only.
    const Fixation kNear[] = { { 5, 30, 45 }, { 6, 90, 100 }, { 7, 150, 170 } };

    class CandidatesWindow : public LogWindowTest {
    protected:
        void SetUp() override
        {
            LogWindowTest::SetUp();
            track = writeFile(QStringLiteral("drive.DAT"), trackOf(kRecords, driveLine));
            loadTrack(track);
            logPath = dir.filePath(QStringLiteral("fixations.txt"));
            player.length = kFrames;
            dialogs.openAnswers.push_back(writeFile(QStringLiteral("drive.MPG"), "video"));
            click("cmdVideo");
            anchor(QStringLiteral("1"), 0); // record 1 at frame 0, one record per 3 frames
            GazeRecording r;
            r.kind = "test export";
            r.path = dir.filePath(QStringLiteral("export")).toStdString();
            for (const Fixation& f : kNear)
                r.fixations.push_back(
                    fixation(f.id, *player.FrameTime(f.startFrame), *player.FrameTime(f.endFrame)));
            r.fixations.push_back(fixation(8, *player.FrameTime(1080), *player.FrameTime(1090)));
            r.fixations.insert(r.fixations.begin(), fixation(2, -1.0, -0.5));
            r.hasExportFixations = true;
            gaze()->setRecording(r);
            answerSave(logPath);
            type("txtMemo", QStringLiteral("pass"));
            choose("mnuCandidates");
        }
        static GazeFixation fixation(std::int64_t id, double start, double end)
        {
            GazeFixation f;
            f.id = id;
            f.start = start;
            f.end = end;
            return f;
        }
        GazeController* gaze() const
        {
            return window->findChild<GazeController*>(QStringLiteral("gazeController"));
        }
        CandidatesController* candidates() const
        {
            return window->findChild<CandidatesController*>(QStringLiteral("candidatesController"));
        }
        const LogSession& session() const { return candidates()->log(); }
        void choose(const char* action) { control<QAction>(action)->trigger(); }
        // A key pressed on the picture, the window active, as the analyst presses it.
        void press(QKeyCombination key)
        {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            QWidget* picture = control("Picture1");
            picture->setFocus();
            QTest::keyClick(picture, key.key(), key.keyboardModifiers());
        }
        QStringList dataLines() const
        {
            QStringList lines = documentText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.mid(5); // after the header (its empty line skipped)
        }
        QString header() const { return control<QLabel>("lblCandidates")->text(); }
        // The panel's rows: id and state.
        QStringList rows() const
        {
            auto* table = control<QTableWidget>("tblCandidates");
            QStringList out;
            for (int r = 0; r < table->rowCount(); ++r)
                out << table->item(r, 0)->text() + QLatin1Char(' ') + table->item(r, 6)->text();
            return out;
        }
        // Log Data and End Fixation by hand, at the frames given.
        void scoreByHand(const Fixation& f, const QString& post, const QString& number)
        {
            player.report(f.startFrame);
            chooseSignPost(post);
            type("txtFixation", number);
            click("cmdDistance");
            click("cmdRecordData");
            player.report(f.endFrame);
            choose("mnuEndFixation");
        }
    };

    TEST_F(CandidatesWindow, APassByKeysWritesWhatLogDataAndEndFixationWriteByHand)
    {
        EXPECT_EQ(rows(),
            (QStringList { QStringLiteral("5 open"), QStringLiteral("6 open"), QStringLiteral("7 open") }));
        EXPECT_TRUE(header().startsWith(QStringLiteral("0 of 4 decided"))) << header().toStdString();

        // Shown, the panel is at the first candidate near a post (2 lies before the video).
        EXPECT_EQ(candidates()->current(), 1u);
        EXPECT_TRUE(
            player.calls.contains(QStringLiteral("PlayFrames %1 30 30").arg(window->state().strVideoFile)));
        EXPECT_TRUE(control<QAction>("mnuShowGaze")->isChecked());
        press(Qt::Key_S);
        press(Qt::Key_S);
        press(Qt::Key_S);
        ASSERT_EQ(dataLines().size(), 3)
            << status().toStdString() << rows().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows(),
            (QStringList { QStringLiteral("5 scored on 04"), QStringLiteral("6 scored on 04"),
                QStringLiteral("7 scored on 04") }));
        EXPECT_TRUE(header().startsWith(QStringLiteral("3 of 4 decided"))) << header().toStdString();
        EXPECT_TRUE(header().endsWith(QStringLiteral("the pass is done"))) << header().toStdString();
        const std::vector<LogEntry> byKeys = session().loggedLines().entries();

        // The same fixations by hand, each with the number the pass gave it.
        const QString numbers[] = { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
        for (int i = 0; i < 3; ++i)
            scoreByHand(kNear[i], QStringLiteral("04 - State"), numbers[i]);
        const QStringList lines = dataLines();
        ASSERT_EQ(lines.size(), 6);
        const std::vector<LogEntry> all = session().loggedLines().entries();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lines[i], lines[i + 3]) << i;
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("04   %1").arg(numbers[i])))
                << lines[i].toStdString();
            EXPECT_EQ(EndOf(all[static_cast<std::size_t>(i)]), EndOf(all[static_cast<std::size_t>(i + 3)]))
                << i;
            EXPECT_EQ(all[static_cast<std::size_t>(i)].endFrame, kNear[i].endFrame);
            EXPECT_EQ(all[static_cast<std::size_t>(i)].candidateId, QString::number(kNear[i].id));
        }
        EXPECT_EQ(byKeys.size(), 3u);
    }

    TEST_F(CandidatesWindow, RejectAndScoringAreEachOneStepOfUndo)
    {
        press(Qt::Key_S); // 5 scored
        press(Qt::Key_X); // 6 rejected
        EXPECT_EQ(rows(),
            (QStringList {
                QStringLiteral("5 scored on 04"), QStringLiteral("6 rejected"), QStringLiteral("7 open") }));
        EXPECT_EQ(candidates()->current(), 3u); // on to 7
        EXPECT_EQ(dataLines().size(), 1);

        press(QKeyCombination(Qt::CTRL, Qt::Key_Z)); // the rejection
        EXPECT_EQ(rows(),
            (QStringList {
                QStringLiteral("5 scored on 04"), QStringLiteral("6 open"), QStringLiteral("7 open") }));
        EXPECT_EQ(dataLines().size(), 1);
        press(QKeyCombination(Qt::CTRL, Qt::Key_Z)); // the scoring: its line and its end together
        EXPECT_EQ(dataLines().size(), 0);
        EXPECT_TRUE(header().startsWith(QStringLiteral("0 of 4 decided"))) << header().toStdString();
        press(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z));
        ASSERT_EQ(dataLines().size(), 1);
        EXPECT_EQ(session().loggedLines().entries().back().endFrame, 45);
        EXPECT_EQ(rows().front(), QStringLiteral("5 scored on 04"));

        // P: on a post typed; Shift+N back from 7 to 6 first.
        EXPECT_EQ(candidates()->current(), 3u);
        press(QKeyCombination(Qt::SHIFT, Qt::Key_N));
        EXPECT_EQ(candidates()->current(), 2u);
        dialogs.textAnswers.push_back(QStringLiteral("17"));
        press(Qt::Key_P);
        ASSERT_EQ(dataLines().size(), 2);
        EXPECT_TRUE(dataLines().back().startsWith(QStringLiteral("17   1")))
            << dataLines().back().toStdString();
        EXPECT_EQ(rows().at(1), QStringLiteral("6 scored on 17"));

        // All: the one behind the car and the one before the video are listed too.
        auto* filter = control<QComboBox>("cboCandidateFilter");
        filter->setCurrentIndex(filter->findData(static_cast<int>(CandidateFilter::All)));
        const QStringList all = rows();
        ASSERT_EQ(all.size(), 5);
        EXPECT_TRUE(all[0].startsWith(QStringLiteral("2 not scorable"))) << all[0].toStdString();
        EXPECT_EQ(all[4], QStringLiteral("8 open"));
    }

    // Compare With Log takes the pass's decisions of the log being scored and those kept beside the
    // other analyst's log, and shows their agreement with the other figures.
    TEST_F(CandidatesWindow, CompareWithLogJudgesThePassDecisionsOfBothLogs)
    {
        press(Qt::Key_S); // 5 scored on 04
        press(Qt::Key_X); // 6 rejected
        press(Qt::Key_S); // 7 scored on 04
        ASSERT_EQ(session().candidateDecisions().size(), 3u) << status().toStdString();

        QByteArray other
            = "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,"
              "latitude,longitude,memo,video_file,data_file,logged_at\r\n";
        for (const int frame : { 30, 150 })
            other
                += "04 - State,1,50," + QByteArray::number(frame) + ",1.00,11,,,,,,drive.MPG,drive.DAT,\r\n";
        const QString otherCsv = writeFile(QStringLiteral("ben.csv"), other);
        const QByteArray header = "candidate_id,state,sign_post,decided_at\r\n";
        writeFile(QStringLiteral("ben.txt.candidates.csv"),
            header
                + "5,scored,04,2026-12-01T10:00:00Z\r\n6,rejected,,2026-12-01T10:00:01Z\r\n"
                  "7,rejected,,2026-12-01T10:00:02Z\r\n");
        const auto figures = [] {
            QStringList out;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* compare = qobject_cast<ComparisonWindow*>(w); compare && compare->isVisible()) {
                    auto* table = compare->findChild<QTableWidget*>(QStringLiteral("tblFigures"));
                    for (int r = 0; r < table->rowCount(); ++r)
                        out << table->item(r, 0)->text() + QStringLiteral(": ") + table->item(r, 1)->text();
                }
            return out;
        };
        dialogs.openAnswers.push_back(otherCsv);
        chooseMenuItem("mnuFile", Qt::Key_M);
        // Both decided 5, 6, 7: (04,04) (rejected,rejected) (04,rejected), 2 alike: p_o = 2/3. This log's
        // 04: 2, rejected: 1; the other's 04: 1, rejected: 2; p_e = (2*1 + 1*2) / 9 = 4/9, so
        // kappa = (2/3 - 4/9) / (1 - 4/9) = 2/5.
        const QStringList shown = figures();
        for (const char* line : { "decisions_a: 3", "decisions_b: 3", "decisions_both: 3",
                 "decisions_alike: 2", "kappa_decisions: 0.4" })
            EXPECT_TRUE(shown.contains(QLatin1String(line))) << line << "\n"
                                                             << shown.join(QLatin1Char('\n')).toStdString();

        // A damaged file of the other's decisions is refused naming it and its line.
        writeFile(QStringLiteral("ben.txt.candidates.csv"), header + "5,scored,,2026-12-01T10:00:00Z\r\n");
        const qsizetype messages = dialogs.shown.size();
        dialogs.openAnswers.push_back(otherCsv);
        chooseMenuItem("mnuFile", Qt::Key_M);
        ASSERT_GT(dialogs.shown.size(), messages);
        EXPECT_TRUE(
            dialogs.shown.back().text.contains(QStringLiteral("ben.txt.candidates.csv, line 2, column 3")))
            << dialogs.shown.back().text.toStdString();
    }

    // An export with frame times of its own numbers its fixations' frames by them: an export of
    // another video (another frame count) would put them on wrong frames, so the panel offers none and
    // says why; the export of this video fills it.
    TEST_F(CandidatesWindow, AnExportOfAnotherVideoIsRefusedNamingBothFrameCounts)
    {
        struct Case {
            int exportFrames;
            bool offered;
        };
        for (const Case& c : { Case { 900, false }, Case { kFrames + 1, false }, Case { kFrames, true } }) {
            SCOPED_TRACE(c.exportFrames);
            GazeRecording r;
            r.kind = "test export";
            r.path = dir.filePath(QStringLiteral("export")).toStdString();
            for (int f = 0; f < c.exportFrames; ++f)
                r.frameTimes.push_back(f * 1001.0 / 30000.0);
            for (const Fixation& f : kNear)
                r.fixations.push_back(fixation(f.id, r.frameTimes[static_cast<std::size_t>(f.startFrame)],
                    r.frameTimes[static_cast<std::size_t>(f.endFrame)]));
            r.hasExportFixations = true;
            gaze()->setRecording(r);
            if (c.offered) {
                EXPECT_EQ(rows(),
                    (QStringList {
                        QStringLiteral("5 open"), QStringLiteral("6 open"), QStringLiteral("7 open") }));
                EXPECT_TRUE(header().startsWith(QStringLiteral("0 of 3 decided"))) << header().toStdString();
                continue;
            }
            EXPECT_TRUE(rows().isEmpty()) << rows().join(QLatin1Char('|')).toStdString();
            const QString counts = QStringLiteral("the export has %1 frame times but %2 has %3 frames")
                                       .arg(c.exportFrames)
                                       .arg(window->state().strVideoFile)
                                       .arg(kFrames);
            EXPECT_TRUE(header().contains(counts)) << header().toStdString();
            EXPECT_TRUE(status().contains(counts)) << status().toStdString();
            press(Qt::Key_S);
            press(Qt::Key_X);
            EXPECT_TRUE(session().candidateDecisions().empty());
            EXPECT_TRUE(dataLines().isEmpty());
        }
    }

    TEST_F(CandidatesWindow, TheKeysAreListedAndActOutsideTextBoxesOnly)
    {
        QLineEdit* memo = box("txtMemo");
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_N);
        EXPECT_EQ(memo->text(), QStringLiteral("passn"));
        EXPECT_EQ(candidates()->current(), 1u); // where showing the panel put it
        press(Qt::Key_N);
        EXPECT_EQ(candidates()->current(), 2u);
        for (const char* name : { "mnuNextCandidate", "mnuPreviousCandidate", "mnuScoreCandidate",
                 "mnuScoreCandidateOnPost", "mnuRejectCandidate" }) {
            auto* action = control<QAction>(name);
            EXPECT_FALSE(action->shortcuts().isEmpty()) << name;
            EXPECT_TRUE(
                action->toolTip().contains(action->shortcuts().front().toString(QKeySequence::NativeText)))
                << name;
        }

        press(Qt::Key_F1);
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("tblShortcuts"));
        ASSERT_NE(table, nullptr);
        QStringList listed;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            listed << cells.join(QStringLiteral(" | "));
        }
        for (const char* row : { "N | Next Candidate | View | outside a text box",
                 "Shift+N | Previous Candidate | View | outside a text box",
                 "S | Score Candidate on Suggested Post | View | outside a text box",
                 "P | Score Candidate on Post | View | outside a text box",
                 "X | Reject Candidate | View | outside a text box" })
            EXPECT_TRUE(listed.contains(QString::fromLatin1(row)))
                << row << "\n"
                << listed.join(QLatin1Char('\n')).toStdString();
    }

} // namespace
} // namespace rira::test
