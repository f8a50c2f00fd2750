/*
 * Collects, as compile-time string constants in one struct, the names under which the viewer's
 * global preferences, per-host choices and stored host-entry fields are read and written. Every
 * member is a pointer to a string literal, so they can be compared and passed around without
 * allocation. Some members take their value from HostSettingsKeys, so both structs name the same
 * stored key.
 */
#pragma once

#include "HostSettingsKeys.h"

namespace teleskiff {

// The viewer's preference keys and the keys of a stored host entry (which are preference
// names too), in one place.
struct PreferenceKeys {
    // Global preferences.
    static constexpr const char* hostList = "skiffhosts";
    // Shares HostSettingsKeys' string, so preferences and host settings use one name; a change
    // there moves this key too.
    static constexpr const char* encodingTypes = HostSettingsKeys::encodingTypes;
    static constexpr const char* allowReverseConnection = "allowreverseconnection";
    static constexpr const char* allowReversePortMapping = "allowreverseportmapping";
    static constexpr const char* reversePortNumber = "reverseportnumber";
    static constexpr const char* bonjourDisabled = "bonjourdisabled";
    static constexpr const char* bonjourWakeOnLanEnabled = "bonjourwolenabled";
    static constexpr const char* smartZoomEnabled = "smartzoomenabled";
    static constexpr const char* smartZoomMousePanning = "smartzoommousepanning";
    static constexpr const char* smartZoomPerspective = "smartzoomperspective";
    static constexpr const char* smartZoomPassepartout = "smartzoompassepartout";

    // The choice lists and the index keys that choose from them, globally and per host.
    static constexpr const char* keyboardInput = "keyboardinput";
    // The stored name ends in "2" though the member does not; saved keyboard choices are found
    // only under this exact string, so changing it leaves earlier values unread.
    static constexpr const char* keyboardIndex = "keyboardindex2";
    static constexpr const char* securityTypes = "securitytypes";
    static constexpr const char* securityIndex = "securityindex";
    static constexpr const char* hostTypes = "hosttypes";
    static constexpr const char* hostTypeIndex = "hosttypeindex";
    static constexpr const char* cursorTypes = "cursortypes";
    static constexpr const char* cursorIndex = "cursorindex";
    // Like encodingTypes, this comes from HostSettingsKeys, so the list is stored under the same
    // name in both places.
    static constexpr const char* colorDepthTypes = HostSettingsKeys::colorDepthTypes;
    static constexpr const char* colorDepthIndex = "colordepthindex";
    static constexpr const char* failureTypes = "failuretypes";
    static constexpr const char* failureTypeIndex = "failuretypeindex";
    static constexpr const char* windowSizeTypes = "windowsizetypes";
    static constexpr const char* windowSizeIndex = "windowsizeindex";
    static constexpr const char* bonjourConnectionActions = "bonjourconnectionactions";
    static constexpr const char* bonjourConnectionActionIndex = "bonjourconnectionactionindex";
    // This pairs with panelcastConnectionActionIndex as a list key and its index key, just as the
    // bonjour pair above.
    static constexpr const char* panelcastConnectionActions = "panelcastconnectionactions";
    static constexpr const char* panelcastConnectionActionIndex = "panelcastconnectionactionindex";
    // A list key's list without its elements "default": "global.<list key>".
    static constexpr const char* globalListPrefix = "global.";

    // Host entries.
    static constexpr const char* hostName = HostSettingsKeys::hostName;
    // These three host-entry keys come from HostSettingsKeys, so a host entry stored here is read
    // with the same names there.
    static constexpr const char* networkAddresses = HostSettingsKeys::networkAddresses;
    static constexpr const char* portNumber = HostSettingsKeys::portNumber;
    static constexpr const char* sshOptions = "sshoptions";
    static constexpr const char* defaultReverseHost = "QBXDefaultReverseHost";
    static constexpr const char* bonjourName = "bonjourname";
    static constexpr const char* bonjourEditable = "bonjoureditable";
    // Set while the program runs, dropped by the start-up clean-up.
    static constexpr const char* connectionType = "connectiontype";
    static constexpr const char* connectionImage = "connectionimage";
    static constexpr const char* connectionStatus = "connectionstatus";
    static constexpr const char* connectionStatusText = "connectionstatustext";

    // Encoding entries.
    static constexpr const char* encodingName = "name";
    static constexpr const char* encodingUse = "use";
};

}  // namespace teleskiff
