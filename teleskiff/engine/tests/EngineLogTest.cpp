/*
 * Checks the prefix ENGINE_LOG puts before each message: the logging object's address, the source
 * line and a shortened method name. engineLogMethod's shortening of full function signatures is
 * also checked on its own.
 */
#include "EngineLog.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace teleskiff {
namespace {

class LoggingObject {
public:
    int logGreeting(const char* name) {
        // One more than this line is the ENGINE_LOG line, which the prefix must carry.
        const int line = __LINE__ + 1;
        ENGINE_LOG("hello %s, %d", name, 7);
        return line;
    }
    int logPlain() {
        const int line = __LINE__ + 1;
        ENGINE_LOG("no arguments");
        return line;
    }
};

// The object's address shows as its low 32 bits in eight hexadecimal digits.
std::string expectedLine(const void* object, int line, const char* method, const char* message) {
    // An address such as 0x7ffd12345678 shows as 12345678.
    const auto lowBits = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(object) & 0xFFFFFFFFu);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\t(%08lx.%04d)", lowBits, line);
    return std::string(prefix) + method + " " + message;
}

TEST(EngineLogTest, LineCarriesAddressSourceLineAndMethod) {
    platform::LogCapture capture;
    LoggingObject object;

    // The argument holds "%s" to show it is printed as text and not read as a format: the line
    // must read "hello %s world, 7".
    const int greetingLine = object.logGreeting("%s world");
    const int plainLine = object.logPlain();

    EXPECT_TRUE(capture.contains(
        expectedLine(&object, greetingLine, "{anonymous}::LoggingObject::logGreeting", "hello %s world, 7")))
        << testing::PrintToString(capture.lines());
    EXPECT_TRUE(capture.contains(expectedLine(&object, plainLine, "{anonymous}::LoggingObject::logPlain", "no arguments")))
        << testing::PrintToString(capture.lines());
}

TEST(EngineLogTest, MethodNameLosesReturnTypeNamespaceAndParameters) {
    // The return type, the teleskiff namespace and the parameter list go; class and method stay,
    // destructors included.
    EXPECT_EQ(engineLogMethod("bool teleskiff::NetworkConnection::connectWithSettings(const Dictionary&)"),
              "NetworkConnection::connectWithSettings");
    EXPECT_EQ(engineLogMethod("teleskiff::NetworkConnection::~NetworkConnection()"),
              "NetworkConnection::~NetworkConnection");
    EXPECT_EQ(engineLogMethod("void free()"), "free");
}

}  // namespace
}  // namespace teleskiff
