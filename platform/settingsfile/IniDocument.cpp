#include "platform/settingsfile/IniDocument.h"

#include <QByteArrayView>
#include <QStringList>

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

// How many open quotes a write takes away one by one before it writes the
// file anew from its values.
constexpr int kOpenQuoteRounds = 8;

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
    bool openQuote = false; // a quote that the data never closes: the line runs to its end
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
            if (i < size) {
                const char escaped = data[i++];
                if (i < size && isLineEnd(escaped) && isLineEnd(data[i]) && data[i] != escaped)
                    ++i;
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

// %XX, %UXXXX and '\' (for '/') in a key or section name.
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
        char16_t code = 0;
        bool ok = first + digits <= decoded.size();
        for (qsizetype d = 0; ok && d < digits; ++d) {
            const int h = hexValue(decoded[first + d].unicode());
            ok = h >= 0;
            code = static_cast<char16_t>(code * 16 + h);
        }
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

QString sectionName(QByteArrayView bytes)
{
    // "[General]" holds the keys outside any section; "[%General]" is a
    // section of that name.
    if (bytes.compare("general", Qt::CaseInsensitive) == 0)
        return {};
    if (bytes.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(bytes.sliced(1));
    return unescapeKey(bytes);
}

void chopTrailingBlanks(QString &text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

struct DecodedValue {
    QString text;
    QStringList items; // when unquoted commas made it a list
    bool isList = false;
};

// The value's characters: quotes, backslash escapes, \x and octal codes, and
// unquoted commas, as QSettings reads them.
DecodedValue decodeValue(QByteArrayView raw)
{
    static constexpr std::array<std::pair<char, char>, 11> kEscapes{{{'a', '\a'}, {'b', '\b'}, {'f', '\f'},
                                                                      {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                                                      {'v', '\v'}, {'"', '"'}, {'?', '?'},
                                                                      {'\'', '\''}, {'\\', '\\'}}};
    DecodedValue value;
    QString &text = value.text;
    const qsizetype size = raw.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false; // the current item had quotes: its blanks stay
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
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            value.isList = true;
            value.items.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            qsizetype j = i + 1;
            while (j < size && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',')
                ++j;
            text += QString::fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        chopTrailingBlanks(text, chopLimit);
    if (value.isList)
        value.items.append(text);
    return value;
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

std::optional<QString> textOf(const DecodedValue &value)
{
    if (value.isList) {
        QStringList items = value.items;
        for (QString &item : items) {
            if (!item.startsWith(u'@'))
                continue;
            if (!item.startsWith(u"@@"))
                return std::nullopt;
            item.remove(0, 1);
        }
        return items.join(u',');
    }
    const QString &text = value.text;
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
    QString section;
    for (;;) {
        const Line line = nextLine(view, pos);
        if (line.start > fillerStart)
            doc.m_records.push_back(filler(data.mid(fillerStart, line.start - fillerStart)));
        if (line.end == line.start)
            break;

        Record record;
        record.raw = data.mid(line.start, line.end - line.start);
        record.openQuote = line.openQuote;
        const QByteArrayView body(record.raw);
        if (body.startsWith('[')) {
            qsizetype close = body.indexOf(']');
            if (close < 0)
                close = body.size();
            section = sectionName(body.sliced(1, close - 1).trimmed());
            record.kind = Kind::Section;
            record.path = section;
        } else if (line.equals >= 0) {
            const qsizetype equals = line.equals - line.start;
            record.kind = Kind::Value;
            record.path = pathOf(section, unescapeKey(body.first(equals).trimmed()));
            record.valueAt = equals + 1;
        } else {
            record.kind = Kind::Junk;
        }
        doc.m_records.push_back(std::move(record));
        pos = fillerStart = line.end;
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
    m_lastValue.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].kind == Kind::Value)
            m_lastValue.insert(m_records[i].path, i);
    }
}

std::optional<QString> IniDocument::text(const QString &section, const QString &key) const
{
    const auto it = m_lastValue.constFind(pathOf(section, key));
    if (it == m_lastValue.constEnd())
        return std::nullopt;
    const Record &record = m_records[*it];
    return textOf(decodeValue(QByteArrayView(record.raw).sliced(record.valueAt)));
}

void IniDocument::set(const QString &section, const QString &key, const QString &text)
{
    const QString path = pathOf(section, key);
    const QByteArray value = escapeValue(text);
    m_set.insert(path, {section, key, text});
    if (const auto it = m_lastValue.constFind(path); it != m_lastValue.constEnd()) {
        const size_t at = *it;
        Record &record = m_records[at];
        QByteArray swallowed;
        if (record.openQuote) {
            // The lines that the open quote held stay, after the new value.
            const qsizetype lineEnd = firstLineEnd(record.raw, record.valueAt);
            swallowed = lineEnd < 0 ? QByteArray() : record.raw.sliced(lineEnd);
            record.openQuote = false;
        }
        record.raw = record.raw.left(record.valueAt) + value;
        if (!swallowed.isEmpty()) {
            m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                             {Kind::Junk, std::move(swallowed), {}, 0, false, true});
            index();
        }
        return;
    }

    const QByteArray escapedKey = escapeKey(key);
    Record added{Kind::Value, escapedKey + '=' + value, path, escapedKey.size() + 1, true, false};
    const auto header = std::find_if(m_records.rbegin(), m_records.rend(), [&section](const Record &r) {
        return r.kind == Kind::Section && r.path == section;
    });
    if (header == m_records.rend()) {
        // A blank line before a section, as QSettings writes it.
        if (!m_records.empty())
            m_records.push_back(filler(isLineEnd(m_records.back().raw.back()) ? "\n" : "\n\n"));
        m_records.push_back({Kind::Section, escapeSection(section), section, 0, true, false});
        m_records.push_back(std::move(added));
    } else {
        // After the section's last record, before the blanks that end it.
        auto at = header.base();
        for (auto it = at; it != m_records.end() && it->kind != Kind::Section; ++it) {
            if (it->kind != Kind::Filler)
                at = it + 1;
        }
        m_records.insert(at, std::move(added));
    }
    index();
}

QByteArray IniDocument::joined(const std::vector<bool> &dropped) const
{
    QByteArray out;
    out.reserve(std::accumulate(m_records.begin(), m_records.end(), qsizetype{0},
                                [](qsizetype sum, const Record &r) { return sum + r.raw.size() + 1; }));
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (dropped[i])
            continue;
        const Record &record = m_records[i];
        // A record read from the file stays on its line with what was before
        // it (blanks, a byte order mark); one that was added, or one whose
        // neighbour before it is gone, stands on a line of its own.
        const bool amongItsOwn = i > 0 && !dropped[i - 1] && !record.added && !m_records[i - 1].added;
        if (record.kind != Kind::Filler && !amongItsOwn && !out.isEmpty() && !isLineEnd(out.back()))
            out += '\n';
        out += record.raw;
    }
    if (!m_set.isEmpty() && !out.isEmpty() && !isLineEnd(out.back()))
        out += '\n';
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
        const auto found = written.m_lastValue.constFind(it.key());
        if (found == written.m_lastValue.constEnd())
            return false;
        const Record &record = written.m_records[*found];
        if (textOf(decodeValue(QByteArrayView(record.raw).sliced(record.valueAt))) != it->text)
            return false;
    }
    return true;
}

