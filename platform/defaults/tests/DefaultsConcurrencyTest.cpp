#include "Defaults.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

using plist::Array;
using plist::Value;

// Meant for the ThreadSanitizer build as much as for the assertions.
TEST(DefaultsConcurrencyTest, ReadersOnSeveralThreadsWhileOneThreadWrites) {
    TemporaryFolder folder;
    Defaults defaults("Test", folder.path());
    defaults.registerDefaults({{"list", Array{}}});
    // Every write goes to disk (fsync, rename), so a few dozen keep this quick under the sanitizers.
    constexpr int kWrites = 30;
    std::atomic<int> heard{0};
    defaults.addObserver("list", [&](const std::string& key, const Value&) {
        defaults.value(key);
        ++heard;
    });

    std::atomic<bool> writing{true};
    std::atomic<int> inconsistentReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (writing) {
                // Each list written holds its own length in every element.
                Array list = defaults.arrayForKey("list");
                for (const Value& element : list)
                    if (element.toInteger() != static_cast<std::int64_t>(list.size()))
                        ++inconsistentReads;
                defaults.userValues();
                defaults.stringForKey("name");
                defaults.path();
                // Readers in the program look now and then; back-to-back shared locks could
                // starve the writer on a loaded machine.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i) {
            defaults.setValue("list", Array(static_cast<std::size_t>(i), Value(i)));
            defaults.setValue("name", "writer");
        }
        writing = false;
    });
    writer.join();
    for (std::thread& reader : readers) reader.join();

    EXPECT_EQ(inconsistentReads, 0);
    EXPECT_EQ(heard, kWrites);
    EXPECT_EQ(Defaults("Test", folder.path()).arrayForKey("list").size(),
              static_cast<std::size_t>(kWrites));
}

}  // namespace
}  // namespace platform
