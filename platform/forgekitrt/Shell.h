#pragma once

#include <QString>

namespace forgekit {

// Runs one command line through /bin/sh and keeps what it printed and its exit status.
//
// The command reads nothing (its input is empty) and finds programs on the caller's PATH and,
// after every folder there, in the program's own folder, so the programs that ship beside it
// are found without shadowing any of the system's.
class Shell {
public:
    // 0: execute() returns once the command has ended, however long that takes. No other mode
    // is offered.
    static constexpr int synchronousMode = 0;

    int mode() const;
    // Throws std::invalid_argument for a mode other than synchronousMode.
    void setMode(int mode);

    void execute(const QString& commandLine);

    // Everything the command wrote, its output and error streams together, all lines kept.
    const QString& result() const;
    // The command's exit status, 0 meaning success; 128 + the signal's number when a signal
    // ended it; 127 when no shell could be started.
    int errorCode() const;

private:
    int mode_ = synchronousMode;
    QString result_;
    int errorCode_ = 0;
};

}  // namespace forgekit
