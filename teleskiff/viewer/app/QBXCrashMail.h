#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace teleskiff {

// The crash mail as a mailto URL for the user's mail program. The recipient, the subject and
// the body are each percent-encoded on their own, as UTF-8, keeping only letters, digits and
// "-._~": an "&", "=", "?", "#" or "%" in a crash log stays inside the body and cannot end it
// or add fields.
class QBXCrashMail {
public:
    // The URL goes to the mail program as one command-line argument, which the system limits
    // (128 KiB on Linux); escaped, 32 KiB of text take at most 96 KiB.
    static constexpr qsizetype maximumBodyBytes = 32 * 1024;
    // Ends a body that had to be cut.
    static constexpr const char* cutNotice = "\n\n[Crash log cut here: the mail carries only its first 32 KiB.]\n";

    // The greeting, a line break and the crash log as UTF-8, cut at a character boundary (with
    // the notice after it) so that the whole body, notice included, is at most maximumBodyBytes.
    static QByteArray body(const QString& greeting, const QString& crashLog);

    static QUrl url(const QString& recipient, const QString& subject, const QByteArray& body);
};

}  // namespace teleskiff
