#include "platform/settingsfile/IniDocument.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The characters at which the line reader has to look closer.
bool isSpecial(char c)
{
    return isLineEnd(c) || c == '"' || c == ';' || c == '=' || c == '\\';
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The first line end in bytes at or after from, or -1.
qsizetype firstLineEnd(const QByteArray &bytes, qsizetype from)
{
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (isLineEnd(bytes[i]))
            return i;
    }
    return -1;
}

int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One record of the file as QSettings' reader delimits it: [start, end),
// with the first '=' outside quotes. Blanks and comment lines before it are
// skipped. start == end at the end of the data.
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;
    bool openQuote = false;  // a quote that the data never closes: the line runs to its end
    bool openEscape = false; // the data ends in a backslash that escapes nothing
    bool continued = false;  // the data ends in an escaped line end: the line goes on
};

Line nextLine(QByteArrayView data, qsizetype pos)
{
    const qsizetype size = data.size();
    Line line;
    line.start = pos;
    while (line.start < size && isBlank(data[line.start]))
        ++line.start;

    bool inQuotes = false;
    qsizetype i = line.start;
    while (i < size) {
        const char c = data[i++];
        if (!isSpecial(c))
            continue;
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (isLineEnd(c)) {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            // The escaped character never ends the line; a backslash before
            // a line end continues the value on the next line.
            line.openEscape = i == size;
            if (i < size) {
                const char escaped = data[i++];
                if (i < size && isLineEnd(escaped) && isLineEnd(data[i]) && data[i] != escaped)
                    ++i;
                line.continued = i == size && isLineEnd(escaped);
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.start + 1) { // ';' starting a comment line
            while (i < size && !isLineEnd(data[i]))
                ++i;
            while (i < size && isBlank(data[i]))
                ++i;
            line.start = i;
        } else if (!inQuotes) { // ';' starting a comment after a value
            --i;
            break;
        }
    }
    line.end = i;
    line.openQuote = inQuotes;
    return line;
}

// %XX, %UXXXX and '\' (for '/') in a key or section name. The digits are
// read as QSettings reads them (QString::toUShort, which allows blanks, a
// sign and "0x").
QString unescapeKey(QByteArrayView bytes)
{
    const QString decoded = QString::fromUtf8(bytes);
    QString result;
    result.reserve(decoded.size());
    qsizetype i = 0;
    while (i < decoded.size()) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i + 1 >= decoded.size()) {
            result += c;
            ++i;
            continue;
        }
        const bool wide = decoded[i + 1] == u'U';
        const qsizetype first = i + (wide ? 2 : 1);
        const qsizetype digits = wide ? 4 : 2;
        bool ok = first + digits <= decoded.size();
        const ushort code = ok ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// The prefix that a section header gives the keys after it: "" for
// [General], else the name and a '/'; "[%General]" is a section of that name.
QString sectionPrefix(QByteArrayView name)
{
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return {};
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1)) + u'/';
    return unescapeKey(name) + u'/';
}

