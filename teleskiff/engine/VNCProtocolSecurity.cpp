// The exchanges of the security types that need one. Until they are written, choosing one of
// these types ends the handshake as a connection failure.

#include "VNCProtocol.h"

#include "FormattedText.h"
#include "QBXConnectionException.h"

namespace teleskiff {

namespace {

[[noreturn]] void refuseSecurityType(std::int32_t type) {
    throw QBXConnectionException(formattedText("VNCClient start: no exchange for security type %d", type));
}

}  // namespace

void VNCProtocol::authenticateWithVNCPassword(const platform::plist::Dictionary&) {
    refuseSecurityType(securityTypeVNCAuthentication);
}

void VNCProtocol::authenticateWithAppleDiffieHellman(std::int32_t type, const platform::plist::Dictionary&) {
    refuseSecurityType(type);
}

void VNCProtocol::authenticateWithMSLogon(const platform::plist::Dictionary&) {
    refuseSecurityType(securityTypeMSLogon);
}

}  // namespace teleskiff
