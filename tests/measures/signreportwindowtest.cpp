// The sign report window on its own: the chart's model and layout, the fixations of logged lines, the
// table, the chart's pixels, a click on a bar and the export.
#include "measures/signreportwindow.h"
#include "geo/signposts.h"
#include "measures/logfixations.h"
#include "measures/lookchart.h"
#include "measures/lookchartpainter.h"
#include "seams/dialogs.h"
#include "track/tracktable.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace rira {
namespace {

    // Save dialogs answered with the next of `saveAnswers`; messages counted.
    class AnsweringDialogs final : public Dialogs {
    public:
        // Answers are taken from the front, one for each save dialog, so a test must queue a path
        // before it triggers the export that asks for it.
        QStringList saveAnswers;
        // Keeps the text alone; the title, parent and icon are dropped, so tests can check how
        // many messages came and what they said, but not their kind.
        QStringList messages;

        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileIn(QWidget*, const QString&, const QString&, QString*, const QString&) override
        {
            // takeFirst must not be called on an empty list, so a dialog for which nothing was
            // queued gets a null string instead.
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        }
        void message(QWidget*, const QString&, const QString& text, Icon) override { messages << text; }
        // -1 is no index into the list of choices, so no button counts as chosen.
        int ask(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    };

    // Builds a fixation from frames and distances alone. No speed is set, which is why the table
    // later shows "no speed", and the end data line stays unset as well. An absent `e` makes a
    // fixation without an end; an absent `from` makes one that cannot be drawn as a bar.
    Fixation fix(const char* post, std::int64_t s, std::optional<std::int64_t> e, std::optional<double> from,
        std::optional<double> to, std::optional<std::int32_t> line = {})
    {
        Fixation f;
        f.signPost = QString::fromLatin1(post);
        f.fixation = QStringLiteral("1");
        f.startFrame = s;
        f.endFrame = e;
        f.startDistanceMetres = from;
        f.endDistanceMetres = to;
        f.startDataLine = line;
        // At 0.04 s a frame the expected durations can be worked out by hand: frames 112 to 120
        // are 9 frames counting both ends, so 0.36 s.
        f.framePeriodSeconds = 0.04;
        return f;
    }

    // On 04: two fixations 2 frames apart (one glance, 150 -> 120 m), then one without an end at 60 m
    // much later (a second glance); on 05 one without a distance.
    FixationLog sampleLog()
    {
        FixationLog log;
        // The order matters to the tests: they refer to these fixations by index, and one test
        // removes the last two to leave a single glance on 04. Whether the track was read and
        // which posts were passed are not set here; the window fixture adds both.
        log.fixations = { fix("04", 100, 109, 150.0, 140.0, 50), fix("04", 112, 120, 130.0, 120.0, 51),
            fix("04", 300, std::nullopt, 60.0, std::nullopt, 70),
            fix("05", 400, 409, std::nullopt, std::nullopt) };
        return log;
    }

    // The index holds for the chart model's rows as well as the table's, because posts that were
    // never looked at keep their row too.
    constexpr std::size_t kRow04 = 3; // posts 01, 02, 03, 04, ...
    constexpr std::size_t kRow05 = 4;

