/*
 * Builds the members in declaration order, so the preferences exist before the interface and every
 * collaborator exists before the controller that is given them.
 */
#include "ConnectionsControllerRig.h"

namespace teleskiff {

ConnectionsControllerRig::ConnectionsControllerRig()
    : preferences(connectionTestPreferences()),
      interface(preferences),
      portMapper(loopbackPortMapping()),
      controller(interface, preferences, application, beeper, alerts, discovery, portMapper, &listenOnLoopbackPort) {}

ConnectionsControllerRig::~ConnectionsControllerRig() = default;

}  // namespace teleskiff
