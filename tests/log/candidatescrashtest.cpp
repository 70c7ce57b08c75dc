// A candidates pass killed with SIGKILL right after a decision returned (as a crash or a power cut
// would end it) and recovered at the next start: every decision taken comes back, none twice, those
// taken back stay out, and the scored lines with them. The session that is killed runs in a child
// process of its own (candidateschild); the one that recovers is this test's.
#include "candidatesources.h"
#include "log/candidatedecisions.h"
#include "log/logdocument.h"
#include "log/logline.h"
#include "log/logsession.h"
#include "seams/dialogs.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace rira {
namespace {

    // Answers a question with button 0 and a request for a file with an empty path, so the
    // recovering session gets no new file name from here.
    class RecoverDialogs final : public Dialogs {
    public:
        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileIn(QWidget*, const QString&, const QString&, QString*, const QString&) override
        {
            return {};
        }
        void message(QWidget*, const QString&, const QString&, Icon) override { }
        int ask(QWidget*, const QString&, const QString&, const QStringList&) override
        {
            return 0;
        } // Recover
    };

    // Owns the child process and talks to it in lockstep, one command written and one answer read.
    // Once send() has its answer the command is finished, so a kill that follows cannot fall in
    // the middle of it.
    class Child {
    public:
        explicit Child(const QString& journalFolder)
        {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(QStringLiteral(RIRA_CANDIDATES_CHILD), { journalFolder });
            EXPECT_TRUE(m_process.waitForStarted(60000)) << m_process.errorString().toStdString();
            // The greeting has to be read here, or it would be taken for the answer to the first
            // command.
            EXPECT_EQ(readLine(), "ready");
        }
        // A failed assertion leaves the test early; this ends a child still running then. After an
        // explicit kill() there is nothing left to do.
        ~Child()
        {
            if (m_process.state() != QProcess::NotRunning)
                kill();
        }
        std::string send(const QString& command)
        {
            m_process.write(command.toUtf8() + '\n');
            return readLine();
        }
        // SIGKILL cannot be caught, so the child runs no destructor and closes no log. Waiting
        // makes sure it is gone before another session opens the same journal folder.
        void kill()
        {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
            EXPECT_TRUE(m_process.waitForFinished(60000));
        }

    private:
        std::string readLine()
        {
            // Output may arrive in pieces, so this waits for a whole line. A child that has ended
            // or stays silent for 60 seconds gives a text that matches no expected answer, and the
            // test fails instead of hanging.
            while (!m_process.canReadLine()) {
                if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(60000))
                    return "<no answer>";
            }
            return QString::fromUtf8(m_process.readLine()).trimmed().toStdString();
        }
        QProcess m_process;
    };

    TEST(CandidatesCrash, KilledRightAfterADecisionEveryDecisionComesBackOnce)
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString journals = dir.filePath(QStringLiteral("data/recovery"));
        const QString log = dir.filePath(QStringLiteral("drive3.txt"));
        {
            Child child(journals);
            for (const QString& command :
                { QStringLiteral("save ") + log, QStringLiteral("log 1"), QStringLiteral("reject r1"),
                    QStringLiteral("score s2 2"), QStringLiteral("log 3"), QStringLiteral("reject r4"),
                    QStringLiteral("score s5 5"), QStringLiteral("undo"), QStringLiteral("redo"),
                    QStringLiteral("reject r6"), QStringLiteral("undo"), QStringLiteral("score s7 7") })
                ASSERT_EQ(child.send(command), "ok") << command.toStdString();
            ASSERT_EQ(child.send(QStringLiteral("reject s7")), "refused") << "decided already";
            child.kill();
        }

        RecoverDialogs dialogs;
        LogSession session(dialogs, nullptr, journals);
        session.offerRecovery();
        ASSERT_TRUE(session.isOpen());
        QStringList ids;
        // A rejection has no sign post, hence the trailing space in its text. Fixations 2 and 5
        // both give post 06, as 2 % 3 + 4 and 5 % 3 + 4 are 6, and 7 gives 05.
        for (const CandidateDecision& d : session.candidateDecisions())
            ids.append(d.candidateId + QLatin1Char(' ') + CandidateStateName(d.state) + QLatin1Char(' ')
                + d.signPost);
        EXPECT_EQ(ids,
            (QStringList { "r1 rejected ", "s2 scored 06", "r4 rejected ", "s5 scored 06", "s7 scored 05" }));
        QStringList lines;
        for (const LoggedLines::Line& line : session.loggedLines().lines())
            lines.append(line.entry.fixation + QLatin1Char(' ') + line.entry.candidateId);
        // Fixations 1 and 3 were logged by hand and name no candidate; the rejections left no
        // line.
        EXPECT_EQ(lines, (QStringList { "1 ", "2 s2", "3 ", "5 s5", "7 s7" }));
        EXPECT_EQ(session.loggedLines().lines().back().text,
            ComposeDocumentLine(test::CandidateSourceOf(7).fields).chopped(1));
        // The end comes back with its line: 100 * 7 + 7 is 707.
        EXPECT_EQ(session.loggedLines().lines().back().entry.endFrame, std::optional<std::int64_t>(707));
        EXPECT_EQ(ReadCandidateDecisionsFile(CandidatesPathOf(log)).decisions, session.candidateDecisions());
        session.close();
    }

} // namespace
} // namespace rira
