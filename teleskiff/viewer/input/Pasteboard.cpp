/*
 * Pasteboard::general hands out one function-local DesktopClipboard, made on first use, which
 * reads the text in Qt's CLIPBOARD selection and converts it to UTF-16.
 */
#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace teleskiff {

namespace {

class DesktopClipboard : public Pasteboard {
public:
    std::optional<std::u16string> plainText() override {
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (offered == nullptr || !offered->hasText()) return std::nullopt;
        return offered->text().toStdU16String();
    }
};

}  // namespace

Pasteboard& Pasteboard::general() {
    static DesktopClipboard clipboard;
    return clipboard;
}

}  // namespace teleskiff