    TEST(LookChartModel, BarsFromTheDistancesGroupedByGlance)
    {
        const FixationLog log = sampleLog();
        // The bars need both arguments: the distances come from the log, while the numbering of
        // the glances comes from measuring the drive.
        const LookChartModel model = LookChartModel::of(log, MeasureDrive(log, SignPostNumbers()));
        // Stops the test here if rows are missing, since the lines below index into them without a
        // check.
        ASSERT_EQ(model.rows.size(), 18u);
        EXPECT_EQ(model.farMetres, 200.0); // the round end above 150 m
        const LookRow& row = model.rows[kRow04];
        EXPECT_EQ(row.signPost, QStringLiteral("04"));
        ASSERT_EQ(row.bars.size(), 3u);
        EXPECT_EQ(row.bars[0].fixation, 0u);
        EXPECT_EQ(row.bars[0].startMetres, 150.0);
        EXPECT_EQ(row.bars[0].endMetres, 140.0);
        // Bars 0 and 1 share glance 0 because the gap between frame 109 and frame 112 is too short
        // to split them; frame 300 starts glance 1.
        EXPECT_EQ(row.bars[1].glance, 0);
        EXPECT_EQ(row.bars[2].glance, 1);
        EXPECT_TRUE(row.bars[2].withoutEnd);
        EXPECT_EQ(row.bars[2].endMetres, 60.0); // one frame: drawn at its start distance
        EXPECT_TRUE(model.rows[kRow05].bars.empty());
        // A fixation that cannot be placed on the axis is counted instead of being lost, so the
        // row can have no bars and still show that the post was looked at.
        EXPECT_EQ(model.rows[kRow05].withoutDistance, 1);
    }

    // The ends expected here are 1, 2, 2.5 or 5 times a power of ten. A value already on such an
    // end stays (50 gives 50), and one just above it moves to the next (201 gives 250, 251 gives
    // 500). Zero still gives 50, so the axis has a length to divide by.
    TEST(LookAxisEnd, RoundsUpToAReadableEnd)
    {
        const std::pair<double, double> cases[] = { { 0.0, 50.0 }, { 50.0, 50.0 }, { 50.5, 100.0 },
            { 150.0, 200.0 }, { 201.0, 250.0 }, { 251.0, 500.0 }, { 1200.0, 2000.0 }, { 4999.0, 5000.0 } };
        for (const auto& [metres, end] : cases)
            EXPECT_EQ(LookAxisEnd(metres), end) << metres;
    }

    TEST(LookChartLayout, FarOnTheLeftThePostOnTheRightAndClicksFindBars)
    {
        const FixationLog log = sampleLog();
        const LookChartModel model = LookChartModel::of(log, MeasureDrive(log, SignPostNumbers()));
        // Of the 382 px height, 18 rows of 20 px take 360 and leave 22 px below the plot. The
        // window fixture gives its chart this same size, so the positions worked out here hold for
        // its pixels and clicks too.
        const LookChartLayout layout = LookChartLayout::of(QRectF(0, 0, 644, 382), model.rows.size());
        // The plot is 600 px wide (644 less the labels and a margin), 360 px high (18 rows of 20).
        EXPECT_EQ(layout.plot, QRectF(44, 0, 592, 360));
        EXPECT_EQ(layout.xOf(0.0, 200.0), 636.0);
        EXPECT_EQ(layout.xOf(200.0, 200.0), 44.0);
        // The axis runs backwards, with distance 0 at the right edge: 44 + 592 · (1 − 100/200) =
        // 340.
        EXPECT_EQ(layout.xOf(100.0, 200.0), 340.0);
        // Bar 0 runs from 150 m (x 192) to 140 m (x 221.6) in row 3 (y 60..80).
        const QRectF bar = layout.barRect(model.rows[kRow04].bars[0], kRow04, model.farMetres);
        // 44 + 592 · (1 − 150/200) = 192, and for 140 m 44 + 592 · (1 − 140/200) = 221.6. The
        // second is not exact in binary, hence the comparison that allows for rounding.
        EXPECT_DOUBLE_EQ(bar.left(), 192.0);
        EXPECT_DOUBLE_EQ(bar.right(), 221.6);
        // The result is optional, so finding index 0 is different from finding nothing; comparing
        // with 0u passes only when a bar was hit.
        EXPECT_EQ(LookBarAt(model, layout, QPointF(200, 70)), 0u);
        EXPECT_EQ(LookBarAt(model, layout, QPointF(260, 70)), 1u); // 130 .. 120 m: x 251.2 .. 280.8
        EXPECT_FALSE(LookBarAt(model, layout, QPointF(240, 70))); // between them
        EXPECT_FALSE(LookBarAt(model, layout, QPointF(200, 90))); // the row below
    }

