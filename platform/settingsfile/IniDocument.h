#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// A settings file in Qt's INI dialect, read as text only and rewritten with
// every line it does not change kept byte for byte.
//
// Reading follows QSettings: a value may span lines inside quotes, ';' starts
// a comment outside them, unquoted commas make a list (read back joined by
// ','), backslash escapes and \x / octal codes are decoded, keys and sections
// are unescaped (%XX, %UXXXX, '\' for '/'), the last of duplicate keys wins.
// Nothing is ever decoded as a typed value: a value in Qt's typed forms
// (@Variant(...), @ByteArray(...), @Rect(...) and the like) is no text and
// reads as absent; "@@" stands for a leading '@' and @String(...) for its text.
//
// Not QSettings: it reads values as typed variants (a hand-written "a=12,34"
// is a list whose text is empty), rewrites the whole file in its own spelling
// on every sync, dropping comments and the lines it does not understand, and
// takes a lock file beside it. Here every value is text, lines that are no
// setting are kept, unchanged lines stay byte for byte, the owner replaces
// the file atomically with fsync (AtomicFile) and reads none over 1 MB, and
// no lock file is made: the single-instance lock keeps the clock the file's
// only writer.
class IniDocument {
public:
    // Parses any bytes; nothing is refused.
    static IniDocument parse(QByteArray data);

    // The text of section/key, or nothing when absent or not a text.
    [[nodiscard]] std::optional<QString> text(const QString &section, const QString &key) const;

    // Replaces the value of section/key, or adds it at the end of its section
    // (the last one of that name), or adds the section at the end.
    void set(const QString &section, const QString &key, const QString &text);

    // The whole file.
    [[nodiscard]] QByteArray bytes() const;

    struct Output {
        QByteArray bytes;
        qsizetype dropped = 0; // bytes of the file left out
    };
    enum class Refusal {
        TooLarge,         // even the values set alone exceed the limit
        WouldNotReadBack, // no form of the file was found in which every value set reads back
    };

    // The file to write after set(): at most maxBytes, and every value set
    // since parse() reads back as set. Lines that are no setting are dropped
    // first (largest first), then settings that were not set, until it fits.
    // A quote that is never closed would swallow what follows it: its line
    // goes, and the lines after it count again one by one. A file in which a
    // value set still would not read back is written anew from its values.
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
        QString path;          // Section: its name as QSettings sees it; Value: section/key
        qsizetype valueAt = 0; // Value: where the value starts in raw
        bool added = false;    // by set(), not read from the file
        bool openQuote = false; // holds a quote never closed, and so the rest of the file
    };

    [[nodiscard]] static Record filler(QByteArray raw);
    void index();
    [[nodiscard]] static QString pathOf(const QString &section, const QString &key);
    [[nodiscard]] QByteArray joined(const std::vector<bool> &dropped) const;
    [[nodiscard]] bool readsBack(const QByteArray &bytes) const;
    struct SetValue {
        QString section;
        QString key;
        QString text;
    };

    [[nodiscard]] std::optional<IniDocument> withoutOpenQuote() const;
    [[nodiscard]] IniDocument rebuilt() const;
    void setAgain(const QHash<QString, SetValue> &values);

    std::vector<Record> m_records;
    QHash<QString, size_t> m_lastValue; // path -> index of the record that counts
    QHash<QString, SetValue> m_set;     // path -> what set() was given
};
