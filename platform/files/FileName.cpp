/*
 * Converts file names between the file system's bytes and QString. decode() copies runs of valid
 * UTF-8 and turns the byte that stops a run into one code unit from U+DC80 to U+DCFF; encode()
 * splits the text at such units and writes each back as its byte. sequenceLength() decides what
 * counts as valid, and isEscapedByte() is the test that encode(), isText() and shown() share.
 */
#include "platform/files/FileName.h"

#include <algorithm>

namespace FileName {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscapedByte(QChar c)
{
    // Bytes below 0x80 are valid on their own and so never escaped, hence the range starts at
    // +0x80.
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at data[at], or 0 when the bytes
// there are not one (a stray continuation, a cut or overlong sequence, a
// surrogate or a code point past U+10FFFF).
int sequenceLength(const QByteArray &data, qsizetype at)
{
    const auto byte = [&data](qsizetype i) { return static_cast<unsigned char>(data.at(i)); };
    const unsigned lead = byte(at);
    int length = 0;
    char32_t least = 0;
    char32_t point = 0;
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800, point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000, point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > data.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
        point = (point << 6) | (next & 0x3F);
    }
    // E0 80 80 passes the continuation test but yields 0, below least (0x800), so it is refused as
    // overlong.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString decode(const QByteArray &native)
{
    QString name;
    name.reserve(native.size());
    qsizetype at = 0;
    while (at < native.size()) {
        qsizetype run = at;
        while (run < native.size()) {
            const int length = sequenceLength(native, run);
            if (length == 0)
                break;
            run += length;
        }
        name += QString::fromUtf8(native.constData() + at, run - at);
        // Only one byte is escaped before scanning resumes, so 83 41 becomes U+DC83 and "A".
        if (run < native.size()) {
            name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(native.at(run))));
            ++run;
        }
        at = run;
    }
    return name;
}

QByteArray encode(const QString &name)
{
    QByteArray native;
    native.reserve(name.size());
    qsizetype at = 0;
    while (at < name.size()) {
        qsizetype run = at;
        while (run < name.size() && !isEscapedByte(name.at(run)))
            ++run;
        native += QStringView(name).sliced(at, run - at).toUtf8();
        if (run < name.size()) {
            native += char(name.at(run).unicode() - kEscapeBase);
            ++run;
        }
        at = run;
    }
    return native;
}

bool isText(const QString &name)
{
    return std::none_of(name.cbegin(), name.cend(), isEscapedByte);
}

QString shown(const QString &name)
{
    QString text = name;
    // One unit replaces one unit, so the length and positions stay the same.
    std::replace_if(text.begin(), text.end(), isEscapedByte, QChar::ReplacementCharacter);
    return text;
}

} // namespace FileName