    // Makes a track record from coordinates written as degrees and minutes in one number:
    // 4448.17607 is 44 degrees and 48.17607 minutes. Moving 0.01 in such a latitude is therefore a
    // hundredth of a minute, about 18.5 m.
    TrackRecord at(double ddmmLat, double ddmmLon, const char* time)
    {
        TrackRecord r;
        r.dblLatitude = ddmmLat;
        r.dblLongitude = ddmmLon;
        // The time field has a fixed size, so it is filled with blanks first and a shorter text
        // leaves blanks behind it, not leftover bytes. The text must not be longer than the field,
        // because the copy below does not check.
        std::fill(r.strGPSTime.begin(), r.strGPSTime.end(), ' ');
        std::copy(time, time + std::strlen(time), r.strGPSTime.begin());
        return r;
    }

    TEST(FixationLogOfEntries, DistancesAndSpeedsFromTheTrackAsTheDistanceButtonGivesThem)
    {
        SignPostTable posts;
        posts.fill();
        TrackTable track;
        track.append(at(4448.17607, 9255.360736, "12:00:00"));
        track.append(at(4448.18607, 9255.360736, "12:00:01"));
        track.append(at(4448.19607, 9255.360736, "12:00:02"));
        // The fields are texts as a log line holds them, with blanks around numbers and a name
        // after the post's number, so the checks below also cover the trimming and parsing.
        auto entry = [](const char* post, const char* frame, const char* line, std::optional<double> time) {
            LogEntry e;
            e.signPost = QString::fromLatin1(post);
            e.fixation = QStringLiteral(" 2 ");
            e.videoFrame = QString::fromLatin1(frame);
            e.dataLine = QString::fromLatin1(line);
            e.videoTimeSeconds = time;
            return e;
        };
        // One line for each way a value can be missing: the first is complete, the second names
        // record 9 of a track with 3, the third has a record but no post, and the fourth has a
        // data line that is not a number.
        const std::vector<LogEntry> entries { entry("04 - State", "  100", "1", 4.0),
            entry("04 - State", "150", "9", 6.0), entry("", "160", "2", {}),
            entry("04 - State", "170", "none", {}) };
        LogFixationsSource source;
        source.track = &track;
        source.posts = &posts;
        source.passedPosts = std::vector<QString> { QStringLiteral("04") };
        const FixationLog log = FixationLogOfEntries(entries, source);
        ASSERT_EQ(log.fixations.size(), 4u);
        const Fixation& first = log.fixations[0];
        EXPECT_EQ(first.signPost, QStringLiteral("04"));
        EXPECT_EQ(first.fixation, QStringLiteral("2"));
        EXPECT_EQ(first.startFrame, 100);
        EXPECT_EQ(first.startDataLine, 1);
        // Equality shows that the log and the distance function agree to the last digit; the check
        // below pins the number itself.
        EXPECT_EQ(first.startDistanceMetres, DistanceToPost(track, 1, posts, QStringLiteral("04")));
        EXPECT_NEAR(*first.startDistanceMetres, 185.2085, 1e-3); // a tenth of a minute north
        EXPECT_EQ(first.startSpeedKmh, SpeedAtRecord(track, 1));
        EXPECT_FALSE(first.endFrame);
        EXPECT_DOUBLE_EQ(first.framePeriodSeconds, 0.04); // 2 s over 50 frames
        EXPECT_FALSE(log.fixations[1].startDistanceMetres) << "line 9 is no record";
        EXPECT_FALSE(log.fixations[1].startSpeedKmh);
        EXPECT_FALSE(log.fixations[2].startDistanceMetres) << "no sign post";
        // A speed needs just the track record, so it is there even though the line without a post
        // has no distance.
        EXPECT_TRUE(log.fixations[2].startSpeedKmh);
        EXPECT_FALSE(log.fixations[3].startDataLine);
        EXPECT_TRUE(log.trackRead);

        // A frame period that is set in the source takes precedence: the times of the entries
        // would still give 0.04 s, but 1001/30000 s is expected.
        source.framePeriodSeconds = 1001.0 / 30000.0;
        EXPECT_DOUBLE_EQ(
            FixationLogOfEntries(entries, source).fixations[0].framePeriodSeconds, 1001.0 / 30000.0);
        // Nothing to work from: no track, no posts, no frame period, and a single entry without a
        // video time, so the period cannot be derived from two lines and the fallback is used.
        LogFixationsSource bare;
        const FixationLog noTrack = FixationLogOfEntries({ entry("04 - State", "100", "1", {}) }, bare);
        EXPECT_FALSE(noTrack.fixations[0].startDistanceMetres);
        EXPECT_FALSE(noTrack.trackRead);
        EXPECT_DOUBLE_EQ(noTrack.fixations[0].framePeriodSeconds, kFallbackFramePeriod);
    }

