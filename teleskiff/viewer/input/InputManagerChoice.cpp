#include "InputManagerChoice.h"

namespace teleskiff {

namespace {

bool isMacServer(std::string_view serverType) {
    return serverType == InputManagerChoice::leopardServer || serverType == InputManagerChoice::tigerServer;
}

}  // namespace

InputManagerChoice InputManagerChoice::forHost(std::string_view keyboardInput, std::string_view hostType,
                                               std::string_view serverType) {
    if (keyboardInput == viewOnlyKeyboard) return {Kind::viewOnly, {}};
    // A Mac server's own type picks its button masks; any other server is taken for a Leopard.
    const std::string mouseType(isMacServer(serverType) ? serverType : leopardServer);
    if (hostType == macHostType) return {Kind::mac, mouseType};
    if (hostType == genericHostType) return {Kind::pc, leopardServer};
    if (isMacServer(serverType)) return {Kind::mac, mouseType};
    return {Kind::pc, leopardServer};
}

}  // namespace teleskiff
