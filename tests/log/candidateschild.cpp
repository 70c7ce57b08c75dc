// A log session in a process of its own, for the crash test that kills it: it reads one command per
// line on standard input and answers "ok" (or "refused") once the command is done, so that the test
// knows that everything the command did has happened.
//
// Usage: candidateschild JOURNALFOLDER
//   save PATH      answer the next save question with PATH     log N     Log Data of fixation N
//   score ID N     score candidate ID as fixation N (ended seven frames on)
//   reject ID      reject candidate ID                         undo / redo
#include "candidatesources.h"
#include "log/logsession.h"
#include "seams/dialogs.h"

#include <QApplication>

#include <cstdio>
#include <deque>
#include <iostream>
#include <string>

using namespace rira;

namespace {

class SavingDialogs final : public Dialogs {
public:
    std::deque<QString> saveAnswers;

    QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileIn(
        QWidget*, const QString&, const QString& filter, QString* selected, const QString&) override
    {
        const QString answer = saveAnswers.empty() ? QString() : saveAnswers.front();
        if (!saveAnswers.empty())
            saveAnswers.pop_front();
        if (selected)
            *selected = filter.section(QStringLiteral(";;"), 0, 0);
        return answer;
    }
    void message(QWidget*, const QString&, const QString&, Icon) override { }
    int ask(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: candidateschild JOURNALFOLDER\n");
        return 2;
    }
    SavingDialogs dialogs;
    LogSession session(dialogs, nullptr, QString::fromLocal8Bit(argv[1]));
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string text; std::getline(std::cin, text);) {
        const QString line = QString::fromStdString(text);
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString first = line.section(QLatin1Char(' '), 1, 1);
        const QString second = line.section(QLatin1Char(' '), 2, 2);
        bool done = true;
        if (command == QLatin1String("save"))
            dialogs.saveAnswers.push_back(line.section(QLatin1Char(' '), 1));
        else if (command == QLatin1String("log"))
            session.writeLine(test::CandidateSourceOf(first.toInt()));
        else if (command == QLatin1String("score"))
            done = session.scoreCandidate(
                test::CandidateSourceOf(second.toInt(), first), test::CandidateEndOf(second.toInt()));
        else if (command == QLatin1String("reject"))
            done = session.rejectCandidate(first);
        else if (command == QLatin1String("undo"))
            session.undo();
        else if (command == QLatin1String("redo"))
            session.redo();
        else {
            std::printf("unknown %s\n", qPrintable(command));
            std::fflush(stdout);
            continue;
        }
        std::printf(done ? "ok\n" : "refused\n");
        std::fflush(stdout);
    }
    return 0;
}