void chopTrailingBlanks(QString &text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

// The value's text: quotes, backslash escapes, \x and octal codes as
// QSettings decodes them, but commas and ';' are characters like any other.
// As in QSettings, the UTF-8 between escapes is decoded as one stream.
QString decodeValue(QByteArrayView raw)
{
    static constexpr std::array<std::pair<char, char>, 11> kEscapes{{{'a', '\a'}, {'b', '\b'}, {'f', '\f'},
                                                                      {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                                                      {'v', '\v'}, {'"', '"'}, {'?', '?'},
                                                                      {'\'', '\''}, {'\\', '\\'}}};
    QString text;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const qsizetype size = raw.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false; // trailing blanks of a value with quotes stay
    const auto skipBlanks = [&] {
        while (i < size && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    // A numeric escape runs over as many digits as follow; the code wraps at 16 bits.
    const auto numericEscape = [&](char16_t code, int base) {
        while (i < size) {
            const int digit = base == 16 ? hexValue(static_cast<uchar>(raw[i])) : octValue(raw[i]);
            if (digit < 0)
                break;
            code = static_cast<char16_t>(code * base + digit);
            ++i;
        }
        text += QChar(code);
    };

    skipBlanks();
    qsizetype chopLimit = 0; // escaped characters are never chopped as trailing blanks
    while (i < size) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= size) {
                chopLimit = text.size(); // a lone backslash at the end keeps the blanks before it
                break;
            }
            const char e = raw[i++];
            const auto simple = std::find_if(kEscapes.begin(), kEscapes.end(),
                                             [e](const auto &pair) { return pair.first == e; });
            if (simple != kEscapes.end()) {
                text += QLatin1Char(simple->second);
            } else if (e == 'x') {
                if (i < size && hexValue(static_cast<uchar>(raw[i])) >= 0)
                    numericEscape(0, 16);
            } else if (const int o = octValue(e); o >= 0) {
                numericEscape(static_cast<char16_t>(o), 8);
            } else if (isLineEnd(e)) {
                if (i < size && isLineEnd(raw[i]) && raw[i] != e)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
        } else {
            qsizetype j = i + 1;
            while (j < size && raw[j] != '\\' && raw[j] != '"')
                ++j;
            text += utf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        chopTrailingBlanks(text, chopLimit);
    return text;
}

// Qt's typed forms, which a settings file of ours never holds as a text.
bool isTypedForm(const QString &text)
{
    static constexpr std::array<QStringView, 6> kTyped{u"@ByteArray(", u"@Variant(", u"@DateTime(",
                                                       u"@Rect(",      u"@Size(",    u"@Point("};
    if (text == u"@Invalid()")
        return true;
    return text.endsWith(u')') &&
           std::any_of(kTyped.begin(), kTyped.end(), [&text](QStringView form) { return text.startsWith(form); });
}

std::optional<QString> textOf(const QString &text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.startsWith(u"@String(") && text.endsWith(u')'))
        return text.sliced(8).chopped(1);
    if (isTypedForm(text))
        return std::nullopt;
    if (text.startsWith(u"@@"))
        return text.sliced(1);
    return text;
}

// The lines after the first line end in text, each made a comment, so that
// no reader takes them for a section or a key.
QByteArray commentedOut(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    bool atLineStart = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isLineEnd(c)) {
            atLineStart = true;
        } else if (atLineStart) {
            qsizetype end = i;
            while (end < text.size() && !isLineEnd(text[end]))
                ++end;
            const bool blank = std::all_of(text.begin() + i, text.begin() + end,
                                           [](char b) { return b == ' ' || b == '\t'; });
            if (!blank)
                out += ';';
            atLineStart = false;
        }
        out += c;
    }
    return out;
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QByteArray escapeKey(const QString &key)
{
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/')
            out += '\\';
        else if (isAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'.')
            out += static_cast<char>(c);
        else if (c <= 0xFF)
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

QByteArray escapeSection(const QString &section)
{
    if (section.isEmpty())
        return "[General]";
    if (section.compare(u"general", Qt::CaseInsensitive) == 0)
        return "[%General]";
    return '[' + escapeKey(section) + ']';
}

bool isHexDigitChar(char16_t c)
{
    return hexValue(c) >= 0;
}

// A high surrogate without its low half after it, or a low one without its high half before it.
bool isLoneSurrogate(const QString &s, qsizetype i)
{
    const QChar c = s[i];
    if (c.isHighSurrogate())
        return i + 1 >= s.size() || !s[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !s[i - 1].isHighSurrogate();
    return false;
}

// The text as QSettings writes a string: "@@" for a leading '@', @String()
// around a text with NUL characters, then the INI escapes, in quotes when it
// holds ';', ',' or '=' or starts or ends with a blank.
QByteArray escapeValue(const QString &text)
{
    QString s = text;
    if (s.contains(QChar::Null))
        s = u"@String("_s + s + u')';
    else if (s.startsWith(u'@'))
        s.prepend(u'@');

    QByteArray out;
    QString plain; // a run of characters written as UTF-8
    const auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    bool needsQuotes = false;
    bool escapeNextIfHex = false; // a numeric escape would swallow a following digit
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar qc = s[i];
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        if (escapeNextIfHex && isHexDigitChar(c)) {
            flush();
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        const char *escape = nullptr;
        switch (c) {
        case u'\0': escape = "\\0"; escapeNextIfHex = true; break;
        case u'\a': escape = "\\a"; break;
        case u'\b': escape = "\\b"; break;
        case u'\f': escape = "\\f"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        case u'\t': escape = "\\t"; break;
        case u'\v': escape = "\\v"; break;
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        default: break;
        }
        if (escape) {
            flush();
            out += escape;
        } else if (c <= 0x1F || isLoneSurrogate(s, i)) {
            // UTF-8 has no form for half a surrogate pair; the numeric escape
            // reads back as the same code unit.
            flush();
            out += "\\x" + QByteArray::number(c, 16);
            escapeNextIfHex = true;
        } else {
            plain += qc;
        }
    }
    flush();
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

} // namespace

IniDocument IniDocument::parse(QByteArray data)
{
    IniDocument doc;
    const QByteArrayView view(data);
    qsizetype fillerStart = 0;
    qsizetype pos = view.startsWith("\xef\xbb\xbf") ? 3 : 0;
    QString prefix;
    for (;;) {
        const Line line = nextLine(view, pos);
        if (line.start > fillerStart)
            doc.m_records.push_back(filler(data.mid(fillerStart, line.start - fillerStart)));
        if (line.end == line.start)
            break;

        Record record;
        qsizetype end = line.end;
        const QByteArrayView body = view.sliced(line.start, line.end - line.start);
        if (body.startsWith('[')) {
            qsizetype close = body.indexOf(']');
            if (close < 0)
                close = body.size();
            prefix = sectionPrefix(body.sliced(1, close - 1).trimmed());
            record.kind = Kind::Section;
            record.section = prefix;
        } else if (line.equals >= 0) {
            const qsizetype equals = line.equals - line.start;
            record.kind = Kind::Value;
            record.section = prefix;
            record.key = prefix + unescapeKey(body.first(equals).trimmed());
            record.valueAt = equals + 1;
            // A ';' that QSettings takes for a comment belongs to the value here.
            if (end < view.size() && view[end] == ';') {
                const qsizetype lineEnd = firstLineEnd(data, end);
                end = lineEnd < 0 ? view.size() : lineEnd;
            }
        } else {
            record.kind = Kind::Junk;
        }
        record.raw = data.mid(line.start, end - line.start);
        record.openQuote = line.openQuote;
        record.openEscape = line.openEscape && end == line.end;
        record.continued = line.continued && end == line.end;
        doc.m_records.push_back(std::move(record));
        pos = fillerStart = end;
    }
    doc.index();
    return doc;
}

IniDocument::Record IniDocument::filler(QByteArray raw)
{
    Record record;
    record.raw = std::move(raw);
    return record;
}

QString IniDocument::pathOf(const QString &section, const QString &key)
{
    return section.isEmpty() ? key : section + u'/' + key;
}

void IniDocument::index()
{
    // QSettings reads the sections in the order of their names, the blocks
    // of one section in the order of the file; a later key replaces one
    // read before it.
    m_counting.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const Record &record = m_records[i];
        if (record.kind != Kind::Value)
            continue;
        const auto it = m_counting.find(record.key);
        if (it == m_counting.end())
            m_counting.insert(record.key, i);
        else if (record.section >= m_records[*it].section)
            *it = i;
    }
}

std::optional<QString> IniDocument::text(const QString &section, const QString &key) const
{
    const auto it = m_counting.constFind(pathOf(section, key));
    if (it == m_counting.constEnd())
        return std::nullopt;
    const Record &record = m_records[*it];
    return textOf(decodeValue(QByteArrayView(record.raw).sliced(record.valueAt)));
}

void IniDocument::set(const QString &section, const QString &key, const QString &text)
{
    const QString path = pathOf(section, key);
    const QString prefix = section.isEmpty() ? QString() : section + u'/';
    const QByteArray value = escapeValue(text);
    m_set.insert(path, text);
    const auto it = m_counting.constFind(path);
    // One under [General] that names the section in its key counts less than
    // one in the section, and a QSettings that reads only the section (as its
    // value() does) does not see it: the new value goes into the section.
    if (it != m_counting.constEnd() && !(m_records[*it].section < prefix)) {
        const size_t at = *it;
        Record &record = m_records[at];
        QByteArray swallowed;
        if (record.openQuote) {
            // The lines that the quote held were part of the old value: they
            // stay as comments, and nothing of them comes back to life.
            const qsizetype lineEnd = firstLineEnd(record.raw, record.valueAt);
            if (lineEnd >= 0)
                swallowed = commentedOut(QByteArrayView(record.raw).sliced(lineEnd));
        }
        record.raw = record.raw.left(record.valueAt) + value;
        record.openQuote = false;
        record.openEscape = false;
        record.continued = false;
        if (!swallowed.isEmpty()) {
            m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at) + 1, filler(std::move(swallowed)));
            index();
        }
        return;
    }

    const QByteArray escapedKey = escapeKey(key);
    Record added;
    added.kind = Kind::Value;
    added.raw = escapedKey + '=' + value;
    added.section = prefix;
    added.key = path;
    added.valueAt = escapedKey.size() + 1;
    added.added = true;
    addRecord(prefix, std::move(added));
    index();
}

void IniDocument::addRecord(const QString &prefix, Record added)
{
    const auto header = std::find_if(m_records.rbegin(), m_records.rend(), [&prefix](const Record &r) {
        return r.kind == Kind::Section && r.section == prefix;
    });
    if (header == m_records.rend()) {
        // A blank line before a section, as QSettings writes it.
        if (!m_records.empty())
            m_records.push_back(filler(isLineEnd(m_records.back().raw.back()) ? "\n" : "\n\n"));
        Record section;
        section.kind = Kind::Section;
        section.raw = escapeSection(prefix.isEmpty() ? prefix : prefix.chopped(1));
        section.section = prefix;
        section.added = true;
        m_records.push_back(std::move(section));
        m_records.push_back(std::move(added));
        return;
    }
    // After the section's last record, before the blanks that end it.
    auto at = header.base();
    for (auto it = at; it != m_records.end() && it->kind != Kind::Section; ++it) {
        if (it->kind != Kind::Filler)
            at = it + 1;
    }
    m_records.insert(at, std::move(added));
}

QByteArray IniDocument::joined(const std::vector<bool> &dropped) const
{
    QByteArray out;
    out.reserve(std::accumulate(m_records.begin(), m_records.end(), qsizetype{0},
                                [](qsizetype sum, const Record &r) { return sum + r.raw.size() + 1; }));
    const Record *last = nullptr; // the last record written that is no filler
    // Only a filler ends in a line end that ends a line: one at the end of a
    // record is escaped (or inside its quotes), and its line goes on.
    bool lineStart = true;
    // After an escaped CR a LF would be read as the rest of a CRLF.
    const auto endLine = [&out] { out += out.endsWith('\r') ? '\r' : '\n'; };
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (dropped[i])
            continue;
        const Record &record = m_records[i];
        if (last && last->endsOpen()) {
            // The file ended inside it: its backslash gets the line end it
            // continues, its quote is closed, its line is ended, and it reads
            // as before.
            if (last->openEscape)
                out += '\n';
            if (last->openQuote)
                out += '"';
            endLine();
            last = nullptr;
            lineStart = true;
        }
        // A record read from the file stays on its line with what was before
        // it (blanks, a byte order mark, the header or line that a comment
        // follows); one that was added, or one whose neighbour before it is
        // gone, stands on a line of its own.
        const bool amongItsOwn = i > 0 && !dropped[i - 1] && !record.added && !m_records[i - 1].added;
        const bool ownLine = record.kind != Kind::Filler || record.raw.startsWith(';');
        if (ownLine && !amongItsOwn && !lineStart)
            endLine();
        out += record.raw;
        if (record.kind != Kind::Filler)
            last = &record;
        lineStart = record.kind == Kind::Filler ? isLineEnd(record.raw.back()) : false;
    }
    if (!m_set.isEmpty() && !(last && last->endsOpen()) && !lineStart)
        endLine();
    return out;
}