    // End Fixation's values reach the measures: the end frame, and the end record's distance worked
    // out from the track as the start's is.
    TEST(FixationLogOfEntries, AnEndCarriesItsFrameRecordAndDistance)
    {
        SignPostTable posts;
        posts.fill();
        TrackTable track;
        track.append(at(4448.17607, 9255.360736, "12:00:00"));
        track.append(at(4448.18607, 9255.360736, "12:00:01"));
        // The start is the same in each entry, so differences between the resulting fixations come
        // from the end alone.
        auto entry = [](std::optional<std::int64_t> endFrame, std::optional<std::int32_t> endLine) {
            LogEntry e;
            e.signPost = QStringLiteral("04 - State");
            e.videoFrame = QStringLiteral("100");
            e.dataLine = QStringLiteral("1");
            e.endFrame = endFrame;
            e.endDataLine = endLine;
            return e;
        };
        LogFixationsSource source;
        source.track = &track;
        source.posts = &posts;
        source.framePeriodSeconds = 0.04;
        // In turn: an end on a real record, an end whose record 9 does not exist in a track of 2,
        // and no end at all.
        const FixationLog log = FixationLogOfEntries({ entry(130, 2), entry(130, 9), entry({}, {}) }, source);
        ASSERT_EQ(log.fixations.size(), 3u);
        EXPECT_EQ(log.fixations[0].endFrame, 130);
        EXPECT_EQ(log.fixations[0].endDataLine, 2);
        EXPECT_EQ(log.fixations[0].endDistanceMetres, DistanceToPost(track, 2, posts, QStringLiteral("04")));
        EXPECT_NEAR(*log.fixations[0].endDistanceMetres, 203.7294,
            1e-3); // 0.11 minute north (by hand: R 6367 km, the post at 4448.07607)
        // Both end frames count: 130 − 100 + 1 = 31 frames.
        EXPECT_NEAR(FixationDurationSeconds(log.fixations[0]), 31 * 0.04, 1e-9);
        // An unusable end record costs the end distance but not the end frame, so the duration can
        // still be measured.
        EXPECT_EQ(log.fixations[1].endFrame, 130);
        EXPECT_FALSE(log.fixations[1].endDistanceMetres) << "line 9 is no record";
        EXPECT_FALSE(log.fixations[2].endFrame);
        // Without an end the fixation lasts one frame period, not zero.
        EXPECT_NEAR(FixationDurationSeconds(log.fixations[2]), 0.04, 1e-9);
    }

