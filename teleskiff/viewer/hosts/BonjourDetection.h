#pragma once

#include "HostEntry.h"
#include "ServiceBrowser.h"

#include <QObject>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::bonjour {
class DiscoveryBackend;
}  // namespace platform::bonjour

namespace teleskiff {

class QBXDragArrayController;

// Finds RFB servers on the local network ("_rfb._tcp" and "_vnc._tcp"), resolves them and
// writes each into the host list: a new entry the first time a server is seen, the same entry
// later (in this run or a later one, found by its "bonjourname"). Panelcast servers are marked
// by their TXT record; entries of servers seen now carry a status image; every server shown is
// announced with QBXBonjourDetectedAvailableServerNotification once its entry is in the list.
// Main thread only.
class BonjourDetection : public QObject, private platform::bonjour::ServiceBrowser::Delegate {
    Q_OBJECT

public:
    // Posted with the server's HostEntry as sender, once the entry is in the host list.
    static constexpr const char* QBXBonjourDetectedAvailableServerNotification =
        "QBXBonjourDetectedAvailableServerNotification";
    static constexpr const char* rfbServiceType = "_rfb._tcp.";
    static constexpr const char* vncServiceType = "_vnc._tcp.";
    static constexpr std::chrono::seconds resolveTimeout{100};
    static constexpr const char* statusBonjourImage = "StatusBonjour";
    static constexpr const char* statusPanelcastImage = "StatusPanelcast";

    // One resolved socket address as the host list writes it.
    struct AddressRecord {
        std::string ipAddress;   // numeric; a link-local IPv6 address with "%" and its interface
        std::string portNumber;  // decimal

        friend bool operator==(const AddressRecord&, const AddressRecord&) = default;
    };

    // Does not browse yet.
    BonjourDetection(QBXDragArrayController& hostArrayController, platform::bonjour::DiscoveryBackend& backend);
    ~BonjourDetection() override;

    void start();
    // Stops browsing and clears the status image of every entry shown.
    void stop();

    // IPv4 records first, then IPv6, each in the given order. An address that cannot be
    // written, or of another family, is left out with a log line.
    static std::vector<AddressRecord> convertAddressesToDictionaryArray(
        const std::vector<platform::bonjour::ResolvedAddress>& addresses);
    // The entry name of a server: the host name without one trailing ".local" or ".local.",
    // and ":port" unless the port is 5900.
    static std::string entryName(const std::string& hostName, const std::string& portNumber);

private:
    void serviceFound(platform::bonjour::ServiceBrowser& browser, const platform::bonjour::ServiceName& service) override;
    void serviceRemoved(platform::bonjour::ServiceBrowser& browser, const platform::bonjour::ServiceName& service) override;
    void serviceResolved(platform::bonjour::ServiceBrowser& browser, const platform::bonjour::ServiceName& service,
                         const platform::bonjour::ResolvedService& resolved) override;

    void addNetServiceToArrayController(const platform::bonjour::ServiceName& service,
                                        const platform::bonjour::ResolvedService& resolved);
    void removeNetServiceFromArrayController(const platform::bonjour::ServiceName& service);
    HostEntryHandle entryNamed(const std::string& name) const;
    bool isPending(const platform::bonjour::ServiceName& service) const;
    bool isShown(const HostEntry* entry) const;
    void heldEntriesAdded(const std::vector<HostEntryHandle>& entries);
    static void announce(const HostEntryHandle& entry);

    QBXDragArrayController& hostArrayController_;
    std::vector<platform::bonjour::ServiceName> netServiceToAddArray_;
    std::map<platform::bonjour::ServiceName, HostEntryHandle> netServiceShownDictionary_;
    std::unique_ptr<platform::bonjour::ServiceBrowser> rfbNetServiceBrowser_;
    std::unique_ptr<platform::bonjour::ServiceBrowser> vncNetServiceBrowser_;
    // New entries the controller holds back while an entry is being edited: found by name
    // until they land, and announced then if their server is still shown.
    std::vector<HostEntryHandle> heldEntries_;
};

}  // namespace teleskiff
