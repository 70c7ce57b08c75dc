// Saving the fixation log where saving fails: a full disk, a folder that is gone by the time of the
// save, a name the system cannot write. Each keeps every line and says why.
#include "logfixture.h"

#include "log/logdocument.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

namespace rira::test {
namespace {

    // A full disk, for this process: files may not grow past `bytes` (writes fail with EFBIG, as
    // they do with ENOSPC, instead of raising SIGXFSZ).
    class FileSizeLimit {
    public:
        explicit FileSizeLimit(rlim_t bytes)
        {
            ::getrlimit(RLIMIT_FSIZE, &m_old);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_old;
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit()
        {
            ::setrlimit(RLIMIT_FSIZE, &m_old);
            std::signal(SIGXFSZ, m_oldHandler);
        }
        FileSizeLimit(const FileSizeLimit&) = delete;
        FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    private:
        rlimit m_old {};
        void (*m_oldHandler)(int) = nullptr;
    };

    class SaveFaults : public LogWindowTest {
    protected:
        void SetUp() override
        {
            LogWindowTest::SetUp();
            prepareLog(50);
        }
        // The last warning shown says that the log was not saved, and why.
        void expectToldWhy(const QString& reason)
        {
            const auto* m = dialogs.last(QStringLiteral("message"));
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->icon, Dialogs::Icon::Warning);
            EXPECT_TRUE(m->text.contains(QStringLiteral("could not be saved"))) << m->text.toStdString();
            EXPECT_TRUE(m->text.contains(reason, Qt::CaseInsensitive)) << m->text.toStdString();
        }
    };

    TEST_F(SaveFaults, FullDiskKeepsEveryLineAndTheFileSavedBefore)
    {
        answerSave(logPath);
        logData(QStringLiteral("one"));
        const QString before = read(logPath);
        ASSERT_TRUE(before.endsWith(QStringLiteral("  one\n")));
        {
            const FileSizeLimit full(static_cast<rlim_t>(QFileInfo(logPath).size() + 20));
            logData(QStringLiteral("two"));
            logData(QStringLiteral("three"));
            click("cmdSaveDataLog");
            expectToldWhy(QStringLiteral("too large"));
            EXPECT_EQ(read(logPath).toStdString(), before.toStdString());
        }
        EXPECT_TRUE(documentText().contains(QStringLiteral("  two\n")));
        EXPECT_TRUE(documentText().endsWith(QStringLiteral("  three\n")));
        EXPECT_TRUE(window->state().blnLogOpen);

        // Room again: the next save writes every line.
        click("cmdSaveDataLog");
        EXPECT_TRUE(read(logPath).contains(QStringLiteral("  two\n")));
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  three\n"))) << read(logPath).toStdString();
    }

    TEST_F(SaveFaults, FolderGoneBeforeTheSaveKeepsEveryLineAndAsksForAnotherPlace)
    {
        const QString folder = dir.filePath(QStringLiteral("usb-stick"));
        ASSERT_TRUE(QDir().mkpath(folder));
        answerSave(folder + QStringLiteral("/fixations.txt"));
        logData(QStringLiteral("one"));
        ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/fixations.txt")));

        ASSERT_TRUE(QDir(folder).removeRecursively());
        logData(QStringLiteral("two"));
        click("cmdSaveDataLog");
        expectToldWhy(QStringLiteral("usb-stick"));
        EXPECT_TRUE(documentText().endsWith(QStringLiteral("  two\n")));

        // Closing cannot save to the lost place: the analyst is asked, and saves elsewhere.
        dialogs.askAnswers.push_back(0);
        answerSave(logPath);
        window->close();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 1);
        EXPECT_TRUE(read(logPath).contains(QStringLiteral("  one\n")));
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  two\n"))) << read(logPath).toStdString();
    }

    TEST_F(SaveFaults, NameTheSystemCannotWriteIsRefusedKeepingTheLines)
    {
        // A lone surrogate has no form in UTF-8: written, it would become another name.
        const QString badName = dir.filePath(QStringLiteral("log") + QChar(0xD800) + QStringLiteral(".txt"));
        answerSave(badName);
        logData(QStringLiteral("one"));
        expectToldWhy(QStringLiteral("encoding"));
        EXPECT_TRUE(documentText().endsWith(QStringLiteral("  one\n")));
        EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("log*") }, QDir::Files), QStringList());

        answerSave(logPath);
        click("cmdSaveDataLog");
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  one\n"))) << read(logPath).toStdString();
    }

} // namespace
} // namespace rira::test
