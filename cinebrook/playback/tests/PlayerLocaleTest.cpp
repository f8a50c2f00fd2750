#include "ConvertExtension.h"
#include "MoviePlayback.h"
#include "TestMovies.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace cinebrook::testing {
namespace {

// Run with LANG=de_DE.UTF-8: the movie layer sets the C library's numeric locale to "C" for
// mpv, and the texts the user reads must not change with it.
TEST(PlayerLocale, textsKeepTheUsersLocaleAfterTheFirstMovie)
{
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("de_DE"));
    const QDateTime december(QDate(2024, 12, 3), QTime(14, 5));
    const QString dateBefore = convertExtension_::convertDateToString(december, QStringLiteral("%A %d %B %Y"));
    const QString numberBefore = QLocale::system().toString(1234.5, 'f', 1);

    std::string reason;
    const auto movie = platform::movie::MoviePlayback::open(testMovie("clip.mp4"), {false, "null", ""}, reason);
    ASSERT_NE(movie, nullptr) << reason;
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

    EXPECT_EQ(convertExtension_::convertDateToString(december, QStringLiteral("%A %d %B %Y")), dateBefore);
    EXPECT_EQ(dateBefore, QStringLiteral("Dienstag 03 Dezember 2024"));
    EXPECT_EQ(QLocale::system().toString(1234.5, 'f', 1), numberBefore);
    EXPECT_EQ(numberBefore, QStringLiteral("1.234,5"));
}

}  // namespace
}  // namespace cinebrook::testing
