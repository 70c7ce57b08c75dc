// The bytes of a saved fixation log, from its paragraphs: plain text or an OpenDocument text
// package. Pure functions, so that both forms can be checked without a window.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace rira {

enum class LogFormat { PlainText, OpenDocument };

// UTF-8, each paragraph one line ending with "\n"; a line break inside a paragraph (U+2028)
// becomes a line end too.
QByteArray PlainTextBytes(const QStringList& paragraphs);

// The OpenDocument package (zip) with one paragraph each, in a fixed-pitch font so that the log's
// columns stand under their heads; runs of spaces are kept.
QByteArray OpenDocumentBytes(
    const QStringList& paragraphs, const QDateTime& modified = QDateTime::currentDateTime());

// content.xml of that package, on its own for checking.
QByteArray OpenDocumentContent(const QStringList& paragraphs);

} // namespace rira