std::optional<IniDocument> IniDocument::withoutOpenQuote() const
{
    const auto open = std::find_if(m_records.begin(), m_records.end(), [](const Record &r) { return r.openQuote; });
    if (open == m_records.end())
        return std::nullopt;
    // The line of the quote goes; what followed it is read anew.
    IniDocument cut = *this;
    Record &record = cut.m_records[static_cast<size_t>(open - m_records.begin())];
    const qsizetype lineEnd = firstLineEnd(record.raw, record.valueAt);
    record = filler(lineEnd < 0 ? QByteArray() : record.raw.sliced(lineEnd));
    IniDocument fresh = parse(cut.bytes());
    fresh.setAgain(m_set);
    return fresh;
}

IniDocument IniDocument::rebuilt() const
{
    IniDocument fresh;
    QString section;
    for (size_t i = 0; i < m_records.size(); ++i) {
        const Record &record = m_records[i];
        if (record.kind == Kind::Section)
            section = record.path;
        if (record.kind != Kind::Value || m_lastValue.value(record.path) != i)
            continue;
        const QString key = record.path.sliced(section.isEmpty() ? 0 : section.size() + 1);
        const QByteArrayView value = QByteArrayView(record.raw).sliced(record.valueAt);
        if (const std::optional<QString> text = textOf(decodeValue(value))) {
            fresh.set(section, key, *text);
        } else {
            // A typed value (@Variant and the like) is kept as it was written.
            fresh.set(section, key, QString());
            Record &typed = fresh.m_records[fresh.m_lastValue.value(record.path)];
            typed.raw = typed.raw.left(typed.valueAt) + value.trimmed().toByteArray();
        }
    }
    fresh.m_set.clear();
    fresh.setAgain(m_set);
    return fresh;
}

