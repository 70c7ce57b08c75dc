/*
 * Builds the bytes of a saved log in memory from its paragraphs and touches no file. The plain
 * form is the paragraphs joined by line ends. The OpenDocument form is a zip put together by
 * OpenDocumentBytes, where content.xml holds the paragraphs, escaped by paragraphXml, and
 * styles.xml the look they refer to. These parts find each other by name: the style "Log", the
 * font and the entry names in the manifest must stay the same wherever they occur.
 */
#include "log/logfile.h"

#include "log/zipwriter.h"

namespace rira {

namespace {

    // The manifest repeats this type for the package as a whole, so the two must agree. It has no
    // line end, because the mimetype entry must hold the type and nothing else.
    const QByteArray kMimeType = "application/vnd.oasis.opendocument.text";

    // The font named in the package; a reader without it takes another fixed-pitch one.
    const QString kFontName = QStringLiteral("DejaVu Sans Mono");

    // Begins with a space so that it can follow an element's name directly; the caller adds the
    // closing bracket. Both content.xml and styles.xml use it for their root element.
    constexpr char kNamespaces[]
        = R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
          R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
          R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
          R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
          R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
          R"( office:version="1.2")";

    // content.xml and styles.xml each carry this declaration, as each is an XML document of its
    // own that names the font. The inner quotes around the family are there because its name
    // contains spaces.
    QString fontFaceDeclarations()
    {
        return QStringLiteral(
            "<office:font-face-decls><style:font-face style:name=\"%1\" svg:font-family=\"'%1'\""
            " style:font-family-generic=\"modern\" style:font-pitch=\"fixed\"/>"
            "</office:font-face-decls>")
            .arg(kFontName);
    }

    // The characters XML 1.0 allows. Besides most control characters this shuts out the surrogates
    // (D800 to DFFF) and FFFE and FFFF; a single one of them would make the whole content.xml
    // unreadable to a parser.
    bool isXmlChar(char32_t c)
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }

    // One paragraph's text as ODF inline content. ODF collapses runs of spaces and drops them at the
    // ends of a paragraph, so all but the first of a run (and all of a run at either end) are written
    // as <text:s/>.
    QString paragraphXml(const QString& paragraph)
    {
        QString out;
        // Whole code points rather than UTF-16 units: a character above FFFF would otherwise
        // arrive as two surrogates, and isXmlChar would drop both.
        const QList<uint> chars = paragraph.toUcs4();
        qsizetype i = 0;
        while (i < chars.size()) {
            const char32_t c = chars[i];
            if (c == U' ') {
                qsizetype run = 0;
                while (i + run < chars.size() && chars[i + run] == U' ')
                    ++run;
                qsizetype marked = run;
                // A literal space is written only with text on both sides of the run. "a   b"
                // gives one space and a count of 2, three spaces at the start give a count of 3,
                // and a paragraph of spaces alone is marked in full.
                if (i > 0 && i + run < chars.size()) {
                    out += QLatin1Char(' ');
                    --marked;
                }
                // The count defaults to one, so the short form will do. A single space between
                // words leaves nothing to mark and neither branch runs.
                if (marked == 1)
                    out += QStringLiteral("<text:s/>");
                else if (marked > 1)
                    out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(marked);
                i += run;
                continue;
            }
            switch (c) {
            case U'\t':
                out += QStringLiteral("<text:tab/>");
                break;
            case U'\n':
            // U+2028 is how a Qt text document stores a line break inside a paragraph;
            // PlainTextBytes turns the same character into a line end.
            case 0x2028:
                out += QStringLiteral("<text:line-break/>");
                break;
            // Quotes need no escape, since this text is placed between tags and not in an
            // attribute.
            case U'&':
                out += QStringLiteral("&amp;");
                break;
            case U'<':
                out += QStringLiteral("&lt;");
                break;
            case U'>':
                out += QStringLiteral("&gt;");
                break;
            default:
                // Characters XML cannot carry (control characters) are left out.
                if (isXmlChar(c))
                    out += QString::fromUcs4(&c, 1);
                break;
            }
            ++i;
        }
        return out;
    }

    QByteArray stylesXml()
    {
        // The arg call binds to the last literal alone, not to the joined string, and fills both
        // places of %1 in it. The zero margins keep lines as close together as in plain text.
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles")
            + QLatin1String(kNamespaces) + QStringLiteral(">") + fontFaceDeclarations()
            + QStringLiteral("<office:styles>"
                             "<style:default-style style:family=\"paragraph\">"
                             "<style:text-properties style:font-name=\"%1\" fo:font-size=\"10pt\"/>"
                             "</style:default-style>"
                             "<style:style style:name=\"Log\" style:family=\"paragraph\">"
                             "<style:paragraph-properties fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\"/>"
                             "<style:text-properties style:font-name=\"%1\" fo:font-size=\"10pt\"/>"
                             "</style:style>"
                             "</office:styles></office:document-styles>\n")
                  .arg(kFontName);
        return xml.toUtf8();
    }

    QByteArray manifestXml()
    {
        // Names the parts OpenDocumentBytes packs; a further part added there needs an entry here
        // too.
        return QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
            " manifest:version=\"1.2\">\n"
            " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\""
            " manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
            " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
            " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
            "</manifest:manifest>\n");
    }

} // namespace

// An empty paragraph still gives its line end, so "a" followed by an empty paragraph becomes
// "a\n\n". No paragraphs give no bytes.
QByteArray PlainTextBytes(const QStringList& paragraphs)
{
    QString text;
    for (const QString& paragraph : paragraphs) {
        QString line = paragraph;
        line.replace(QChar::LineSeparator, QLatin1Char('\n'));
        text += line + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray OpenDocumentContent(const QStringList& paragraphs)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
        + QLatin1String(kNamespaces) + QStringLiteral(">") + fontFaceDeclarations()
        + QStringLiteral("<office:body><office:text>\n");
    // The paragraph is joined on rather than filled in with arg, so a "%1" typed in the log stays
    // as typed. The line end after the closing tag stands between elements and adds nothing to the
    // text.
    for (const QString& paragraph : paragraphs)
        xml += QStringLiteral("<text:p text:style-name=\"Log\">") + paragraphXml(paragraph)
            + QStringLiteral("</text:p>\n");
    xml += QStringLiteral("</office:text></office:body></office:document-content>\n");
    return xml.toUtf8();
}

QByteArray OpenDocumentBytes(const QStringList& paragraphs, const QDateTime& modified)
{
    ZipWriter zip(modified);
    // Readers recognise the package by this first, uncompressed entry at a fixed offset.
    zip.addFile(QStringLiteral("mimetype"), kMimeType, ZipWriter::Method::Stored);
    zip.addFile(QStringLiteral("META-INF/manifest.xml"), manifestXml(), ZipWriter::Method::Deflated);
    zip.addFile(QStringLiteral("styles.xml"), stylesXml(), ZipWriter::Method::Deflated);
    zip.addFile(QStringLiteral("content.xml"), OpenDocumentContent(paragraphs), ZipWriter::Method::Deflated);
    // A zip closes with the directory of its entries, so this comes after the last addFile.
    return zip.finish();
}

} // namespace rira
