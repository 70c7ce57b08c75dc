// Files whose names are not valid UTF-8 cannot be listed by the file dialog: the open dialog says
// how many there are in the folder it shows, which, and what to do.
#include "shell/qtdialogs.h"
#include "shell/unreadablenames.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QFileSystemModel>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace rira {
namespace {

    // Makes a file whose name is these bytes, as a copy from an old machine leaves it.
    void makeFileNamed(const QString& folder, const QByteArray& name)
    {
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path.toStdString();
        ::close(fd);
    }

    class UnreadableNamesTest : public ::testing::Test {
    protected:
        QTemporaryDir dir;
        void SetUp() override
        {
            makeFileNamed(dir.path(), "caf\xE9.DAT"); // Latin-1, as written on an old Windows machine
            makeFileNamed(dir.path(), "\xFF\xFE.mpg");
            makeFileNamed(dir.path(), "good.DAT");
            makeFileNamed(dir.path(), "caf\xC3\xA9 ok.DAT"); // valid UTF-8
        }
    };

    TEST_F(UnreadableNamesTest, FindsOnlyTheNamesThatAreNotValidText)
    {
        const UnreadableNames found = FindUnreadableNames(dir.path());
        EXPECT_EQ(found.count, 2);
        EXPECT_EQ(found.shown, (QStringList { QStringLiteral("\\xFF\\xFE.mpg"), QStringLiteral("caf\\xE9.DAT") }));
        const QString note = UnreadableNamesNote(found);
        EXPECT_TRUE(note.startsWith(QStringLiteral("2 files in this folder are not listed"))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("\"caf\\xE9.DAT\""))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("Rename such a file, or open it from the command line")));

        QTemporaryDir clean;
        makeFileNamed(clean.path(), "caf\xC3\xA9.DAT");
        EXPECT_EQ(FindUnreadableNames(clean.path()).count, 0);
        EXPECT_EQ(UnreadableNamesNote(FindUnreadableNames(clean.path())), QString());
        EXPECT_EQ(FindUnreadableNames(dir.filePath(QStringLiteral("no such folder"))).count, 0);
    }

    TEST_F(UnreadableNamesTest, ManyAreCountedAndAFewNamed)
    {
        for (char c = 'a'; c <= 'e'; ++c)
            makeFileNamed(dir.path(), QByteArray("x") + c + "\x80.DAT");
        const UnreadableNames found = FindUnreadableNames(dir.path());
        EXPECT_EQ(found.count, 7);
        EXPECT_EQ(found.shown.size(), 3);
        EXPECT_TRUE(UnreadableNamesNote(found).contains(QStringLiteral(", ...)")));
    }

    // The real open dialog: the note is there in a folder with such names, goes when the analyst
    // double-clicks into a folder without, and comes back with the Back button.
    TEST_F(UnreadableNamesTest, TheOpenDialogShowsTheNoteForTheFolderItShows)
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("clean")));
        const QString clean = dir.filePath(QStringLiteral("clean"));
        makeFileNamed(clean, "good.DAT");
        QString seenFirst;
        bool hiddenInClean = false;
        bool shownAgain = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* note = dialog->findChild<QLabel*>(QStringLiteral("unreadableNamesNote"));
            ASSERT_NE(note, nullptr);
            seenFirst = note->isVisible() ? note->text() : QString();
            auto showing = [&](const QString& folder) { return dialog->directory() == QDir(folder); };

            // The list or the detail view, whichever the dialog shows.
            QAbstractItemView* list = nullptr;
            for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
                if (view->isVisible() && (view->objectName() == QLatin1String("listView")
                        || view->objectName() == QLatin1String("treeView")))
                    list = view;
            }
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_TRUE(list && model);
            QRect at;
            ASSERT_TRUE(QTest::qWaitFor([&] { // the folder is read in the background
                at = list->visualRect(model->index(clean));
                return at.isValid() && !at.isEmpty();
            }, 5000));
            // A double click is a click and a second press on the same item.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
            hiddenInClean = QTest::qWaitFor([&] { return showing(clean) && !note->isVisible(); }, 5000);

            auto* back = dialog->findChild<QAbstractButton*>(QStringLiteral("backButton"));
            ASSERT_NE(back, nullptr);
            QTest::mouseClick(back, Qt::LeftButton);
            shownAgain = QTest::qWaitFor(
                [&] { return showing(dir.path()) && note->isVisible() && note->text() == seenFirst; }, 5000);
            dialog->reject();
        });
        QtDialogs dialogs;
        EXPECT_EQ(dialogs.openFileIn(nullptr, QStringLiteral("Choose GPS Data File"), QStringLiteral("All Files (*)"),
                      dir.path()),
            QString());
        EXPECT_TRUE(seenFirst.startsWith(QStringLiteral("2 files in this folder are not listed"))) << seenFirst.toStdString();
        EXPECT_TRUE(hiddenInClean);
        EXPECT_TRUE(shownAgain);
    }

} // namespace
} // namespace rira
