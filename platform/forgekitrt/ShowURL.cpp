/*
 * Opens the address with the desktop's handler; openUrl's success result is discarded.
 */
#include "ShowURL.h"

#include <QDesktopServices>
#include <QUrl>

namespace forgekit {

void showURL(const QString& url) { QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode)); }

}  // namespace forgekit
