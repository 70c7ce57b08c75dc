// File > "Compare With Log...": two analysts' CSV logs compared in the window, their disagreements
// stepped through by keys, and each one shown in the viewer: the video at its frame, its record, its
// sign post chosen.
#include "windowfixture.h"

#include "measures/comparisonwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>

namespace rira::test {
namespace {

    // Rows at 25 frames a second of drive.MPG and drive.DAT; the line's data line is frame / 3 + 1.
    QByteArray csvLog(std::initializer_list<std::pair<const char*, int>> rows, const char* video = "drive.MPG")
    {
        QByteArray out = "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,"
                         "latitude,longitude,memo,video_file,data_file,logged_at\r\n";
        for (const auto& [post, frame] : rows) {
            out += QByteArray(post) + ",1,100," + QByteArray::number(frame) + ","
                + QByteArray::number(frame * 0.04, 'f', 2) + "," + QByteArray::number(frame / 3 + 1) + ",,,,,,"
                + video + ",drive.DAT,\r\n";
        }
        return out;
    }

    ComparisonWindow* comparisonWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<ComparisonWindow*>(w); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    class CompareWithLog : public WindowTest {
    protected:
        void SetUp() override
        {
            WindowTest::SetUp();
            openTestVideo();
            loadTrack(writeFile(QStringLiteral("drive.DAT"), trackOf(200)));
        }
    };

    TEST_F(CompareWithLog, StepsThroughTheDisagreementsAndShowsEachInTheViewer)
    {
        // A and B agree on 04 at 60/61; A alone has 05 at 150; B alone has 07 at 300.
        dialogs.openAnswers.push_back(
            writeFile(QStringLiteral("anna.csv"), csvLog({ { "04 - State", 60 }, { "05 - Grape", 150 } })));
        dialogs.openAnswers.push_back(
            writeFile(QStringLiteral("ben.csv"), csvLog({ { "04 - State", 61 }, { "07 - Seven", 300 } })));
        chooseMenuItem("mnuFile", Qt::Key_M);
        ComparisonWindow* compare = comparisonWindow();
        ASSERT_NE(compare, nullptr);
        auto* list = compare->findChild<QTableView*>(QStringLiteral("tblDisagreements"));
        // The track passes none of the posts, so "looked at" differs nowhere it counts.
        ASSERT_EQ(list->model()->rowCount(), 2);

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return); // the first: 05 only in A, frame 150
        EXPECT_EQ(player.calls.back(), QStringLiteral("PlayFrames %1 150 150").arg(window->state().strVideoFile));
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("51"));
        EXPECT_TRUE(control<QComboBox>("lstSignPost")->currentText().startsWith(QStringLiteral("05 ")));

        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return); // 07 only in B, frame 300
        EXPECT_EQ(player.calls.back(), QStringLiteral("PlayFrames %1 300 300").arg(window->state().strVideoFile));
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("101"));
        EXPECT_TRUE(control<QComboBox>("lstSignPost")->currentText().startsWith(QStringLiteral("07 ")));
    }

    TEST_F(CompareWithLog, TheToleranceIsASettingThatDecidesWhatMatchesAndABadOneIsRefused)
    {
        // Refused: the tolerance stays as it was (3), and says so.
        dialogs.textAnswers.push_back(QStringLiteral("-2"));
        chooseMenuItem("mnuFile", Qt::Key_R);
        ASSERT_NE(dialogs.last(QStringLiteral("text")), nullptr);
        EXPECT_TRUE(dialogs.last(QStringLiteral("text"))->text.contains(QStringLiteral("ms at this video's rate")));
        ASSERT_NE(dialogs.last(QStringLiteral("message")), nullptr);
        EXPECT_TRUE(dialogs.last(QStringLiteral("message"))->text.contains(QStringLiteral("\"-2\" is not a tolerance")));
        EXPECT_TRUE(dialogs.last(QStringLiteral("message"))->text.contains(QStringLiteral("stays 3")));

        // With 0 frames, starts one frame apart no longer match: 04 is now only in A and only in B.
        dialogs.textAnswers.push_back(QStringLiteral("0"));
        chooseMenuItem("mnuFile", Qt::Key_R);
        dialogs.openAnswers.push_back(
            writeFile(QStringLiteral("anna.csv"), csvLog({ { "04 - State", 60 }, { "05 - Grape", 150 } })));
        dialogs.openAnswers.push_back(
            writeFile(QStringLiteral("ben.csv"), csvLog({ { "04 - State", 61 }, { "07 - Seven", 300 } })));
        chooseMenuItem("mnuFile", Qt::Key_M);
        ComparisonWindow* compare = comparisonWindow();
        ASSERT_NE(compare, nullptr);
        auto* list = compare->findChild<QTableView*>(QStringLiteral("tblDisagreements"));
        EXPECT_EQ(list->model()->rowCount(), 4);
    }

    TEST_F(CompareWithLog, ALogOfAnotherVideoIsRefusedNamingBoth)
    {
        dialogs.openAnswers.push_back(writeFile(QStringLiteral("anna.csv"), csvLog({ { "04 - State", 60 } })));
        dialogs.openAnswers.push_back(
            writeFile(QStringLiteral("ben.csv"), csvLog({ { "04 - State", 61 } }, "other.MPG")));
        chooseMenuItem("mnuFile", Qt::Key_M);
        EXPECT_EQ(comparisonWindow(), nullptr);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_TRUE(dialogs.shown.back().text.contains(QStringLiteral("\"drive.MPG\" and \"other.MPG\"")))
            << dialogs.shown.back().text.toStdString();
    }

} // namespace
} // namespace rira::test