void IniDocument::setAgain(const QHash<QString, SetValue> &values)
{
    // In a fixed order, so that keys that are added go in the same order every time.
    QStringList paths = values.keys();
    paths.sort();
    for (const QString &path : paths) {
        const SetValue &value = values[path];
        set(value.section, value.key, value.text);
    }
}

std::variant<IniDocument::Output, IniDocument::Refusal> IniDocument::bytesToWrite(qsizetype maxBytes) const
{
    const qsizetype fullSize = bytes().size();
    const auto fitted = [maxBytes](const IniDocument &doc) -> std::optional<QByteArray> {
        std::vector<bool> drop(doc.m_records.size(), false);
        QByteArray out = doc.joined(drop);
        if (out.size() <= maxBytes)
            return out;
        // What is no setting goes first, then settings not set here; the
        // largest first, so that as little as possible is lost.
        std::vector<size_t> order(doc.m_records.size());
        std::iota(order.begin(), order.end(), size_t{0});
        const auto rank = [&doc](size_t i) {
            const Record &r = doc.m_records[i];
            if (r.kind == Kind::Filler || r.kind == Kind::Junk)
                return 0;
            if (r.kind == Kind::Value && !doc.m_set.contains(r.path))
                return 1;
            return 2;
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (rank(a) != rank(b))
                return rank(a) < rank(b);
            return doc.m_records[a].raw.size() > doc.m_records[b].raw.size();
        });
        qsizetype size = out.size();
        for (const size_t i : order) {
            if (rank(i) == 2)
                break;
            drop[i] = true;
            size -= doc.m_records[i].raw.size();
            // Line ends put in between can make the file a little longer than the sum.
            if (size < maxBytes - static_cast<qsizetype>(doc.m_records.size())) {
                out = doc.joined(drop);
                if (out.size() <= maxBytes)
                    return out;
            }
        }
        out = doc.joined(drop);
        if (out.size() <= maxBytes)
            return out;
        return std::nullopt;
    };

    bool tooLarge = false;
    const auto tried = [&](const IniDocument &doc) -> std::optional<Output> {
        std::optional<QByteArray> out = fitted(doc);
        if (!out) {
            tooLarge = true;
            return std::nullopt;
        }
        if (!doc.readsBack(*out))
            return std::nullopt;
        const qsizetype dropped = std::max<qsizetype>(0, fullSize - out->size());
        return Output{std::move(*out), dropped};
    };

    if (std::optional<Output> out = tried(*this))
        return std::move(*out);
    // Each round takes the line of one open quote away; a file of many
    // (each line ending one and opening the next) is written anew instead.
    std::optional<IniDocument> doc = withoutOpenQuote();
    for (int round = 0; doc && round < kOpenQuoteRounds; ++round, doc = doc->withoutOpenQuote()) {
        if (std::optional<Output> out = tried(*doc))
            return std::move(*out);
    }
    if (std::optional<Output> out = tried(rebuilt()))
        return std::move(*out);
    return tooLarge ? Refusal::TooLarge : Refusal::WouldNotReadBack;
}
