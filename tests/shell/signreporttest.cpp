// The Sign Report window opened from the viewer: it follows Log Data, End Fixation, Undo and Redo
// pressed as keys, and a click on a chart bar shows that fixation's frame and record.
#include "logfixture.h"

#include "geo/geodesy.h"
#include "measures/lookchartpainter.h"
#include "measures/signreportwindow.h"

#include <QTableWidget>

namespace rira::test {
namespace {

    class SignReportFromViewer : public LogWindowTest {
    protected:
        void SetUp() override
        {
            LogWindowTest::SetUp();
            prepareLog(500);
            openTestVideo(); // 30000/1001 frames a second
            answerSave(logPath);
        }
        void activate()
        {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        // A key pressed with the focus on the video picture.
        void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
        {
            activate();
            QWidget* picture = control("Picture1");
            picture->setFocus();
            QTest::keyClick(picture, key, modifiers);
        }
        // Log Data (Ctrl+Return) at `frame` with the data line `line`, on the chosen post.
        void logAt(int frame, const QString& line)
        {
            player.report(frame);
            type("txtDataLine", line);
            press(Qt::Key_Return, Qt::ControlModifier);
        }
        // End Fixation (Ctrl+Shift+Return) at `frame` with the data line `line`.
        void endAt(int frame, const QString& line)
        {
            player.report(frame);
            type("txtDataLine", line);
            press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        }
        SignReportWindow* report() const { return window->findChild<SignReportWindow*>(); }
        QString cell(int row, int column) const { return report()->table()->item(row, column)->text(); }
        QStringList row(int r) const
        {
            QStringList cells;
            for (int c = 0; c < report()->table()->columnCount(); ++c)
                cells << cell(r, c);
            return cells;
        }
        // Record `line` of the fixture's track to post 04, as the Distance button works it out.
        static double distanceTo04(int line)
        {
            return GreatCircleDistance(DdmmToDegrees(4447.0 + line / 1000.0),
                DdmmToDegrees(9255.0 + line / 1000.0), DdmmToDegrees(4448.076075),
                DdmmToDegrees(9255.360736));
        }
        static constexpr int kRow04 = 3;
    };

    TEST_F(SignReportFromViewer, FollowsLogUndoAndRedoPressedAsKeys)
    {
        press(Qt::Key_R, Qt::ControlModifier);
        ASSERT_NE(report(), nullptr);
        EXPECT_TRUE(report()->isVisible());
        EXPECT_EQ(cell(kRow04, 3), QStringLiteral("0"));

        chooseSignPost(QStringLiteral("04 - State"));
        logAt(1000, QStringLiteral("150"));
        EXPECT_EQ(cell(kRow04, 2), QStringLiteral("yes"));
        EXPECT_EQ(cell(kRow04, 3), QStringLiteral("1"));
        EXPECT_EQ(cell(kRow04, 5), QString::number(distanceTo04(150), 'f', 1));
        EXPECT_EQ(cell(kRow04, 12), QStringLiteral("1 (one frame each)"));

        // 4 frames later (0.13 s): the same glance; 2 fixations of one frame from 1000 to 1005.
        logAt(1004, QStringLiteral("152"));
        EXPECT_EQ(cell(kRow04, 3), QStringLiteral("2"));
        EXPECT_EQ(cell(kRow04, 4), QStringLiteral("1"));
        EXPECT_EQ(cell(kRow04, 6), QString::number(distanceTo04(152), 'f', 1));
        EXPECT_EQ(cell(kRow04, 8), QString::number(5 * 1001.0 / 30000.0, 'f', 2));

        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell(kRow04, 3), QStringLiteral("1"));
        EXPECT_EQ(cell(kRow04, 6), QString::number(distanceTo04(150), 'f', 1));
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(cell(kRow04, 3), QStringLiteral("2"));
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell(kRow04, 2), QStringLiteral("no"));
        EXPECT_EQ(cell(kRow04, 3), QStringLiteral("0"));
    }