    // The values a line got when it was logged and ended (kept in the journal and the CSV) are the
    // ones measured; only a line without them (from an older journal) has them worked out here.
    TEST(FixationLogOfEntries, TheLinesOwnValuesAreMeasuredAndMissingOnesWorkedOut)
    {
        SignPostTable posts;
        posts.fill();
        TrackTable track;
        track.append(at(4448.17607, 9255.360736, "12:00:00"));
        track.append(at(4448.18607, 9255.360736, "12:00:01"));
        LogEntry kept;
        kept.signPost = QStringLiteral("04 - State");
        kept.videoFrame = QStringLiteral("100");
        kept.dataLine = QStringLiteral("1");
        // The track would give about 185.2 m for record 1 and 203.7 m for record 2, so 150 and 120
        // can only come from the line itself.
        kept.startDistanceMetres = 150.0;
        kept.startSpeedKmh = 36.0;
        kept.endFrame = 130;
        kept.endDataLine = 2;
        kept.endDistanceMetres = 120.0;
        // Copied after `kept` is complete, so the two lines differ in nothing but the three values
        // reset below; the end frame and end record remain to work from.
        LogEntry older = kept;
        older.startDistanceMetres.reset();
        older.startSpeedKmh.reset();
        older.endDistanceMetres.reset();
        LogFixationsSource source;
        source.track = &track;
        source.posts = &posts;
        source.framePeriodSeconds = 0.04;
        const FixationLog log = FixationLogOfEntries({ kept, older }, source);
        ASSERT_EQ(log.fixations.size(), 2u);
        EXPECT_EQ(log.fixations[0].startDistanceMetres, 150.0);
        EXPECT_EQ(log.fixations[0].startSpeedKmh, 36.0);
        EXPECT_EQ(log.fixations[0].endDistanceMetres, 120.0);
        EXPECT_EQ(
            log.fixations[1].startDistanceMetres, DistanceToPost(track, 1, posts, QStringLiteral("04")));
        EXPECT_EQ(log.fixations[1].startSpeedKmh, SpeedAtRecord(track, 1));
        EXPECT_EQ(log.fixations[1].endDistanceMetres, DistanceToPost(track, 2, posts, QStringLiteral("04")));
    }

    class SignReport : public ::testing::Test {
    protected:
        // Must stay declared before the window, which is constructed with it: members are built in
        // this order and destroyed in reverse, so the dialogs outlive the window.
        AnsweringDialogs dialogs;
        SignReportWindow window { dialogs };
        // Each test gets a fresh fixture and so a folder of its own, removed with its contents
        // afterwards; files of the same name in two tests do not meet.
        QTemporaryDir dir;

        void SetUp() override
        {
            FixationLog log = sampleLog();
            log.trackRead = true;
            // 05 is looked at but not passed, and 06 is passed but never looked at, so the table
            // and the summary have to keep the two facts apart.
            log.passedPosts = { QStringLiteral("04"), QStringLiteral("06") };
            window.setLog(log);
            // Without a fixed size the window's layout could stretch the chart, and the pixel
            // positions in the tests would no longer fit.
            window.chart()->setFixedSize(644, 382);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        QString cell(std::size_t row, int column) const
        {
            // The cell must exist, because item() returns a null pointer for one that was never
            // filled.
            return window.table()->item(static_cast<int>(row), column)->text();
        }
        // Pixels are looked up at widget coordinates, which match the image's as long as the
        // device pixel ratio is 1.
        QImage chartPixels() const { return window.chart()->grab().toImage(); }
    };

    TEST_F(SignReport, TheTableShowsTheMeasuresOfEachPost)
    {
        ASSERT_EQ(window.table()->rowCount(), 18);
        // The first glance runs from the start of frame 100 to the end of frame 120 (121 · 0.04 =
        // 4.84), including the short gap between its two fixations. With the single frame of the
        // second glance the total is 0.84 + 0.04 = 0.88 s and the mean 0.44 s.
        const QStringList row04 { QStringLiteral("04"), QStringLiteral("yes"), QStringLiteral("yes"),
            QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("150.0"), QStringLiteral("60.0"),
            QStringLiteral("no speed"),
            // Glances 4.00 .. 4.84 s and 12.00 .. 12.04 s.
            QStringLiteral("0.88"), QStringLiteral("0.44"), QStringLiteral("0.84"), QStringLiteral("0"),
            QStringLiteral("1 (one frame each)") };
        for (int column = 0; column < row04.size(); ++column)
            EXPECT_EQ(cell(kRow04, column), row04[column]) << column;
        EXPECT_EQ(cell(kRow05, 1), QStringLiteral("no"));
        EXPECT_EQ(cell(kRow05, 5), QStringLiteral("no distance"));
        EXPECT_EQ(cell(kRow05, 6), QStringLiteral("no distance"));
        EXPECT_EQ(cell(0, 5), QString()) << "never looked at: no distance to show";
        // The time is 0.88 s on 04 plus 0.40 s on 05 (frames 400 to 409). The time on 05 counts
        // although that post was not passed, while the number looked at is taken among the passed
        // posts: 04 but not 06.
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblSignReportSummary"))->text(),
            QStringLiteral("Sign posts looked at: 1 of 2 passed; time on signs: 1.28 s"));

