#include "SessionBusLink.h"

#include <QByteArray>
#include <QString>

namespace cinebrook {

namespace {

const QString linkName = QStringLiteral("cinebrook session bus");

// The address the kept connection was made to.
QString& joinedAddress() {
    static QString address;
    return address;
}

}  // namespace

QDBusConnection SessionBusLink::current() {
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    // Without an address the bus library finds the session's bus its own way.
    if (address.isEmpty()) return QDBusConnection::sessionBus();
    const QDBusConnection kept(linkName);
    if (kept.isConnected() && joinedAddress() == address) return kept;
    QDBusConnection::disconnectFromBus(linkName);
    joinedAddress() = address;
    return QDBusConnection::connectToBus(address, linkName);
}

}  // namespace cinebrook
