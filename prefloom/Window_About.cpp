/*
 * Builds the About box from five controls, made in tab order 0 to 4: four static texts that share
 * the look createText gives them, and a canvas that shows the framework picture. Layout sets up
 * the fixed white 190 by 255 window first. CreateControls then adds the controls and attaches each
 * handler after the control's pointer has been stored. The two badge pictures are read from the
 * resources folder on first use and kept in file-level optionals, so every About box shares them.
 * Pressing either link changes its look; releasing it restores the look and then opens the web
 * site or contacts the author.
 */
#include "Window_About.h"

#include "App.h"
#include "GlobalProperties.h"
#include "PrefloomSettings.h"
#include "ShowURL.h"

#include <memory>

namespace prefloom {

namespace {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t pressedLinkColor = 0x004080;
constexpr int smallTextSize = 10;
constexpr int systemTextSize = 0;

// These stay empty until a load succeeds, then hold the picture for the rest of the program's
// life.
std::optional<forgekit::Picture> madeWithForgekit;
std::optional<forgekit::Picture> madeWithForgekitDepressed;

// The program's resource folder, beside the executable's folder (bin/prefloom -> share/prefloom).
std::optional<forgekit::Picture> resourcePicture(std::optional<forgekit::Picture>& kept, const QString& fileName) {
    // A kept picture is returned at once. Only an empty slot tries the disk again, for example
    // when the resources folder was missing at the first call.
    if (kept) return kept;
    const forgekit::FolderItem resources = App::Instance().resourcesFolder();
    // With no resources folder, `kept` stays empty and the caller gets nothing.
    if (resources.exists()) kept = resources.child(fileName).openAsPicture();
    return kept;
}

}  // namespace

Window_About& Window_About::Instance() { return forgekit::Window::implicitInstance<Window_About>(); }

std::optional<forgekit::Picture> Window_About::Made_with_Forgekit() {
    return resourcePicture(madeWithForgekit, "Made_with_Forgekit.jpeg");
}

std::optional<forgekit::Picture> Window_About::Made_with_Forgekit_depressed() {
    return resourcePicture(madeWithForgekitDepressed, "Made_with_Forgekit_depressed.jpg");
}

void Window_About::Layout() {
    setTitle(kAbout());
    setSize(190, 255);
    setMinimumSize(100, 150);
    setMaximumSize(32000, 32000);
    setFrame(documentFrame);
    setBackColor(white);
    setVisible(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setResizable(false);
}

void Window_About::CreateControls() { _CreateControls0(); }

void Window_About::_CreateControls0() {
    // Tab indices follow creation order, and controls() lists these five in that same order, which
    // the layout test relies on.
    ST_version = &createText("ST_version", 20, 64, 150, 18, 0);
    ST_version->setText(kVersion());
    ST_version->setTextSize(smallTextSize);

    ST_ProgramName = &createText("ST_ProgramName", 20, 14, 150, 27, 1);
    ST_ProgramName->setText("Prefloom");
    ST_ProgramName->setTextSize(systemTextSize);
    ST_ProgramName->setBold(true);

    ST_VersionNumber = &createText("ST_VersionNumber", 20, 86, 150, 27, 2);
    // This is a placeholder; ST_VersionNumber_Open replaces it with the running version.
    ST_VersionNumber->setText("0");
    ST_VersionNumber->setTextSize(systemTextSize);
    ST_VersionNumber->setBold(true);
    ST_VersionNumber->setOpenHandler([this] { ST_VersionNumber_Open(); });

    Canvas1 = &addControl(std::make_unique<forgekit::Canvas>("Canvas1"));
    Canvas1->setHelpTag(kVisitTheForgekitWebsite());
    Canvas1->setBackdrop(Made_with_Forgekit());
    // The canvas is 92 by 110, the size BadgePainter draws both pictures at, so the backdrop fills
    // it exactly.
    Canvas1->setBounds(49, 125, 92, 110);
    Canvas1->setTabIndex(3);
    Canvas1->setMouseUpHandler([this](int x, int y) { Canvas1_MouseUp(x, y); });
    // Unlike mouse-up, the mouse-down handler returns a bool, which is passed on from
    // Canvas1_MouseDown.
    Canvas1->setMouseDownHandler([this](int x, int y) { return Canvas1_MouseDown(x, y); });
    Canvas1->setMouseEnterHandler([this] { Canvas1_MouseEnter(); });
    Canvas1->setMouseExitHandler([this] { Canvas1_MouseExit(); });

    ST_Author = &createText("ST_Author", 20, 36, 150, 18, 4);
    ST_Author->setText(kAuthor());
    ST_Author->setHelpTag(kContactAuthor());
    ST_Author->setTextSize(smallTextSize);
    ST_Author->setMouseUpHandler([this](int x, int y) { ST_Author_MouseUp(x, y); });
    ST_Author->setMouseDownHandler([this](int x, int y) { return ST_Author_MouseDown(x, y); });
    ST_Author->setMouseExitHandler([this] { ST_Author_MouseExit(); });
    ST_Author->setMouseEnterHandler([this] { ST_Author_MouseEnter(); });
}

forgekit::StaticText& Window_About::createText(const QString& name, int left, int top, int width, int height,
                                               int tabIndex) {
    // addControl takes the new text by unique_ptr and hands back a reference to it; the window's
    // pointer members only borrow that reference.
    auto& text = addControl(std::make_unique<forgekit::StaticText>(name));
    text.setBounds(left, top, width, height);
    text.setTabIndex(tabIndex);
    text.setTextAlign(forgekit::StaticText::LeftAlignment);
    text.setTextColor(black);
    text.setMultiline(true);
    // Every text starts plain, black, left-aligned and multiline; callers set bold, size and
    // colour after this returns.
    text.setBold(false);
    return text;
}

void Window_About::ST_VersionNumber_Open() {
    const App& app = App::Instance();
    // For example, major 1, minor 4 and bug 2 give "1.4.2".
    ST_VersionNumber->setText(QString::number(app.majorVersion()) + "." + QString::number(app.minorVersion()) + "." +
                              QString::number(app.bugVersion()));
}

// Wherever the button is released, the press counts as a click on the link.
void Window_About::Canvas1_MouseUp(int, int) {
    // This puts back the resting picture that Canvas1_MouseDown swapped in, before the URL is
    // shown.
    Canvas1->setBackdrop(Made_with_Forgekit());
    forgekit::showURL(QString::fromUtf8(settings::forgekitUrl));
}

bool Window_About::Canvas1_MouseDown(int, int) {
    // The sunk picture stays until Canvas1_MouseUp restores it.
    Canvas1->setBackdrop(Made_with_Forgekit_depressed());
    return true;
}

void Window_About::Canvas1_MouseEnter() { Canvas1->setMouseCursor(forgekit::MouseCursor::FingerPointer); }

void Window_About::Canvas1_MouseExit() { Canvas1->setMouseCursor(forgekit::MouseCursor::StandardPointer); }

void Window_About::ST_Author_MouseUp(int, int) {
    // This undoes ST_Author_MouseDown's pressed colour and bold before the author is contacted.
    ST_Author->setTextColor(black);
    ST_Author->setBold(false);
    App::Instance().ContactAuthor();
}

bool Window_About::ST_Author_MouseDown(int, int) {
    ST_Author->setTextColor(pressedLinkColor);
    ST_Author->setBold(true);
    return true;
}

void Window_About::ST_Author_MouseExit() { ST_Author->setMouseCursor(forgekit::MouseCursor::StandardPointer); }

void Window_About::ST_Author_MouseEnter() { ST_Author->setMouseCursor(forgekit::MouseCursor::FingerPointer); }

}  // namespace prefloom
