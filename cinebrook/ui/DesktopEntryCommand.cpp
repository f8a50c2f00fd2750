/*
 * Turns a desktop entry's Exec line into a program and an argument list. execLineOf finds the
 * first Exec key inside the [Desktop Entry] group, withValueEscapesUndone removes the string-value
 * escapes, and splitWords breaks the result at unquoted blanks. argumentsFor substitutes the field
 * codes when a file is launched. The first word is the program, and construction fails when there
 * is no word or the first word is empty.
 */
#include "DesktopEntryCommand.h"

#include <QFile>

namespace cinebrook {

namespace {

// The escapes every string value of a desktop entry may carry.
QString withValueEscapesUndone(const QString& value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end is kept as it is. Example: "a\sb" becomes "a b", while
        // an unknown escape such as "\x" keeps both characters.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar escaped = value[++i];
        if (escaped == u's') text += QLatin1Char(' ');
        else if (escaped == u'n') text += QLatin1Char('\n');
        else if (escaped == u't') text += QLatin1Char('\t');
        else if (escaped == u'r') text += QLatin1Char('\r');
        else if (escaped == u'\\') text += QLatin1Char('\\');
        else text += QLatin1Char('\\') + escaped;
    }
    return text;
}

// Words split at blanks outside double quotes; inside quotes a backslash keeps the next
// character. Nothing for an unclosed quote.
std::optional<QStringList> splitWords(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar character = line[i];
        if (quoted) {
            if (character == u'"') quoted = false;
            else if (character == u'\\' && i + 1 < line.size()) word += line[++i];
            else word += character;
        } else if (character == u'"') {
            quoted = true;
            inWord = true;
        } else if (character == u' ' || character == u'\t') {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += character;
            inWord = true;
        }
    }
    // An unclosed quote makes the whole line unusable instead of guessing where the word ends.
    if (quoted) return std::nullopt;
    if (inWord) words.append(word);
    return words;
}

bool isFileCode(const QString& word) {
    return word == u"%f" || word == u"%F" || word == u"%u" || word == u"%U";
}

bool isDroppedCode(const QString& word) { return word == u"%i" || word == u"%c" || word == u"%k"; }

std::optional<QString> execLineOf(QFile& file) {
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header resets the state, so an Exec key in a later group is ignored, and the
        // first match in the main group wins.
        if (line.startsWith(QLatin1Char('['))) inMainGroup = line == u"[Desktop Entry]";
        else if (inMainGroup && line.startsWith(QLatin1String("Exec="))) return line.mid(5);
    }
    return std::nullopt;
}

}  // namespace

std::optional<DesktopEntryCommand> DesktopEntryCommand::fromFile(const QString& desktopFilePath) {
    QFile file(desktopFilePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QString> execLine = execLineOf(file);
    if (!execLine) return std::nullopt;
    return fromExecLine(*execLine);
}

std::optional<DesktopEntryCommand> DesktopEntryCommand::fromExecLine(const QString& execLine) {
    std::optional<QStringList> words = splitWords(withValueEscapesUndone(execLine));
    // An empty first word, as from a line starting with "", would leave no program.
    if (!words || words->isEmpty() || words->first().isEmpty()) return std::nullopt;
    return DesktopEntryCommand(*words);
}

QStringList DesktopEntryCommand::argumentsFor(const QString& filePath) const {
    QStringList arguments;
    bool fileGiven = false;
    // Index 0 is the program, so only later words become arguments. Example: the words "vlc",
    // "--fullscreen", "%U" give "--fullscreen" and the path; without a file code, the path is
    // appended at the end.
    for (qsizetype i = 1; i < words_.size(); ++i) {
        const QString& word = words_[i];
        if (isFileCode(word)) {
            arguments.append(filePath);
            fileGiven = true;
        } else if (!isDroppedCode(word)) {
            // Field codes are matched only as whole words; inside a longer word a code stays as
            // written, except that %% becomes %.
            arguments.append(QString(word).replace(QLatin1String("%%"), QLatin1String("%")));
        }
    }
    if (!fileGiven) arguments.append(filePath);
    return arguments;
}

}  // namespace cinebrook
