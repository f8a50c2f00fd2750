/*
 * Builds the crash mail: body() joins greeting and log as UTF-8 and cuts them to fit, and url()
 * percent-encodes each part separately into one mailto URL.
 */
#include "QBXCrashMail.h"

#include <cstring>

namespace teleskiff {

namespace {

bool isUtf8ContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

QByteArray QBXCrashMail::body(const QString& greeting, const QString& crashLog) {
    QByteArray text = (greeting + u'\n' + crashLog).toUtf8();
    if (text.size() <= maximumBodyBytes) return text;
    // Room is left for the notice, then kept steps back while text[kept] continues a multi-byte
    // character, so truncate(kept) never splits one and the result, notice included, stays within
    // maximumBodyBytes.
    qsizetype kept = maximumBodyBytes - static_cast<qsizetype>(std::strlen(cutNotice));
    while (kept > 0 && isUtf8ContinuationByte(text[kept])) --kept;
    text.truncate(kept);
    return text + cutNotice;
}

QUrl QBXCrashMail::url(const QString& recipient, const QString& subject, const QByteArray& body) {
    // The recipient also keeps "@" unescaped.
    const QByteArray encoded = "mailto:" + recipient.toUtf8().toPercentEncoding("@") +
                               "?subject=" + subject.toUtf8().toPercentEncoding() +
                               "&body=" + body.toPercentEncoding();
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

}  // namespace teleskiff
