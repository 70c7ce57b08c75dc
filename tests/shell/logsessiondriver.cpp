// A viewer for the crash tests: the real window with its real recovery journal, a test player and
// scripted dialogs, run in a process of its own that the test can kill at any moment. It reads one
// command per line on standard input and answers "ok" (or "text HEX") once the command is done,
// so the test knows that everything the command did has happened.
//
// Usage: logsessiondriver DATAFOLDER
//   track PATH   load a track file          save PATH   answer the next save dialog with PATH
//   memo TEXT    type TEXT into the memo    log         click Log Data
//   undo / redo  Ctrl+Z / Ctrl+Shift+Z with the focus on the video picture
//   video N PATH open the video PATH of N frames   frame N   the video shows frame N
//   end          End Fixation: Ctrl+Shift+Return with the focus on the video picture
//   type TEXT    type TEXT into the log window at its insertion point
//   wait MS      let the event loop run     text        print the log window's text (hex of UTF-8)
//   continue PATH  File > Continue Log..., answering its file dialog with PATH
//   candidates ID:FROM:TO ...  the eye tracker's fixations ID from frame FROM to frame TO of the
//                video open, offered as candidates: View > Candidates shown
//   key K        the key K (N, S, P, X, Shift+N) pressed on the video picture
//   answer TEXT  answer the next question asking for text with TEXT
//   sync LINE N  the video at frame N, the data line LINE typed and Sync Data clicked
//   decisions    print the decisions taken ("decisions ID STATE POST;..." in the order taken)
#include "fakes.h"
#include "gaze/gazedata.h"
#include "log/candidatedecisions.h"
#include "log/logdocument.h"
#include "log/logsession.h"
#include "log/savesteps.h"
#include "seams/settings.h"
#include "shell/candidatescontroller.h"
#include "shell/gazecontroller.h"
#include "shell/logwindow.h"
#include "shell/mainwindow.h"
#include "shell/sessionend.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace rira;

namespace {

// Types `text` into `widget` key by key. QTest knows keys for ASCII only; other characters arrive as
// an input method delivers them, as a key event carrying the character.
void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
            continue;
        }
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, character, Qt::NoModifier);
        i += length - 1;
    }
}

LogWindow* logWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<LogWindow*>(w))
            return found;
    }
    return nullptr;
}

class Driver : public QObject {
public:
    Driver(frmMediaViewer& window, test::ScriptedDialogs& dialogs, test::FakePlayer& player)
        : m_window(window)
        , m_dialogs(dialogs)
        , m_player(player)
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::onInput);
    }

