/*
 * Gives each test binary private HOME, XDG config and XDG data folders inside a scratch folder,
 * through a gtest global environment set up before the first test. FreshUserTest then resets each
 * test to a fresh user. It registers defaults, removes every stored preference and the preferences
 * file, and deletes the store folder. storeFolder and storePath are derived from XDG_DATA_HOME, so
 * they are only valid once the environment is set.
 */
#include "CatalogueTestSupport.h"

#include "Cinebrook_AppDelegate.h"
#include "Defaults.h"
#include "ScratchFolder.h"
#include "UserDefaultsExtension.h"

#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace cinebrook::testing {

namespace {

class PrivateFoldersEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The scratch folder stays alive until TearDown, so the paths set below stay valid for
        // every test.
        folder_ = std::make_unique<platform::testpeers::ScratchFolder>();
        const std::string base = folder_->path().string();
        ::setenv("HOME", (base + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        // Only home is made here, and the config and data folders are left for the code under test
        // to create.
        QDir().mkpath(QString::fromStdString(base + "/home"));
    }
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<platform::testpeers::ScratchFolder> folder_;
};

// Registered during static initialization; gtest takes ownership of the environment and runs SetUp
// before any test.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PrivateFoldersEnvironment);

}  // namespace

QString privateDataFolder() { return QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")); }

QString privateConfigFolder() { return QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")); }

void FreshUserTest::SetUp() {
    // Defaults are registered first, so after the user values are removed the registered defaults
    // are still in place.
    Cinebrook_AppDelegate::setupDefaults();
    platform::Defaults& preferences = userDefaultsExtension_::preferences();
    for (const auto& [key, value] : preferences.userValues()) preferences.removeValue(key);
    std::error_code ignored;
    // The error_code overload makes a missing preferences file a silent no-op instead of an
    // exception.
    std::filesystem::remove(preferences.path(), ignored);
    QDir(storeFolder()).removeRecursively();
}

QString FreshUserTest::storeFolder() { return privateDataFolder() + QStringLiteral("/Cinebrook"); }

QString FreshUserTest::storePath() { return storeFolder() + QStringLiteral("/Cinebrook.xml"); }

}  // namespace cinebrook::testing