        // A line taken back: the row follows.
        FixationLog shorter = window.log();
        // The first removal takes the fixation on 05, the second the one without an end on 04,
        // which leaves one glance of two fixations.
        shorter.fixations.pop_back();
        shorter.fixations.pop_back();
        window.setLog(shorter);
        EXPECT_EQ(cell(kRow04, 3), QStringLiteral("2"));
        EXPECT_EQ(cell(kRow04, 4), QStringLiteral("1"));
        EXPECT_EQ(cell(kRow05, 2), QStringLiteral("no"));
    }

    TEST_F(SignReport, TheChartDrawsEachBarWhereItsDistancesSay)
    {
        const QImage pixels = chartPixels();
        const double rowMiddle = 70.0; // row 3 of 20 px rows
        // Bar 0: 150 .. 140 m is x 192 .. 221.6; bar 1: 130 .. 120 m is x 251.2 .. 280.8; the bar
        // without an end at 60 m (x 458.4) is 3 px wide in its own colour.
        const std::pair<double, QColor> expected[] = {
            { 195.0, LookBarColour(0) },
            { 218.0, LookBarColour(0) },
            { 236.0, Qt::white }, // between the two fixations
            { 270.0, LookBarColour(0) },
            { 458.0, LookBarWithoutEndColour() },
            { 463.0, Qt::white },
            { 185.0, Qt::white },
        };
        for (const auto& [x, colour] : expected)
            EXPECT_EQ(pixels.pixelColor(static_cast<int>(x), static_cast<int>(rowMiddle)), colour) << x;
        // The row of 05 has nothing to draw: its fixation has no distance.
        EXPECT_EQ(pixels.pixelColor(300, 90), QColor(Qt::white));
    }

    TEST_F(SignReport, SelectingARowHighlightsItOnTheChart)
    {
        window.table()->selectRow(static_cast<int>(kRow05));
        const QImage pixels = chartPixels();
        // At x 300 neither row has a bar (those of 04 end at 280.8 and resume near 458), so the
        // row's background is what is seen; the check below shows that the row of 04 keeps its
        // own.
        EXPECT_EQ(pixels.pixelColor(300, 90), LookSelectedRowColour());
        EXPECT_EQ(pixels.pixelColor(300, 70), QColor(Qt::white));
    }