QByteArray IniDocument::bytes() const
{
    return joined(std::vector<bool>(m_records.size(), false));
}

bool IniDocument::readsBack(const QByteArray &bytes) const
{
    const IniDocument written = parse(bytes);
    for (auto it = m_set.constBegin(); it != m_set.constEnd(); ++it) {
        const auto found = written.m_counting.constFind(it.key());
        if (found == written.m_counting.constEnd())
            return false;
        const Record &record = written.m_records[*found];
        if (textOf(decodeValue(QByteArrayView(record.raw).sliced(record.valueAt))) != *it)
            return false;
    }
    return true;
}

std::variant<IniDocument::Output, IniDocument::Refusal> IniDocument::bytesToWrite(qsizetype maxBytes) const
{
    std::vector<bool> drop(m_records.size(), false);
    QByteArray out = joined(drop);
    const qsizetype fullSize = out.size();
    const auto done = [&]() -> std::variant<Output, Refusal> {
        if (!readsBack(out))
            return Refusal::WouldNotReadBack;
        return Output{out, std::max<qsizetype>(0, fullSize - out.size())};
    };
    if (out.size() <= maxBytes)
        return done();

    // What is no setting goes first, then settings not set here; the largest
    // first, so that as little as possible is lost.
    std::vector<size_t> order(m_records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto rank = [this](size_t i) {
        const Record &r = m_records[i];
        if (r.kind == Kind::Filler || r.kind == Kind::Junk)
            return 0;
        if (r.kind == Kind::Value && !m_set.contains(r.key))
            return 1;
        return 2;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return m_records[a].raw.size() > m_records[b].raw.size();
    });
    qsizetype size = out.size();
    for (const size_t i : order) {
        if (rank(i) == 2)
            break;
        drop[i] = true;
        size -= m_records[i].raw.size();
        // Line ends put in between can make the file a little longer than the sum.
        if (size < maxBytes - static_cast<qsizetype>(m_records.size())) {
            out = joined(drop);
            if (out.size() <= maxBytes)
                return done();
        }
    }
    out = joined(drop);
    if (out.size() <= maxBytes)
        return done();
    return Refusal::TooLarge;
}
