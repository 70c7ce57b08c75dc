// A real main window driven through its controls, with scripted dialogs and a player: the test player
// by default, the real one for end-to-end runs.
#pragma once

#include "fakes.h"
#include "seams/settings.h"
#include "shell/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rira::test {

template <typename Player> class WindowFixture : public ::testing::Test {
protected:
    Player player;
    ScriptedDialogs dialogs;
    MemorySettings settings; // this test's own; a second window in the test sees what the first kept
    QTemporaryDir dataDir; // this test's own data folder
    std::unique_ptr<frmMediaViewer> window;
    QTemporaryDir dir;

    ViewerServices services() { return { player, dialogs, settings, dataDir.path() }; }

    void SetUp() override { openWindow(); }
    // Builds and shows a window, as a start of the program does (after closing any earlier one).
    void openWindow()
    {
        window.reset();
        window = std::make_unique<frmMediaViewer>(services());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->offerRecovery();
    }
    void TearDown() override { window.reset(); }

    template <typename T = QWidget> T* control(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    QString text(const char* name) const { return box(name)->text(); }

    void click(const char* name)
    {
        QPushButton* b = button(name);
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Selects the box's text and types over it, as a user does.
    void type(const char* name, const QString& value)
    {
        QLineEdit* b = box(name);
        b->setFocus();
        b->selectAll();
        if (value.isEmpty())
            QTest::keyClick(b, Qt::Key_Delete);
        else
            QTest::keyClicks(b, value);
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    // Writes a track file into the test folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // A track of `n` records: line k at latitude 4447.00000 + k/1000, longitude 9255.00000 + k/1000.
    static QByteArray trackOf(int n, const std::function<QByteArray(int)>& line = {})
    {
        QByteArray out;
        for (int k = 1; k <= n; ++k) {
            if (line) {
                out += line(k);
            } else {
                out += QByteArray::number(k + 100)
                    + ",\"12:00:" + QByteArray::number(k).rightJustified(4, '0') + "\",3,"
                    + QByteArray::number(4447.0 + k / 1000.0, 'f', 5) + ","
                    + QByteArray::number(9255.0 + k / 1000.0, 'f', 5) + ",0,0,0,0,7,11,12,13.5";
            }
            out += "\r\n";
        }
        return out;
    }
    // With the test player: a video of 100000 frames opened through Change Video.
    void openTestVideo()
    {
        player.length = 100000;
        dialogs.openAnswers.push_back(writeFile(QStringLiteral("drive.MPG"), "video"));
        click("cmdVideo");
    }
    // With the test player: the video stands at `frame`, the data line is typed and Sync Data pressed.
    void anchor(const QString& line, int frame)
    {
        player.report(frame);
        type("txtDataLine", line);
        click("cmdSyncData");
    }
    // With the test player: the data line the window shows once the video reports `frame`.
    QString lineAtFrame(int frame)
    {
        player.report(frame);
        return text("txtDataLine");
    }
    void loadTrack(const QString& path)
    {
        dialogs.openAnswers.push_back(path);
        click("cmdLoadData");
    }
    void chooseSignPost(const QString& entry)
    {
        // With the keyboard, as a user picks from the closed list: Home, then Down to the entry.
        auto* list = control<QComboBox>("lstSignPost");
        const int index = list->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentText(), entry);
    }
    // Opens a menu of the menu bar with a click and picks its item with the item's underlined key.
    void chooseMenuItem(const char* menuName, Qt::Key key)
    {
        auto* menu = control<QMenu>(menuName);
        ASSERT_NE(menu, nullptr);
        // A click, not Alt and the menu's key: the offscreen platform leaves a closed menu the active
        // window, so that a second Alt key would not reach the menu bar.
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << menuName;
        QTest::keyClick(menu, key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000)) << menuName;
    }
};

using WindowTest = WindowFixture<FakePlayer>;

} // namespace rira::test