    TEST_F(SignReport, AClickOnABarNamesItsFrameAndRecord)
    {
        QSignalSpy chosen(&window, &SignReportWindow::fixationChosen);
        QTest::mouseClick(window.chart(), Qt::LeftButton, {}, QPoint(270, 70));
        ASSERT_EQ(chosen.size(), 1);
        // The signal carries the start frame, here that of the second fixation on 04, and then its
        // data line as an optional, since a fixation may have none.
        EXPECT_EQ(chosen[0][0].value<std::int64_t>(), 112);
        EXPECT_EQ(chosen[0][1].value<std::optional<std::int32_t>>(), 51);
        auto* label = window.findChild<QLabel*>(QStringLiteral("lblSignReportFixation"));
        EXPECT_EQ(label->text(),
            QStringLiteral("Fixation 1 on 04: frame 112, record 51; ends at frame 120 (0.36 s)"));
        QTest::mouseClick(window.chart(), Qt::LeftButton, {}, QPoint(236, 70));
        EXPECT_EQ(chosen.size(), 1) << "between the bars";

        // The line without an end is named as one frame period long, and the legend says what its colour
        // means.
        const LookChartModel& model = window.chart()->model();
        const QPoint noEnd = window.chart()
                                 ->layout()
                                 .barRect(model.rows[kRow04].bars.at(2), kRow04, model.farMetres)
                                 .center()
                                 .toPoint();
        QTest::mouseClick(window.chart(), Qt::LeftButton, {}, noEnd);
        ASSERT_EQ(chosen.size(), 2);
        EXPECT_EQ(label->text(),
            QStringLiteral("Fixation 1 on 04: frame 300, record 70; no end (one frame period, 0.04 s)"));
        const QString legend = window.findChild<QLabel*>(QStringLiteral("lblSignReportLegend"))->text();
        // The colour name, the square and the text are matched as one piece, so the legend has to
        // put this colour beside this meaning and not merely contain both.
        EXPECT_TRUE(legend.contains(LookBarWithoutEndColour().name()
            + QStringLiteral("\">&#9632;</span> a fixation "
                             "without an end (one frame period)")))
            << legend.toStdString();
    }

    TEST_F(SignReport, ExportsTheTableAndTheChart)
    {
        const QString csv = dir.filePath(QStringLiteral("report.csv"));
        // The one chosen path names all the files: the PNG and the SVG get the same base name in
        // the same folder.
        dialogs.saveAnswers << csv;
        window.exportReport();
        QFile table(csv);
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        // Lines end in CR LF, so splitting at the line feed leaves a carriage return at the end of
        // each expected row.
        const QList<QByteArray> rows = table.readAll().split('\n');
        EXPECT_EQ(rows[0],
            "sign_post,passed,looked_at,fixations,glances,first_look_distance_m,last_look_distance_m,"
            "first_look_speed_kmh,total_glance_s,mean_glance_s,longest_glance_s,glances_over_2s,"
            "fixations_without_end\r");
        // Row 0 is the header, hence the 1 added. Yes and no become 1 and 0, and the missing speed
        // is an empty field rather than the words shown in the table.
        EXPECT_EQ(rows[1 + kRow04], "04,1,1,3,2,150,60,,0.88,0.44,0.84,0,1\r");
        EXPECT_EQ(rows[1 + kRow05], "05,0,1,1,1,,,,0.4,0.4,0.4,0,0\r");

        const QImage png(dir.filePath(QStringLiteral("report.png")));
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.width(), 900);
        // The same painting: the first bar of 04 at 150 .. 140 m on a 900 px wide chart.
        const LookChartLayout layout
            = LookChartLayout::of(QRectF(0.0, 0.0, png.width(), png.height() - kLookChartLegendHeight), 18);
        // The middle of the bar, worked out from the layout because this chart is wider than the
        // window's. The 200.0 must be the model's far end for this log, or the position would miss
        // the bar.
        const int x = static_cast<int>((layout.xOf(150.0, 200.0) + layout.xOf(140.0, 200.0)) / 2);
        EXPECT_EQ(png.pixelColor(x, static_cast<int>(layout.rowRect(kRow04).center().y())), LookBarColour(0));

        QFile svg(dir.filePath(QStringLiteral("report.svg")));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QByteArray svgText = svg.readAll();
        EXPECT_TRUE(svgText.contains("<svg")) << svgText.left(200).toStdString();
        EXPECT_TRUE(svgText.contains("Look distances"));
    }

