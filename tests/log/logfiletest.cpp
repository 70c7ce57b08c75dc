/*
 * Checks the bytes that a list of paragraphs turns into, as plain text and as an OpenDocument
 * package. The OpenDocument tests work as a round trip: the writer's content.xml goes through a
 * small reader that treats white space as strictly as a real one, and the paragraphs must come
 * back unchanged. The package around it is checked by fixed byte offsets, by the zip test reader
 * and, where installed, by the unzip program.
 */
#include "log/logfile.h"

#include "ziptestreader.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace rira {
namespace {

    // The paragraphs an OpenDocument reader sees in content.xml, white space handled as ODF says:
    // literal runs collapse to one space and vanish at a paragraph's ends; <text:s/> is kept.
    QStringList readOdtParagraphs(const QByteArray& contentXml, QString* error)
    {
        // A bare run of blanks shrinks here, so a writer that forgets <text:s/> fails the round
        // trip: literal "a  b" comes back as "a b", and "  x " as "x". Broken XML ends the loop
        // early, giving the paragraphs read so far and a message in error.
        QStringList paragraphs;
        QXmlStreamReader xml(contentXml);
        const QString textNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
        QString current;
        bool inParagraph = false;
        // Kept across tokens, since a run of blanks may be split between two pieces of character
        // data.
        bool lastWasLiteralSpace = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.namespaceUri() == textNs) {
                const auto name = xml.name();
                if (name == QLatin1String("p")) {
                    inParagraph = true;
                    current.clear();
                    lastWasLiteralSpace = false;
                } else if (name == QLatin1String("s")) {
                    const QString count = xml.attributes().value(textNs, QStringLiteral("c")).toString();
                    // The count attribute may be left out and then means one space.
                    current += QString(count.isEmpty() ? 1 : count.toInt(), QLatin1Char(' '));
                    // These spaces are explicit, so a literal blank after them is kept and the end
                    // of the paragraph does not trim them.
                    lastWasLiteralSpace = false;
                } else if (name == QLatin1String("tab")) {
                    current += QLatin1Char('\t');
                    lastWasLiteralSpace = false;
                } else if (name == QLatin1String("line-break")) {
                    // Matches the character the tests put into a paragraph for a break inside it.
                    current += QChar::LineSeparator;
                    lastWasLiteralSpace = false;
                }
            } else if (xml.isEndElement() && xml.namespaceUri() == textNs
                && xml.name() == QLatin1String("p")) {
                // A run at the end has already shrunk to one space, so removing one character is
                // enough.
                if (lastWasLiteralSpace)
                    current.chop(1);
                paragraphs.append(current);
                inParagraph = false;
            } else if (xml.isCharacters() && inParagraph) {
                for (QChar c : xml.text()) {
                    const bool space = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
                    if (space) {
                        // Drops a blank at the paragraph's start or after another literal one.
                        if (current.isEmpty() || lastWasLiteralSpace)
                            continue;
                        current += QLatin1Char(' ');
                        lastWasLiteralSpace = true;
                    } else {
                        current += c;
                        lastWasLiteralSpace = false;
                    }
                }
            }
        }
        // The string is left alone on success, so callers pass in an empty one and compare it
        // afterwards.
        if (xml.hasError())
            *error = xml.errorString();
        return paragraphs;
    }

    TEST(PlainTextBytes, WritesEachParagraphAsAUtf8Line)
    {
        const QStringList paragraphs { "Fixation-Log", "Data File:  C:/Bühl/run.DAT", "",
            "a" + QString(QChar::LineSeparator) + "b" };
        // The line separator inside a paragraph becomes a newline too, so four paragraphs give
        // five lines. The escape \xbc ends at the "h" because that is no hex digit.
        EXPECT_EQ(PlainTextBytes(paragraphs),
            QByteArray("Fixation-Log\nData File:  C:/B\xc3\xbchl/run.DAT\n\na\nb\n"));
        // No paragraphs give no bytes, not a lone newline.
        EXPECT_EQ(PlainTextBytes({}), QByteArray());
    }

    TEST(OpenDocumentContent, KeepsEverySpaceAndEscapesMarkup)
    {
        // The samples cover blanks at the start, in the middle and at the end, a paragraph of one
        // blank and an empty one, since these are what a reader would shrink or lose.
        const QStringList paragraphs {
            "sign fix   dist  video   data  memo",
            "   3  0243.61   1234    412  m",
            "04   1  0243.61      1      1  ",
            "memo with a trailing space ",
            "a & b <c> \"d\" 'e'",
            "tab\there",
            "",
            " ",
            "x" + QString(QChar::LineSeparator) + "y",
            "Grüße 東京",
        };
        QString error;
        EXPECT_EQ(readOdtParagraphs(OpenDocumentContent(paragraphs), &error), paragraphs);
        EXPECT_EQ(error, "");
    }

    TEST(OpenDocumentContent, LeavesOutCharactersXmlCannotHold)
    {
        QString error;
        // Character 7 is not allowed in XML 1.0, even as an escape. It has to be dropped, or the
        // reader would stop with an error.
        const QString withControl = QStringLiteral("bell") + QChar(7) + QStringLiteral("here");
        EXPECT_EQ(
            readOdtParagraphs(OpenDocumentContent({ withControl }), &error), QStringList { "bellhere" });
        EXPECT_EQ(error, "");
    }

    TEST(OpenDocumentBytes, IsAPackageWithTheMimeTypeFirstAndStored)
    {
        const QStringList paragraphs { "Fixation-Log", "04   3  0243.61   1234    412  glance at sign" };
        const QByteArray package = OpenDocumentBytes(paragraphs);

        // Readers identify the package from these bytes alone.
        ASSERT_GT(package.size(), 38 + 39);
        EXPECT_EQ(package.left(4), QByteArray("PK\x03\x04"));
        // Built by count, because a string literal would end at its first zero byte. Method 0
        // leaves the type readable as it stands.
        EXPECT_EQ(package.mid(8, 2), QByteArray(2, '\0')); // stored
        // An extra field would push the type away from offset 38.
        EXPECT_EQ(package.mid(28, 2), QByteArray(2, '\0')); // no extra field
        EXPECT_EQ(package.mid(30, 8), QByteArray("mimetype"));
        EXPECT_EQ(package.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));

        const test::ZipReadResult zip = test::ReadZip(package);
        ASSERT_EQ(zip.error, "");
        ASSERT_FALSE(zip.entries.empty());
        EXPECT_EQ(zip.entries.front().name, "mimetype");

        const test::ZipEntry* manifest = zip.find("META-INF/manifest.xml");
        const test::ZipEntry* content = zip.find("content.xml");
        const test::ZipEntry* styles = zip.find("styles.xml");
        // Fatal, because the pointers are dereferenced from here on.
        ASSERT_TRUE(manifest && content && styles);
        EXPECT_TRUE(manifest->data.contains("manifest:full-path=\"content.xml\""));
        EXPECT_TRUE(manifest->data.contains("manifest:full-path=\"styles.xml\""));
        EXPECT_TRUE(manifest->data.contains("application/vnd.oasis.opendocument.text"));
        EXPECT_TRUE(styles->data.contains("style:font-pitch=\"fixed\""));
        EXPECT_TRUE(styles->data.contains("DejaVu Sans Mono"));
        // These two are parsed just to show that they are well formed; content.xml gets the same
        // check from readOdtParagraphs below.
        for (const test::ZipEntry* entry : { manifest, styles }) {
            QXmlStreamReader xml(entry->data);
            while (!xml.atEnd())
                xml.readNext();
            EXPECT_FALSE(xml.hasError())
                << entry->name.toStdString() << ": " << xml.errorString().toStdString();
        }
        QString error;
        EXPECT_EQ(readOdtParagraphs(content->data, &error), paragraphs);
        EXPECT_EQ(error, "");
    }

    TEST(OpenDocumentBytes, PassesAnOutsideZipCheck)
    {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        // Skipped, not failed, on a machine without the program.
        if (unzip.isEmpty())
            GTEST_SKIP() << "unzip is not installed";
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("log.odt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(OpenDocumentBytes({ "line one", "  two" }));
        // Closing flushes the buffered bytes, which the other process must find on disk.
        file.close();

        QProcess test;
        // With -t the program tests the entries against their checksums, and exit code 0 means it
        // found no error.
        test.start(unzip, { QStringLiteral("-tq"), path });
        ASSERT_TRUE(test.waitForFinished());
        EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();

        QProcess extract;
        // With -p just the entry's data goes to standard output, so it can be parsed directly.
        extract.start(unzip, { QStringLiteral("-p"), path, QStringLiteral("content.xml") });
        ASSERT_TRUE(extract.waitForFinished());
        EXPECT_EQ(extract.exitCode(), 0);
        QString error;
        EXPECT_EQ(readOdtParagraphs(extract.readAllStandardOutput(), &error),
            (QStringList { "line one", "  two" }));
    }

} // namespace
} // namespace rira