private:
    void onInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending.append(buffer, n);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            run(line);
        }
    }

    template <typename T> T* find(const char* name) const
    {
        return m_window.findChild<T*>(QString::fromLatin1(name));
    }

    void run(const QString& line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("track")) {
            m_window.loadTrackFile(argument);
        } else if (command == QLatin1String("save")) {
            m_dialogs.saveAnswers.push_back({ argument, QStringLiteral("Plain text (*.txt)") });
        } else if (command == QLatin1String("memo")) {
            auto* memo = find<QLineEdit>("txtMemo");
            memo->setFocus();
            memo->selectAll();
            QTest::keyClick(memo, Qt::Key_Delete);
            typeText(memo, argument);
        } else if (command == QLatin1String("dieat")) {
            // The process ends as a power cut would end it, at the step of the next save named.
            static SaveStep chosen;
            chosen = argument == QLatin1String("journal") ? SaveStep::JournalWritten
                : argument == QLatin1String("document")   ? SaveStep::DocumentWritten
                                                          : SaveStep::ValuesWritten;
            SetSaveStepObserver([](SaveStep step) {
                if (step == chosen)
                    ::raise(SIGKILL);
            });
        } else if (command == QLatin1String("log")) {
            QTest::mouseClick(find<QPushButton>("cmdRecordData"), Qt::LeftButton);
        } else if (command == QLatin1String("video")) {
            m_player.length = argument.section(QLatin1Char(' '), 0, 0).toInt();
            m_window.openVideoFile(argument.section(QLatin1Char(' '), 1));
        } else if (command == QLatin1String("frame")) {
            m_player.report(argument.toInt());
        } else if (command == QLatin1String("undo") || command == QLatin1String("redo")
            || command == QLatin1String("end")) {
            // The analyst comes back to the main window from the log window, which the first Log
            // Data brought to the front.
            m_window.activateWindow();
            if (!QTest::qWaitForWindowActive(&m_window))
                std::fprintf(stderr, "logsessiondriver: the main window did not become active\n");
            QWidget* picture = find<QWidget>("Picture1");
            picture->setFocus();
            const Qt::KeyboardModifiers modifiers = command == QLatin1String("undo")
                ? Qt::ControlModifier
                : Qt::ControlModifier | Qt::ShiftModifier;
            QTest::keyClick(picture, command == QLatin1String("end") ? Qt::Key_Return : Qt::Key_Z, modifiers);
        } else if (command == QLatin1String("continue")) {
            m_dialogs.openAnswers.push_back(argument);
            find<QAction>("mnuContinueLog")->trigger();
        } else if (command == QLatin1String("candidates")) {
            GazeRecording recording;
            recording.kind = "crash test export";
            recording.hasExportFixations = true;
            for (const QString& item : argument.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QStringList parts = item.split(QLatin1Char(':'));
                GazeFixation f;
                f.id = parts.value(0).toLongLong();
                f.start = m_player.FrameTime(parts.value(1).toInt()).value_or(0.0);
                f.end = m_player.FrameTime(parts.value(2).toInt()).value_or(0.0);
                recording.fixations.push_back(f);
            }
            find<GazeController>("gazeController")->setRecording(recording);
            find<QAction>("mnuCandidates")->setChecked(true);
        } else if (command == QLatin1String("key")) {
            m_window.activateWindow();
            if (!QTest::qWaitForWindowActive(&m_window))
                std::fprintf(stderr, "logsessiondriver: the main window did not become active\n");
            QWidget* picture = find<QWidget>("Picture1");
            picture->setFocus();
            const QKeySequence key = QKeySequence::fromString(argument);
            QTest::keyClick(picture, key[0].key(), key[0].keyboardModifiers());
        } else if (command == QLatin1String("sync")) {
            m_player.report(argument.section(QLatin1Char(' '), 1).toInt());
            auto* line = find<QLineEdit>("txtDataLine");
            line->setFocus();
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            typeText(line, argument.section(QLatin1Char(' '), 0, 0));
            QTest::mouseClick(find<QPushButton>("cmdSyncData"), Qt::LeftButton);
        } else if (command == QLatin1String("decisions")) {
            QStringList taken;
            for (const CandidateDecision& d :
                find<CandidatesController>("candidatesController")->log().candidateDecisions())
                taken << (d.candidateId + QLatin1Char(' ') + CandidateStateName(d.state) + QLatin1Char(' ')
                    + d.signPost)
                             .trimmed();
            std::printf("decisions %s\n", taken.join(QLatin1Char(';')).toUtf8().constData());
            std::fflush(stdout);
            return;
        } else if (command == QLatin1String("answer")) {
            m_dialogs.textAnswers.push_back(argument);
        } else if (command == QLatin1String("type")) {
            QPlainTextEdit* editor = logWindow()->editor();
            editor->setFocus();
            typeText(editor, argument);
        } else if (command == QLatin1String("wait")) {
            QTest::qWait(argument.toInt());
        } else if (command == QLatin1String("text")) {
            const QString text
                = m_window.state().objLogApp ? m_window.state().objLogApp->plainText() : QString();
            std::printf("text %s\n", text.toUtf8().toHex().constData());
            std::fflush(stdout);
            return;
        } else {
            std::printf("unknown %s\n", qPrintable(command));
            std::fflush(stdout);
            return;
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }

    frmMediaViewer& m_window;
    test::ScriptedDialogs& m_dialogs;
    test::FakePlayer& m_player;
    QSocketNotifier m_input;
    QByteArray m_pending;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: logsessiondriver DATAFOLDER\n");
        return 2;
    }
    test::FakePlayer player;
    test::ScriptedDialogs dialogs;
    MemorySettings settings;
    frmMediaViewer window({ player, dialogs, settings, QString::fromLocal8Bit(argv[1]) });
    QObject::connect(&window, &frmMediaViewer::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    EndSessionOnTermination(window);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    Driver driver(window, dialogs, player);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