    // The exported figures read alone: the legend the window shows beside the chart is drawn under it,
    // with the same texts and colours.
    TEST_F(SignReport, TheExportedChartCarriesTheWindowsLegend)
    {
        const QString csv = dir.filePath(QStringLiteral("legend.csv"));
        dialogs.saveAnswers << csv;
        window.exportReport();
        const QString label = window.findChild<QLabel*>(QStringLiteral("lblSignReportLegend"))->text();
        QFile svg(dir.filePath(QStringLiteral("legend.svg")));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QString svgText = QString::fromUtf8(svg.readAll());
        for (const QString& text : { QStringLiteral("a fixation without an end (one frame period)"),
                 QStringLiteral("fixations with an end, shaded glance by glance") }) {
            EXPECT_TRUE(label.contains(text)) << label.toStdString();
            // With the angle brackets around it the text has to be the whole content of an
            // element, so it must be written as text in one piece, not as outlines or split up.
            EXPECT_TRUE(svgText.contains(QLatin1Char('>') + text + QLatin1Char('<'))) << text.toStdString();
        }

        // The strip under the chart holds the swatches of the legend's three colours, and only there:
        // the chart itself keeps the size it had.
        const QImage png(dir.filePath(QStringLiteral("legend.png")));
        ASSERT_FALSE(png.isNull());
        // The rows are 22 px high here, against 20 in the fixture's chart, and the legend's height
        // is added below instead of being taken from them.
        EXPECT_EQ(png.height(), 18 * 22 + static_cast<int>(kLookChartAxisHeight + kLookChartLegendHeight));
        // Collects every colour that occurs in the strip, so the swatches may stand anywhere in
        // it.
        QSet<QRgb> strip;
        for (int y = png.height() - static_cast<int>(kLookChartLegendHeight); y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                strip.insert(png.pixel(x, y));
        for (const QColor& colour : { LookBarWithoutEndColour(), LookBarColour(0), LookBarColour(1) }) {
            EXPECT_TRUE(strip.contains(colour.rgb())) << colour.name().toStdString();
            EXPECT_TRUE(label.contains(colour.name())) << colour.name().toStdString();
        }
    }

    TEST_F(SignReport, AnExportThatCannotBeWrittenSaysWhich)
    {
        // The parent folders do not exist, so opening the table for writing fails.
        const QString csv = dir.filePath(QStringLiteral("no/such/folder/report.csv"));
        QString error;
        EXPECT_FALSE(window.exportTo(csv, &error));
        EXPECT_TRUE(error.startsWith(csv + QStringLiteral(" could not be written"))) << error.toStdString();
        dialogs.saveAnswers << csv;
        // The same failure by way of the dialog: the error has to reach the user as one message.
        window.exportReport();
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(csv + QStringLiteral(" could not be written")));
    }

    // The figures beside the chosen table are replaced only while they are this window's own exports:
    // a picture of the same name that was there before is left as it is, each time.
    TEST_F(SignReport, AnExportNeverReplacesAFigureItDidNotWrite)
    {
        const QString csv = dir.filePath(QStringLiteral("report.csv"));
        const QByteArray photo = "a photo of the sign, not a chart";
        {
            // The enclosing block closes the file, which puts the bytes on disk before the export
            // looks at it.
            QFile f(dir.filePath(QStringLiteral("report.png")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(photo);
        }
        // Opens the file anew at each call to see its present content; a file that is gone gives
        // an empty array, which differs from the photo and fails the check.
        const auto photoNow = [&] {
            QFile f(dir.filePath(QStringLiteral("report.png")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        dialogs.saveAnswers << csv;
        window.exportReport();
        EXPECT_EQ(photoNow(), photo);
        // The chart goes to the next free name instead, and reading it back as an image shows that
        // it was really written there.
        EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("report (2).png"))).isNull());
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("report.svg"))));
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(
            dialogs.messages[0].contains(QStringLiteral("report.png\" is there already and was not written"))
            && dialogs.messages[0].contains(QStringLiteral("report (2).png")))
            << dialogs.messages[0].toStdString();

        // Again: its own files are replaced, the photo stays, and no third picture appears.
        QStringList notes;
        // The second export has to recognise "report (2).png" as its own and replace it; taking it
        // for another foreign file would lead to a "report (3).png".
        ASSERT_TRUE(window.exportTo(csv, nullptr, &notes));
        EXPECT_EQ(photoNow(), photo);
        EXPECT_EQ(notes.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("report (3).png"))));
    }

} // namespace
} // namespace rira
