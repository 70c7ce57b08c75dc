// The comparison window on its own: the figures shown, the disagreements stepped through by keys
// and chosen by Return and double-click, the export.
#include "measures/comparisonwindow.h"
#include "agreementfixture.h"
#include "seams/dialogs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace rira {
namespace {

    using namespace test;

    // Answers the window's dialogs without showing one, so that no test waits for a user: a save
    // returns the path set beforehand, and messages are collected for the test to read.
    class AnsweringDialogs final : public Dialogs {
    public:
        // Set by a test before it clicks the export button.
        QString savePath;
        QStringList messages;

        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileIn(QWidget*, const QString&, const QString&, QString*, const QString&) override
        {
            return savePath;
        }
        void message(QWidget*, const QString&, const QString& text, Icon) override { messages << text; }
        int ask(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    };

    // Gives each test a shown window holding the comparison of the two fixture scorings. The
    // members' order matters: dialogs is declared before window because window receives it in its
    // constructor, and it is destroyed after it.
    class ComparisonWindowTest : public ::testing::Test {
    protected:
        AnsweringDialogs dialogs;
        ComparisonWindow window { dialogs };
        QTableView* list = nullptr;

        void SetUp() override
        {
            window.setComparison(QStringLiteral("anna.csv"), QStringLiteral("ben.csv"),
                CompareScorings(scoringA(), scoringB()), QStringLiteral("another track"));
            window.show();
            // The list must be laid out on screen before rows are located and clicked. A failed
            // assertion here keeps the test body from running.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            list = window.findChild<QTableView*>(QStringLiteral("tblDisagreements"));
            ASSERT_NE(list, nullptr);
            list->setFocus();
        }

        // Finds a figure by the name in column 0 and returns the text of column 1. An unknown name
        // gives "(missing)", which shows up plainly in a failed comparison.
        QString figure(const QString& name) const
        {
            const auto* figures = window.findChild<QTableWidget*>(QStringLiteral("tblFigures"));
            for (int row = 0; row < figures->rowCount(); ++row) {
                if (figures->item(row, 0)->text() == name)
                    return figures->item(row, 1)->text();
            }
            return QStringLiteral("(missing)");
        }
    };

    TEST_F(ComparisonWindowTest, ShowsTheFiguresOfTheLibrary)
    {
        EXPECT_EQ(figure(QStringLiteral("matched")), QStringLiteral("3"));
        EXPECT_EQ(figure(QStringLiteral("f1")), QStringLiteral("0.666667"));
        EXPECT_EQ(figure(QStringLiteral("kappa_looked_at")), QStringLiteral("0.5"));
        // Only one pair has an end in both scorings, so there is no sample deviation, and the cell
        // gives the reason in brackets instead of a number.
        EXPECT_TRUE(figure(QStringLiteral("duration_difference_sd_frames"))
                        .startsWith(QStringLiteral("undefined (")));
        EXPECT_EQ(list->model()->rowCount(), 6);
        // Row 1 is A's second fixation on 04, at frame 130, which has no partner in B.
        EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("only in A"));
        const auto* signs = window.findChild<QTableWidget*>(QStringLiteral("tblSignsSideBySide"));
        EXPECT_EQ(signs->rowCount(), 18);
    }

    TEST_F(ComparisonWindowTest, KeysStepThroughTheDisagreementsAndReturnGoesThere)
    {
        // Records each emission with its arguments as QVariants, from which the place is taken
        // back below.
        QSignalSpy chosen(&window, &ComparisonWindow::placeChosen);
        struct Step {
            int downs; // Down presses before Return
            std::int64_t frame;
            std::optional<std::int32_t> record;
            const char* post;
        };
        // Rows in frame order: 100 (pair, A's record 34), 130 (only A, 44), 250 (only B, 84),
        // 300 (pair without a post, 101), 400 (only B, 134), 400 (looked at differs, 134).
        const Step steps[]
            = { { 0, 100, 34, "04" }, { 2, 250, 84, "05" }, { 1, 300, 101, "" }, { 5, 400, 134, "06" } };
        // The position carries over from step to step. The first Return comes without any Down, so
        // row 0 must be current from the start; then come rows 2 and 3. The last five presses have
        // only two rows left and must stop at row 5 without wrapping round.
        for (const Step& s : steps) {
            for (int i = 0; i < s.downs; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        }
        ASSERT_EQ(chosen.size(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const ComparedPlace p = chosen[i][0].value<ComparedPlace>();
            EXPECT_EQ(p.frame, steps[i].frame);
            // Where both scorings have a fixation, the record is A's: frame 100 gives 100/3 + 1 =
            // 34, while B's 102 would give 35.
            EXPECT_EQ(p.record, steps[i].record);
            EXPECT_EQ(p.signPost, QLatin1String(steps[i].post));
        }

        // A double-click on the second row goes to it as well.
        const QRect cell = list->visualRect(list->model()->index(1, 0));
        // A view takes a double-click only on the row the press before it landed on.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        // Exactly one more emission: the single click before the double-click must not choose the
        // row itself.
        ASSERT_EQ(chosen.size(), 5);
        EXPECT_EQ(chosen[4][0].value<ComparedPlace>().frame, 130);
    }

    TEST_F(ComparisonWindowTest, ExportWritesTheListTheFiguresAndTheSigns)
    {
        QTemporaryDir dir;
        dialogs.savePath = dir.filePath(QStringLiteral("compare.csv"));
        // One chosen path yields three files: the list under that name, and the figures and signs
        // with a suffix before the extension.
        QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("cmdExportComparison")), Qt::LeftButton);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
        for (const char* name : { "compare.csv", "compare-figures.csv", "compare-signs.csv" }) {
            QFile f(dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
            EXPECT_GT(f.readAll().count('\n'), 5) << name;
        }
        QFile listFile(dir.filePath(QStringLiteral("compare.csv")));
        ASSERT_TRUE(listFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(listFile.readAll().count('\n'), 7); // the header and six disagreements

        // The folder does not exist, so writing fails. The first export left no message, so the
        // one counted here belongs to this attempt and has to name the path.
        dialogs.savePath = dir.filePath(QStringLiteral("no/such/folder/x.csv"));
        QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("cmdExportComparison")), Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("no/such/folder/x.csv")));
    }

} // namespace
} // namespace rira
