#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cinebrook {

// The command of an application's desktop entry (its "Exec" line in [Desktop Entry]) made
// into a program and its arguments for one file, without a shell: quoting and escapes are
// undone by the entry's own rules, %f %F %u %U become the file's path (appended when the
// line has none of them), %i %c %k are dropped and %% is a "%".
class DesktopEntryCommand {
public:
    // Nothing when the file cannot be read or has no usable Exec line.
    static std::optional<DesktopEntryCommand> fromFile(const QString& desktopFilePath);
    static std::optional<DesktopEntryCommand> fromExecLine(const QString& execLine);

    QString program() const { return words_.value(0); }
    QStringList argumentsFor(const QString& filePath) const;

private:
    explicit DesktopEntryCommand(QStringList words) : words_(std::move(words)) {}

    QStringList words_;
};

}  // namespace cinebrook
