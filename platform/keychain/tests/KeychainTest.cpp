/*
 * Runs Keychain against the private gnome-keyring of the shared SecretServiceSession and checks
 * each result both through Keychain and through secret-tool, the way another program sees the
 * keyring. Items written by either side are read back by the other. Tests skip where the daemon is
 * not installed, and each test names its own service, so items left in the shared keyring never
 * meet.
 */
#include "Keychain.h"

#include "LogCapture.h"
#include "SecretServiceSession.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The session is started by the first SetUp that gets here; shared() throws when the
        // daemons cannot start, which fails the test instead of skipping it.
        if (!SecretServiceSession::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        session = &SecretServiceSession::shared();
    }

    // Each test keeps to its own items, so the tests may share one keyring.
    static std::string serviceForThisTest() {
        // For a parameterised test the suite name carries the instantiation prefix and the test
        // name carries the parameter, as in "KeychainTest: Bytes/KeychainSecrets.<test>/Escapes",
        // so each parameter gets its own service too.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("KeychainTest: ") + test->test_suite_name() + "." + test->name();
    }

    static std::size_t itemCount(const std::string& listing) {
        std::size_t count = 0;
        // Counts items in a secret-tool listing by their "label = " lines; searching again from at
        // + 1 moves past the match just found, so a listing of two items gives 2.
        for (auto at = listing.find("label = "); at != std::string::npos; at = listing.find("label = ", at + 1)) {
            ++count;
        }
        return count;
    }

    SecretServiceSession* session = nullptr;
};

struct StoredSecret {
    const char* description;
    std::string bytes;
};

// gtest prints a parameter through PrintTo, so test names and failure messages show only the
// description, never the secret bytes.
void PrintTo(const StoredSecret& input, std::ostream* out) {
    *out << input.description;
}

class KeychainSecrets : public KeychainTest, public ::testing::WithParamInterface<StoredSecret> {};

TEST_P(KeychainSecrets, AnAddedItemIsFoundWithItsBytesAndAttributesHereAndFromOutside) {
    const std::string service = serviceForThisTest();
    const KeychainAttributes extra{{"addresses", "192.0.2.7,198.51.100.1"}, {"port", "5901"}};

    ASSERT_EQ(Keychain::addGenericPassword(service, "bob", extra, GetParam().bytes), KeychainStatus::Success);

    const KeychainItem found = Keychain::findGenericPassword(service, "bob");
    ASSERT_EQ(found.status, KeychainStatus::Success);
    EXPECT_EQ(found.secret.view(), GetParam().bytes);
    // The found item's attributes hold service and account as well as the extras, each returned as
    // stored, commas in a value included.
    EXPECT_EQ(found.attributes.at("service"), service);
    EXPECT_EQ(found.attributes.at("account"), "bob");
    EXPECT_EQ(found.attributes.at("addresses"), "192.0.2.7,198.51.100.1");
    EXPECT_EQ(found.attributes.at("port"), "5901");
    EXPECT_EQ(session->lookupFromOutside(service, "bob"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, KeychainSecrets,
    ::testing::Values(StoredSecret{"Escapes", "Password=a%26b%3Dc&Username=bob"},
                      StoredSecret{"NonAscii", "Password=p\xC3\xA4sswort \xE2\x9C\x93"},
                      StoredSecret{"EmbeddedZero", std::string("before\0after", 12)},
                      StoredSecret{"NotUtf8", "\xFF\xFE\x80"}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(KeychainTest, ItemsStoredByOtherProgramsAreFoundByServiceAndAccountAlone) {
    const std::string service = serviceForThisTest();
    // An extra attribute the lookup never names, such as origin here, must not stop the item from
    // being found, and it still comes back in attributes.
    session->storeFromOutside({{"service", service}, {"account", "alice"}, {"origin", "elsewhere"}}, "alice-pw");
    session->storeFromOutside({{"service", service}, {"account", "carol"}}, "carol-pw");

    const KeychainItem alice = Keychain::findGenericPassword(service, "alice");
    ASSERT_EQ(alice.status, KeychainStatus::Success);
    EXPECT_EQ(alice.secret.view(), "alice-pw");
    EXPECT_EQ(alice.attributes.at("origin"), "elsewhere");
    EXPECT_EQ(Keychain::findGenericPassword(service, "carol").secret.view(), "carol-pw");
}

TEST_F(KeychainTest, AMissingItemIsNotFoundAndNothingIsLogged) {
    LogCapture log;
    const KeychainItem found = Keychain::findGenericPassword(serviceForThisTest(), "nobody");
    EXPECT_EQ(found.status, KeychainStatus::ItemNotFound);
    EXPECT_TRUE(found.secret.empty());
    // A missing item is an ordinary answer: ItemNotFound with an empty secret and no log line.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KeychainTest, ChangeReplacesTheSecretAndTheExtraAttributesOfTheOneItem) {
    const std::string service = serviceForThisTest();
    session->storeFromOutside({{"service", service}, {"account", "bob"}, {"port", "5900"}, {"marker", "old"}},
                              "Password=old");

    ASSERT_EQ(Keychain::changeGenericPassword(service, "bob", {{"port", "5902"}}, "Password=new"),
              KeychainStatus::Success);

    EXPECT_EQ(session->lookupFromOutside(service, "bob"), "Password=new");
    const std::string listing = session->searchFromOutside(service);
    // One item afterwards shows the existing item was replaced rather than joined by a second; the
    // absent marker shows the extras are replaced as a whole, not merged.
    EXPECT_EQ(itemCount(listing), 1U) << listing;
    EXPECT_NE(listing.find("attribute.port = 5902"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("marker"), std::string::npos) << listing;
}

TEST_F(KeychainTest, ChangeWithoutAnItemReportsNotFoundAndStoresNothing) {
    const std::string service = serviceForThisTest();
    EXPECT_EQ(Keychain::changeGenericPassword(service, "bob", {}, "Password=x"), KeychainStatus::ItemNotFound);
    EXPECT_EQ(session->lookupFromOutside(service, "bob"), std::nullopt);
}

}  // namespace
}  // namespace platform