    // The status names the fixation, its end and its duration; the report's row follows the end, its
    // Undo and its Redo; the log's text and file stay as Log Data wrote them.
    TEST_F(SignReportFromViewer, FollowsEndFixationAndItsUndoAndRedoPressedAsKeys)
    {
        press(Qt::Key_R, Qt::ControlModifier);
        ASSERT_NE(report(), nullptr);
        chooseSignPost(QStringLiteral("04 - State"));
        logAt(1000, QStringLiteral("150"));
        const QString text = documentText();
        const QString file = read(logPath);
        const QStringList unended = row(kRow04);
        EXPECT_EQ(unended.value(8), QString::number(1001.0 / 30000.0, 'f', 2));
        EXPECT_EQ(unended.value(12), QStringLiteral("1 (one frame each)"));

        endAt(990, QStringLiteral("149"));
        EXPECT_EQ(status(),
            QStringLiteral("End Fixation: the current frame 990 lies before frame 1000, where sign post 04, fixation 1 "
                           "starts; its end must be frame 1000 or later. Nothing was changed."));
        EXPECT_EQ(row(kRow04), unended);

        // 60 frames of 1001/30000 s: 2.002 s, a glance over 2 s.
        endAt(1059, QStringLiteral("160"));
        EXPECT_EQ(status(),
            QStringLiteral("End Fixation: sign post 04, fixation 1 ends at frame 1059 (frames 1000 to 1059, 2.002 s)."));
        const QStringList ended = row(kRow04);
        EXPECT_EQ(ended.value(3), QStringLiteral("1"));
        EXPECT_EQ(ended.value(5), QString::number(distanceTo04(150), 'f', 1));
        EXPECT_EQ(ended.value(6), QString::number(distanceTo04(160), 'f', 1));
        EXPECT_EQ(ended.value(8), QStringLiteral("2.00"));
        EXPECT_EQ(ended.value(10), QStringLiteral("2.00"));
        EXPECT_EQ(ended.value(11), QStringLiteral("1"));
        EXPECT_EQ(ended.value(12), QStringLiteral("0"));
        EXPECT_EQ(documentText(), text);
        EXPECT_EQ(read(logPath), file);

        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(status().startsWith(QStringLiteral("Took back the End Fixation at frame 1059: sign post 04, fixation 1 "
                                                       "has no end again")))
            << status().toStdString();
        EXPECT_EQ(row(kRow04), unended);
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(status(),
            QStringLiteral("Put back the End Fixation: sign post 04, fixation 1 ends at frame 1059 (frames 1000 to 1059, "
                           "2.002 s)."));
        EXPECT_EQ(row(kRow04), ended);
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell(kRow04, 2), QStringLiteral("no"));
        EXPECT_EQ(documentText(), read(logPath));
        EXPECT_FALSE(documentText().contains(QStringLiteral("1000")));
    }

    TEST_F(SignReportFromViewer, AClickOnABarShowsItsFrameAndRecord)
    {
        chooseSignPost(QStringLiteral("04 - State"));
        logAt(1000, QStringLiteral("150"));
        logAt(2000, QStringLiteral("300"));
        press(Qt::Key_R, Qt::ControlModifier);
        SignReportWindow* r = report();
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
        // The bar of the first line, found where its distance puts it on the chart's pixels.
        LookDistanceChart* chart = r->chart();
        const LookChartLayout layout = chart->layout();
        const LookBar& bar = chart->model().rows[kRow04].bars.at(0);
        const QPoint middle = layout.barRect(bar, kRow04, chart->model().farMetres).center().toPoint();
        EXPECT_EQ(middle.x(), qRound(layout.xOf(distanceTo04(150), chart->model().farMetres)));
        EXPECT_EQ(chart->grab().toImage().pixelColor(middle), LookBarWithoutEndColour());

        player.calls.clear();
        player.report(1500);
        type("txtDataLine", QStringLiteral("10"));
        QTest::mouseClick(chart, Qt::LeftButton, {}, middle);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("150"));
        EXPECT_TRUE(player.calls.contains(
            QStringLiteral("PlayFrames %1 1000 1000").arg(window->state().strVideoFile)))
            << player.calls.join(QLatin1Char('\n')).toStdString();
    }

} // namespace
} // namespace rira::test
