// The window at start, About and Exit.
#include "windowfixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>

namespace rira::test {
namespace {

    struct Layout {
        const char* name;
        int left, top, width, height; // twips
        const char* caption; // nullptr: not checked
        bool enabled;
    };

    // The window's layout in twips; 15 twips are one pixel.
    const Layout kLayout[] = {
        { "Picture1", 0, 0, 9975, 7815, nullptr, true },
        { "cmdVideo", 0, 7920, 1215, 375, "&Change Video", true },
        { "cmdPlay", 1200, 7920, 1215, 375, "&Play", true },
        { "cmdPause", 2400, 7920, 1215, 375, "P&ause", true },
        { "cmdFrameBack", 3840, 7920, 375, 435, "<", true },
        { "cmdFrameForward", 4200, 7920, 375, 435, ">", true },
        { "lblNFrames", 0, 8400, 1215, 255, "Length (Frames)", true },
        { "txtNFrames", 1200, 8400, 735, 285, "0", true },
        { "lblFrameStart", 2040, 8400, 855, 255, "Start Frame:", true },
        { "txtFrameStart", 3000, 8400, 735, 285, "0", true },
        { "lblCurrentFrame", 3840, 8400, 1215, 255, "Current Frame:", true },
        { "txtCurrentFrame", 4920, 8400, 855, 285, "0", true },
        { "cmdUpdateStart", 5880, 8400, 1215, 255, "Update Start", true },
        { "cmdLoadData", 120, 8760, 1215, 375, "&Load Data", true },
        { "Label2", 1440, 8880, 1335, 255, "Current Data File:", true },
        { "txtCurrentData", 2880, 8760, 2175, 375, "none", true },
        { "boxDataLogging", 8880, 9120, 3255, 1215, nullptr, true },
        { "lblCurrentLine", 0, 9240, 975, 255, "File Line:", true },
        { "txtDataLine", 720, 9240, 975, 285, "", true },
        { "lblRealLine", 1800, 9240, 855, 255, "(Real Line):", true },
        { "txtRealLine", 2640, 9240, 975, 285, "", true },
        { "cmdBackData", 3720, 9240, 550, 295, "Back", false },
        { "cmdNextData", 4320, 9240, 550, 295, "Next", false },
        { "cmdSyncData", 4920, 9240, 855, 295, "Sync On", false },
        { "lblSignPost", 5880, 9240, 1335, 255, "Select Sign Post:", true },
        { "lstSignPost", 7200, 9240, 1575, 315, nullptr, true },
        { "lblMemo", 9000, 9240, 495, 255, "Memo:", true },
        { "txtMemo", 9480, 9240, 2535, 285, "", true },
        { "cmdLatSearch", 0, 9600, 495, 255, "Lat", false },
        { "txtLatitude", 600, 9600, 1335, 285, "", true },
        { "cmdLongSearch", 2040, 9600, 615, 255, "Long", false },
        { "txtLongitude", 2760, 9600, 1335, 285, "", true },
        { "cmdTimeSearch", 4200, 9600, 615, 255, "Time", false },
        { "txtGPSTime", 4920, 9600, 1215, 285, "", true },
        { "cmdDistance", 6240, 9600, 855, 255, "Distance", false },
        { "txtDistance", 7200, 9600, 1575, 285, "", true },
        { "cmdRecordData", 9000, 9600, 975, 255, "Log Data", false },
        { "lblFixation", 10080, 9600, 615, 255, "Fixation:", true },
        { "txtFixation", 10680, 9600, 375, 285, "1", true },
        { "cmdFixationBack", 11160, 9600, 375, 375, "<", true },
        { "cmdFixationNext", 11520, 9600, 375, 375, ">", true },
        { "lblLatitude", 1080, 9960, 255, 255, "Lat", true },
        { "cmdSaveDataLog", 9000, 9960, 975, 255, "Save Log", false },
    };

    int px(int twips)
    {
        return (twips + 7) / 15;
    }

