/*
 * Classifies the bytes in one pass, stopping at the first control byte not accepted as text; bytes
 * from 0x80 up pass.
 */
#include "filekind.h"

namespace rira {

FileKind kindOfFile(const QByteArray& head)
{
    if (head.isEmpty())
        return FileKind::Video;
    for (const char c : head) {
        const auto u = static_cast<unsigned char>(c);
        const bool text
            = u >= 0x20 ? u != 0x7f : (u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x1a);
        if (!text)
            return FileKind::Video;
    }
    return FileKind::Track;
}

} // namespace rira
