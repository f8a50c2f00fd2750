#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace cinebrook::testing {

// Every test binary of the catalogue runs with HOME and the XDG config and data folders in
// a scratch folder of its own (set before the first test), so no user file is touched.
QString privateDataFolder();
QString privateConfigFolder();

// Each test starts as a fresh user: defaults registered, no stored preference, no store.
class FreshUserTest : public ::testing::Test {
protected:
    void SetUp() override;

    static QString storeFolder();
    static QString storePath();
};

}  // namespace cinebrook::testing