    QString captionOf(QWidget* w)
    {
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* t = qobject_cast<QLineEdit*>(w))
            return t->text();
        return {};
    }

    using StartState = WindowTest;

    TEST_F(StartState, EveryControlHasItsPlaceCaptionAndState)
    {
        for (const Layout& c : kLayout) {
            SCOPED_TRACE(c.name);
            QWidget* w = control(c.name);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->geometry(), QRect(px(c.left), px(c.top), px(c.width), px(c.height)));
            if (c.caption) {
                EXPECT_EQ(captionOf(w), QString::fromLatin1(c.caption));
            }
            EXPECT_EQ(w->isEnabled(), c.enabled);
            EXPECT_TRUE(w->isVisible());
        }
    }

    TEST_F(StartState, WindowCaptionSizePlaceAndIcon)
    {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Riradurid - Rovorivized Track - July 2002"));
        EXPECT_EQ(window->centralWidget()->size(), QSize(847, 688));
        EXPECT_EQ(window->frameGeometry().topLeft(),
            QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        const QList<QSize> sizes = window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        EXPECT_FALSE(window->isMaximized());
        EXPECT_FALSE(window->isMinimized());
    }

    TEST_F(StartState, LockedRightAlignedBoxesTooltipAndFonts)
    {
        EXPECT_TRUE(box("txtNFrames")->isReadOnly());
        EXPECT_TRUE(box("txtCurrentFrame")->isReadOnly());
        EXPECT_FALSE(box("txtFrameStart")->isReadOnly());
        EXPECT_TRUE(box("txtFrameStart")->alignment() & Qt::AlignRight);
        EXPECT_TRUE(box("txtCurrentFrame")->alignment() & Qt::AlignRight);
        EXPECT_EQ(box("txtNFrames")->toolTip(), QStringLiteral("Length of current video (read only)"));
        for (const char* name : { "cmdFrameBack", "cmdFrameForward", "cmdFixationBack", "cmdFixationNext" }) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(button(name)->font().bold());
            EXPECT_DOUBLE_EQ(button(name)->font().pointSizeF(), 18.0);
        }
        EXPECT_TRUE(control("Picture1")->font().bold());
        // The layout's face where the system has it, a sans-serif face otherwise.
        EXPECT_FALSE(QFontInfo(button("cmdPlay")->font()).fixedPitch());
    }

    TEST_F(StartState, HiddenLabelSignPostsMenusAndBuddies)
    {
        auto* label1 = control<QLabel>("Label1");
        EXPECT_FALSE(label1->isVisible());
        EXPECT_TRUE(label1->text().startsWith(QStringLiteral("Video output is in the Video window.")));
        EXPECT_TRUE(
            label1->text().contains(QStringLiteral("following:\n\n1. Stop any playing video.\n2. Choose")));

        auto* list = control<QComboBox>("lstSignPost");
        EXPECT_EQ(list->count(), 18);
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_EQ(list->currentText(), QString());
        EXPECT_EQ(list->itemText(0), QStringLiteral("01 - S7"));
        EXPECT_EQ(list->itemText(12), QStringLiteral("14 - Crown"));
        EXPECT_EQ(list->itemText(17), QStringLiteral("19 - H5"));
        EXPECT_FALSE(list->isEditable());

        const auto actions = window->menuBar()->actions();
        ASSERT_EQ(actions.size(), 8);
        const QStringList menus { QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
            QStringLiteral("&Sync"), QStringLiteral("&Playback"), QStringLiteral("&Track"), QStringLiteral("&Help") };
        for (int i = 0; i < menus.size(); ++i)
            EXPECT_EQ(actions[i]->text(), menus[i]);
        EXPECT_EQ(actions[7]->objectName(), QStringLiteral("filelabel"));
        EXPECT_EQ(actions[7]->text(), QStringLiteral("Current Video: none"));
        EXPECT_EQ(actions[7]->menu(), nullptr);
        EXPECT_EQ(window->findChild<QAction*>("cvf")->text(), QStringLiteral("&Choose Video File..."));
        EXPECT_EQ(window->findChild<QAction*>("mnuExit")->text(), QStringLiteral("E&xit"));
        EXPECT_EQ(window->findChild<QAction*>("mnuAVIView")->text(), QStringLiteral("&About..."));

        EXPECT_EQ(control<QLabel>("lblCurrentLine")->buddy(), box("txtDataLine"));
        EXPECT_EQ(control<QLabel>("lblMemo")->buddy(), box("txtMemo"));
        EXPECT_EQ(control<QLabel>("lblSignPost")->buddy(), control("lstSignPost"));
        EXPECT_EQ(box("txtDataLine")->accessibleName(), QStringLiteral("File Line"));
    }

    TEST_F(StartState, StartValuesOfTheViewerState)
    {
        const ViewerState& s = window->state();
        EXPECT_EQ(s.lngVideoFrames, 0);
        EXPECT_EQ(s.intRecordCount, 0);
        EXPECT_FALSE(s.blnSyncOn);
        EXPECT_FALSE(s.blnSignPostChosen);
        EXPECT_FALSE(s.blnLogOpen);
        EXPECT_EQ(s.objLogApp, nullptr);
        EXPECT_TRUE(s.strVideoFile.isEmpty());
        EXPECT_TRUE(s.strDataFile.isEmpty());
        EXPECT_EQ(s.signPostTable.dblSignPostLat[14], 4447.605545);
        EXPECT_EQ(s.signPostTable.dblSignPostLat[13], 0.0);
        EXPECT_EQ(player.calls.value(0), QStringLiteral("ConfigurePlayer"));
    }

    TEST_F(StartState, TabOrderFollowsTheLayout)
    {
        // A few steps of the keyboard order: Data line -> Longitude -> Latitude -> Current data -> Load Data.
        box("txtDataLine")->setFocus();
        const char* expected[] = { "txtLongitude", "txtLatitude", "txtCurrentData", "cmdLoadData" };
        for (const char* name : expected) {
            QWidget* next = QApplication::focusWidget()->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled())
                next = next->nextInFocusChain();
            EXPECT_EQ(next->objectName(), QString::fromLatin1(name));
            next->setFocus();
        }
    }

    TEST_F(StartState, ResizingMovesNoControl)
    {
        const QRect before = button("cmdSaveDataLog")->geometry();
        window->resize(1200, 900);
        QApplication::processEvents();
        EXPECT_EQ(button("cmdSaveDataLog")->geometry(), before);
        window->showMaximized();
        QApplication::processEvents();
        EXPECT_EQ(button("cmdSaveDataLog")->geometry(), before);
        EXPECT_FALSE(control("Label1")->isVisible());
    }

    TEST_F(StartState, TimerDisablesPlayAndPauseWhileNoVideoIsChosen)
    {
        EXPECT_TRUE(button("cmdPlay")->isEnabled());
        EXPECT_TRUE(button("cmdPause")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!button("cmdPlay")->isEnabled(), 7000);
        EXPECT_FALSE(button("cmdPause")->isEnabled());
    }

    using AboutAndExit = WindowTest;

    TEST_F(AboutAndExit, AboutShowsFourLinesAndChangesNothing)
    {
        window->findChild<QAction*>("mnuAVIView")->trigger();
        const auto* shown = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->caption, QStringLiteral("About Riradurid"));
        EXPECT_EQ(shown->icon, Dialogs::Icon::Information);
        const QStringList lines = shown->text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("Riradurid"));
        EXPECT_TRUE(lines[1].isEmpty());
        EXPECT_TRUE(lines[2].isEmpty());
        EXPECT_FALSE(lines[3].isEmpty());
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("0"));
        EXPECT_TRUE(window->isVisible());
    }

    TEST_F(AboutAndExit, ExitRunsTheUnloadStep)
    {
        QSignalSpy closed(window.get(), &frmMediaViewer::closed);
        window->findChild<QAction*>("mnuExit")->trigger();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(player.calls.contains(QStringLiteral("CloseVideo")));
    }

} // namespace
} // namespace rira::test
