/*
 * Tests Application: reading its version parts, being the current application while it lives,
 * placing its resources relative to the executable, turning a handler's exception into quit status
 * 1, loading localized strings from its resources, and opening pictures through FolderItem.
 */
#include "Application.h"
#include "FolderItem.h"
#include "System.h"

#include "ScratchFolder.h"

#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace forgekit {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationTest, ReadsTheThreeVersionNumbers) {
    struct Case {
        const char* version;
        int major, minor, bug;
    };
    // A two-part version such as "2.1" leaves the bug number at 0.
    const Case cases[] = {{"1.0.3", 1, 0, 3}, {"12.34.56", 12, 34, 56}, {"2.1", 2, 1, 0}, {"", 0, 0, 0}};
    for (const Case& c : cases) {
        Application application("Versions", c.version);
        EXPECT_EQ(application.majorVersion(), c.major) << c.version;
        EXPECT_EQ(application.minorVersion(), c.minor) << c.version;
        EXPECT_EQ(application.bugVersion(), c.bug) << c.version;
    }
}

TEST(ApplicationTest, IsTheCurrentApplicationForItsLife) {
    {
        Application application("Current", "1.0.0");
        EXPECT_EQ(Application::current(), &application);
    }
    EXPECT_EQ(Application::current(), nullptr);
}

TEST(ApplicationTest, FindsItsResourcesInTheShareFolderBesideTheExecutablesFolder) {
    Application application("Paths", "1.0.0");
    application.setExecutableFile(FolderItem("/opt/tool/bin/tool"));
    // The executable's folder "/opt/tool/bin" has the parent "/opt/tool", so resources sit in its
    // "share" folder under the lowercased application name "paths".
    EXPECT_EQ(application.resourcesFolder().path(), fs::path("/opt/tool/share/paths"));
}

TEST(ApplicationTest, AnExceptionFromAHandlerQuitsWithStatusOne) {
    Application application("Failing", "1.0.0");
    bool after = false;
    Application::runHandler([] { throw std::runtime_error("the handler failed"); });
    // The first handler's exception does not stop this handler from running.
    Application::runHandler([&] { after = true; });
    EXPECT_EQ(application.quitStatus(), 1);
    EXPECT_TRUE(after);
}

TEST(ApplicationTest, LocalizedStringsComeFromTheProgramsResources) {
    platform::testpeers::ScratchFolder scratch;
    fs::create_directories(scratch.path() / "share" / "localized" / "translations");
    // The table lies where an executable at scratch/bin/program expects its resources: share, then
    // the lowercased name "localized", then translations.
    std::ofstream(scratch.path() / "share" / "localized" / "translations" / "fr.json") << R"({"Module.kGreeting": "Salut"})";
    // With no Application alive, the built-in text comes back even though a French table exists.
    EXPECT_EQ(System::localizedString("Module.kGreeting", "Hello"), "Hello");

    // The default locale is saved and restored so the French setting does not leak into later
    // tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    {
        Application application("Localized", "1.0.0");
        application.setExecutableFile(FolderItem(scratch.path() / "bin" / "program"));
        EXPECT_EQ(System::localizedString("Module.kGreeting", "Hello"), "Salut");
        EXPECT_EQ(System::localizedString("Module.kOther", "Other"), "Other");
    }
    QLocale::setDefault(previous);
}

TEST(FolderItemTest, OpensOnlyReadablePictures) {
    platform::testpeers::ScratchFolder scratch;
    const FolderItem folder(scratch.path());
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((scratch.path() / "red.png").string())));
    std::ofstream(scratch.path() / "text.jpeg") << "not a picture";

    const auto picture = folder.child("red.png").openAsPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 6);
    EXPECT_EQ(picture->height(), 4);
    EXPECT_FALSE(folder.child("text.jpeg").openAsPicture());
    EXPECT_FALSE(folder.child("missing.jpeg").openAsPicture());
    // A folder, a missing file and a file that holds no image all give an empty result.
    EXPECT_FALSE(folder.openAsPicture());
    EXPECT_TRUE(folder.child("red.png").exists());
    EXPECT_FALSE(folder.child("missing.jpeg").exists());
    EXPECT_EQ(folder.child("red.png").parent().path(), scratch.path());
}

}  // namespace
}  // namespace forgekit
