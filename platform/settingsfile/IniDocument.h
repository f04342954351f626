#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// A settings file in Qt's INI dialect, read as text only and rewritten with
// every line it does not change kept byte for byte.
//
// Lines, sections and keys are found as QSettings finds them: a quote runs
// over line ends until it closes (one never closed runs to the end of the
// file), ';' starts a comment outside quotes, a backslash before a line end
// continues the line; keys and sections are unescaped (%XX, %UXXXX, '\' for
// '/'), [General] holds the keys outside any section and [] is a section
// named "" (its keys start with '/'). Of the records that name the same key
// the one QSettings keeps counts: sections are read in the order of their
// names, each section's blocks in the order of the file, the last one wins.
//
// A value is the whole text after the '=', up to its line's end: a ';' and
// what follows it on the line belong to it, and commas make no list (where
// QSettings reads a comment and a list). Backslash escapes, \x and octal
// codes and quotes are decoded as QSettings decodes them. A value in Qt's
// typed forms (@Variant(...), @ByteArray(...), @Rect(...) and the like) is no
// text and reads as absent; "@@" stands for a leading '@' and @String(...)
// for its text.
//
// A write changes nothing that QSettings or we read of the keys it does not
// set: a value set takes the place of the record that counts, or goes at the
// end of its section, which stands as QSettings writes one. Where the file
// ends inside an unclosed quote or after a backslash that escapes nothing,
// the quote is closed (and the backslash given the line end it continues)
// before anything follows, so that the last value reads as before. A value
// set over an unclosed quote takes the lines that the quote held with it:
// they stay in the file as comments.
//
// Not QSettings: that one rewrites the whole file in its own spelling on
// every sync, dropping comments and the lines it does not understand, and
// takes a lock file beside it. Here the owner replaces the file atomically
// with fsync (AtomicFile) and reads none over 1 MB, and no lock file is made:
// the single-instance lock keeps the clock the file's only writer.
class IniDocument {
public:
    // Parses any bytes; nothing is refused.
    static IniDocument parse(QByteArray data);

    // The text of section/key, or nothing when absent or not a text.
    [[nodiscard]] std::optional<QString> text(const QString &section, const QString &key) const;

    // Replaces the value of section/key where it counts, or adds it at the end
    // of its section (the last block of that name), or adds the section at
    // the end.
    void set(const QString &section, const QString &key, const QString &text);

    // The whole file.
    [[nodiscard]] QByteArray bytes() const;

    struct Output {
        QByteArray bytes;
        qsizetype dropped = 0; // bytes of the file left out
    };
    enum class Refusal {
        TooLarge,         // even the values set alone exceed the limit
        WouldNotReadBack, // a value set would not read back as set
    };

    // The file to write after set(): at most maxBytes, and every value set
    // since parse() reads back as set. Lines that are no setting are dropped
    // first (largest first), then settings that were not set, until it fits.
    [[nodiscard]] std::variant<Output, Refusal> bytesToWrite(qsizetype maxBytes) const;

private:
    enum class Kind {
        Filler,  // blanks, line ends and comment lines between records
        Section, // [name]
        Value,   // key=value
        Junk,    // a line that is neither
    };
    struct Record {
        Kind kind = Kind::Filler;
        QByteArray raw;
        QString section;       // Section, Value: the keys' prefix, "" or "name/"
        QString key;           // Value: the whole key as QSettings names it
        qsizetype valueAt = 0; // Value: where the value starts in raw
        bool added = false;    // by set(), not read from the file
        bool openQuote = false; // holds a quote never closed, and so the rest of the file
        bool openEscape = false; // ends in a backslash that escapes nothing
        bool continued = false;  // ends in an escaped line end, and so goes on with what follows
        // What follows would be read as part of it.
        [[nodiscard]] bool endsOpen() const { return openQuote || openEscape || continued; }
    };

    [[nodiscard]] static Record filler(QByteArray raw);
    void index();
    [[nodiscard]] static QString pathOf(const QString &section, const QString &key);
    [[nodiscard]] QByteArray joined(const std::vector<bool> &dropped) const;
    [[nodiscard]] bool readsBack(const QByteArray &bytes) const;
    void addRecord(const QString &prefix, Record added);

    std::vector<Record> m_records;
    QHash<QString, size_t> m_counting; // key -> index of the record QSettings keeps
    QHash<QString, QString> m_set;     // key -> what set() was given
};
