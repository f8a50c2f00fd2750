/*
 * Builds the player window and the windows that float over it, and ties each part to its
 * controller. The constructor's order is required: the window, movie view and bar buttons come
 * first because ViewPlayer is built with them. The menus and the controller panel need ViewPlayer,
 * the chapter window needs the Window menu, and the gallery and chapter controllers are linked
 * only once both exist. Each menu command is stored in commands_ with an optional enable test, and
 * updatePlayerCommands runs all the tests again whenever a menu opens or a controller emits
 * stateChanged.
 */
#include "PlayerInterface.h"

#include "PWPolishedSlider.h"

#include "BlackUntilDrawn.h"
#include "ButtonPlayRepeat.h"
#include "ChapterMatrix.h"
#include "ChapterWindow.h"
#include "ControllerPanelLayout.h"
#include "ControllerWindow.h"
#include "FullScreenWindow.h"
#include "GalleryMatrix.h"
#include "GalleryWindow.h"
#include "GridWindowLayout.h"
#include "MenuItemChaperInterval.h"
#include "MenuItemAlwaysOnTop.h"
#include "MenuItemPlayRate.h"
#include "MenuItemPlayRepeat.h"
#include "MenuItemScaleToFit.h"
#include "MenuSelectPageIndex.h"
#include "MoviePlayerView.h"
#include "PlayerButtonImage.h"
#include "RoundedView.h"
#include "UserDefaultsExtension.h"
#include "ViewGallery.h"
#include "ViewPlayController.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>
#include <utility>

namespace cinebrook {

namespace {

namespace prefs = userDefaultsExtension_;

// Preference key that the volume slider writes and that its observer watches.
constexpr const char* playVolumeKey = "optPlayVolume";
constexpr int barHeight = 30;
// The slider runs 0 to 100 for a volume preference of 0.0 to 1.0.
constexpr int volumeSliderSteps = 100;
// The movie's room in a window that was never placed before.
const QSize defaultMovieSize(640, 360);
// The least room for a movie: half of what a movie without a picture is shown at. The window's
// own least size is what this and its bar and menus need, so Half Size can halve small movies.
const QSize minimumMovieSize(120, 90);

// Buttons are made without a parent; adding them to the bar's layout reparents them. The tag
// property is what the click handlers pass on to the controller.
QPushButton* makeButton(const QString& name, const QString& toolTip, int tag) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setFlat(true);
    button->setProperty("tag", tag);
    return button;
}

}  // namespace

PlayerInterface::PlayerInterface(const MainSide& mainSide) {
    buildWindow();
    viewPlayer_ = std::make_unique<ViewPlayer>(
        ViewPlayer::Outlets{*playerWindow_, *moviePlayerView_, mainSide.filelistArrayController, mainSide.tbArrayController,
                            mainSide.viewProcStatus, mainSide.alerts, mainWindowTracker_, mainSide.setWindowRect,
                            mainSide.saveWindowRect},
        controls_);
    // Needs viewPlayer_, since the connections use it as their context; Qt drops those connections
    // when that object is destroyed.
    connectControls();
    bindVolumeSlider();
    buildMenus();
    // Runs after buildMenus, so the menu bar whose height is measured already holds the Movie and
    // Window menus.
    sizeWindowForDefaultMovie();
    buildControllerPanel(mainSide);
    buildRateAndRepeatMenus();
    // The chapter interval item is parented to windowMenu_, so buildChapterWindow must follow
    // buildMenus, and connectGridWindows needs both the gallery and chapter controllers built
    // first.
    buildGalleryWindow(mainSide);
    buildChapterWindow(mainSide);
    connectGridWindows();
    buildGridWindowMenus();
    viewPlayer_->awakeFromNib();
    menuItemAlwaysOnTop_->awakeFromNib();
    menuItemScaleToFit_->awakeFromNib();
    // Gives each command its first enabled state once all controllers exist.
    updatePlayerCommands();
}

// The controllers go before the windows they work on.
PlayerInterface::~PlayerInterface() {
    // The destructor body runs before any member is destroyed, so the controllers go here whatever
    // order the members are declared in, and the connections made with them as context go with
    // them.
    viewChapter_.reset();
    viewGallery_.reset();
    viewPlayController_.reset();
    viewPlayer_.reset();
}

void PlayerInterface::buildWindow() {
    playerWindow_ = std::make_unique<FullScreenWindow>();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    moviePlayerView_ = new MoviePlayerView;
    moviePlayerView_->setObjectName(QStringLiteral("moviePlayerView"));
    // Keeps the movie view at 120 by 90 or more however the window is resized.
    moviePlayerView_->setMinimumSize(minimumMovieSize);
    layout->addWidget(moviePlayerView_, 1);
    QWidget* bar = buildBar();
    layout->addWidget(bar);
    playerWindow_->setCentralWidget(content);
    // The window is told separately which widget is the bar, apart from its place in the layout.
    playerWindow_->setControllerBar(bar);
    new BlackUntilDrawn(*playerWindow_, *moviePlayerView_);  // owned by the window
}

// The menu bar sits over the movie and the bar under it: the window is as tall as all three.
void PlayerInterface::sizeWindowForDefaultMovie() {
    const int menuHeight = playerWindow_->menuBar()->sizeHint().height();
    // For example, with a menu bar 24 high the window starts at 640 by 414 (24 + 360 + 30).
    playerWindow_->resize(defaultMovieSize.width(), menuHeight + defaultMovieSize.height() + barHeight);
}

QWidget* PlayerInterface::buildBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("playerBar"));
    bar->setFixedHeight(barHeight);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 0, 6, 0);
    // Previous, play and next carry ViewPlayer tags that their handlers pass on; the controller
    // and full-screen buttons carry 0, and their handlers do not read it.
    controls_.btnPrev = makeButton(QStringLiteral("btnPrev"), QObject::tr("Previous"), ViewPlayer::previousItem);
    controls_.btnPlay = makeButton(QStringLiteral("btnPlay"), QObject::tr("Play or Stop"), ViewPlayer::playTag);
    controls_.btnNext = makeButton(QStringLiteral("btnNext"), QObject::tr("Next"), ViewPlayer::nextItem);
    controls_.btnController = makeButton(QStringLiteral("btnController"), QObject::tr("Controller"), 0);
    controls_.btnController->setIcon(playerButtonImage(QStringLiteral("btn_ctrl_controller")));
    controls_.btnFullScreen = makeButton(QStringLiteral("btnFullScreen"), QObject::tr("Full Screen"), 0);
    controls_.btnPrev->setIcon(playerButtonImage(QStringLiteral("btn_ctrl_prev")));
    controls_.btnNext->setIcon(playerButtonImage(QStringLiteral("btn_ctrl_next")));
    controls_.sliderPlayVolume = new PWPolishedSlider(Qt::Horizontal);
    controls_.sliderPlayVolume->setObjectName(QStringLiteral("sliderPlayVolume"));
    // A click on the slider does not take keyboard focus.
    controls_.sliderPlayVolume->setFocusPolicy(Qt::NoFocus);
    controls_.sliderPlayVolume->setMaximumWidth(100);
    controls_.indProc = new QProgressBar;
    controls_.indProc->setObjectName(QStringLiteral("indProc"));
    controls_.indProc->setTextVisible(false);
    controls_.indProc->setMaximumWidth(40);
    controls_.indProc->hide();

    layout->addWidget(controls_.btnPrev);
    layout->addWidget(controls_.btnPlay);
    layout->addWidget(controls_.btnNext);
    // The stretch pushes the indicator, the volume slider and the window buttons to the right end.
    layout->addStretch(1);
    layout->addWidget(controls_.indProc);
    layout->addWidget(controls_.sliderPlayVolume);
    layout->addWidget(controls_.btnController);
    layout->addWidget(controls_.btnFullScreen);
    return bar;
}

void PlayerInterface::connectControls() {
    ViewPlayer* viewPlayer = viewPlayer_.get();
    const ViewPlayer::Controls& controls = controls_;
    // The tag is read from the button at each click, not captured when connecting, so a changed
    // tag property takes effect on the next click.
    QObject::connect(controls.btnPlay, &QPushButton::clicked, viewPlayer,
                     [viewPlayer, button = controls.btnPlay] { viewPlayer->controlMoviePlay(button->property("tag").toInt()); });
    for (QPushButton* button : {controls.btnPrev, controls.btnNext})
        QObject::connect(button, &QPushButton::clicked, viewPlayer,
                         [viewPlayer, button] { viewPlayer->changePlayItem(button->property("tag").toInt()); });
    QObject::connect(controls.btnFullScreen, &QPushButton::clicked, viewPlayer, [viewPlayer] { viewPlayer->changeFullScreen(); });
}

// The slider shows the preference and writes it when moved; the movie view follows the
// preference on its own.
void PlayerInterface::bindVolumeSlider() {
    QSlider* slider = controls_.sliderPlayVolume;
    slider->setRange(0, volumeSliderSteps);
    showPlayVolume();
    // Moving the slider to 50 writes 0.5 to the preference.
    QObject::connect(slider, &QSlider::valueChanged, slider, [](int value) {
        prefs::setDefaultFloatValue(static_cast<float>(value) / volumeSliderSteps, QString::fromLatin1(playVolumeKey));
    });
    // Uses the slider as its context and shows the preference again whenever it changes, whoever
    // changed it.
    volumeObserver_ = std::make_unique<PreferenceObserver>(QString::fromLatin1(playVolumeKey), slider, [this] { showPlayVolume(); });
}

void PlayerInterface::showPlayVolume() {
    QSlider* slider = controls_.sliderPlayVolume;
    // Blocks valueChanged while the slider is set, so a preference of 0.374, shown as 37, is not
    // written back as 0.37.
    const QSignalBlocker quiet(slider);
    slider->setValue(static_cast<int>(std::lround(prefs::defaultPlayVolume() * volumeSliderSteps)));
}

void PlayerInterface::buildMenus() {
    ViewPlayer* viewPlayer = viewPlayer_.get();
    // query wraps a const bool member of ViewPlayer as an enable test; command calls a member with
    // no arguments and drops the action's tag; taggedCommand passes the tag on.
    const auto query = [viewPlayer](bool (ViewPlayer::*state)() const) {
        return [viewPlayer, state] { return (viewPlayer->*state)(); };
    };
    const auto command = [viewPlayer](void (ViewPlayer::*run)()) { return [viewPlayer, run](int) { (viewPlayer->*run)(); }; };
    // What acts on the movie as it is seen and heard waits for the window to be open.
    const auto shownAnd = [viewPlayer](bool (ViewPlayer::*state)() const) {
        return [viewPlayer, state] { return viewPlayer->isVisiblePlayerWindow() && (viewPlayer->*state)(); };
    };
    const auto taggedCommand = [viewPlayer](void (ViewPlayer::*run)(int)) {
        return [viewPlayer, run](int tag) { (viewPlayer->*run)(tag); };
    };
    const QKeySequence none;

    movieMenu_ = playerWindow_->menuBar()->addMenu(QObject::tr("&Movie"));
    movieMenu_->setObjectName(QStringLiteral("movieMenu"));
    // Enabled only when the item can be played and is not already playing.
    QAction* play = addCommand(movieMenu_, QObject::tr("Play"), 0, none, command(&ViewPlayer::playMovie), [viewPlayer] {
        return viewPlayer->isAvailable() && viewPlayer->isNotPlaying();
    });
    QAction* stop = addCommand(movieMenu_, QObject::tr("Stop"), 0, none, command(&ViewPlayer::stopMovie), query(&ViewPlayer::isPlaying));
    QAction* previous = addCommand(movieMenu_, QObject::tr("Previous"), ViewPlayer::previousItem, QKeySequence(Qt::CTRL | Qt::Key_Left),
                                   taggedCommand(&ViewPlayer::changePlayItem), query(&ViewPlayer::hasMovie));
    QAction* next = addCommand(movieMenu_, QObject::tr("Next"), ViewPlayer::nextItem, QKeySequence(Qt::CTRL | Qt::Key_Right),
                               taggedCommand(&ViewPlayer::changePlayItem), query(&ViewPlayer::hasMovie));
    movieMenu_->addSeparator();
    // The three volume commands share changePlayVolume and differ only by tag; like the thumbnail
    // command, they also need the player window to be visible.
    for (const auto& [title, tag] : {std::pair{QObject::tr("Louder"), ViewPlayer::volumeUp},
                                     std::pair{QObject::tr("Softer"), ViewPlayer::volumeDown},
                                     std::pair{QObject::tr("Mute"), ViewPlayer::volumeMute}})
        addCommand(movieMenu_, title, tag, none, taggedCommand(&ViewPlayer::changePlayVolume), shownAnd(&ViewPlayer::hasMovie));
    movieMenu_->addSeparator();
    QAction* thumbnail = addCommand(movieMenu_, QObject::tr("Thumbnail from Current Frame"), 0, none,
                                    command(&ViewPlayer::createItemThumbsImage), shownAnd(&ViewPlayer::canCreateImage));

    windowMenu_ = playerWindow_->menuBar()->addMenu(QObject::tr("&Window"));
    windowMenu_->setObjectName(QStringLiteral("windowMenu"));
    // Ctrl+0 to Ctrl+3 choose the window scale by tag through one handler.
    for (const auto& [title, tag, key] : {std::tuple{QObject::tr("Half Size"), ViewPlayer::halfSize, Qt::Key_0},
                                          std::tuple{QObject::tr("Actual Size"), ViewPlayer::naturalSize, Qt::Key_1},
                                          std::tuple{QObject::tr("Double Size"), ViewPlayer::doubleSize, Qt::Key_2},
                                          std::tuple{QObject::tr("Triple Size"), ViewPlayer::tripleSize, Qt::Key_3}})
        addCommand(windowMenu_, title, tag, QKeySequence(Qt::CTRL | key), taggedCommand(&ViewPlayer::changeWindowScale),
                   query(&ViewPlayer::canChangeImageScale));
    // Not made through addCommand, so its trigger and enable test are set up here; the handler
    // reads the item's own tag when triggered.
    menuItemScaleToFit_ = new MenuItemScaleToFit(QObject::tr("Scale to Fit"), windowMenu_);
    windowMenu_->addAction(menuItemScaleToFit_);
    QObject::connect(menuItemScaleToFit_, &QAction::triggered, viewPlayer,
                     [viewPlayer, item = menuItemScaleToFit_] { viewPlayer->changeScaleToFit(item->tag()); });
    commands_.push_back({menuItemScaleToFit_, query(&ViewPlayer::canChangeScaleToFit)});
    windowMenu_->addSeparator();
    QAction* fullScreen = addCommand(windowMenu_, QObject::tr("Full Screen"), 0, QKeySequence(Qt::CTRL | Qt::Key_F),
                                     command(&ViewPlayer::changeFullScreen), query(&ViewPlayer::hasMovie));
    QAction* bar = addCommand(windowMenu_, QObject::tr("Full Screen Bar"), 0, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                              command(&ViewPlayer::changeFullScreenWithHideController), query(&ViewPlayer::hasMovie));
    menuItemAlwaysOnTop_ = new MenuItemAlwaysOnTop(QObject::tr("Always on Top"), *viewPlayer, windowMenu_);
    windowMenu_->addAction(menuItemAlwaysOnTop_);
    windowMenu_->addSeparator();
    // An empty enable test, which updatePlayerCommands treats as always enabled.
    addCommand(windowMenu_, QObject::tr("Player Window"), 0, none, command(&ViewPlayer::openPlayerWindow), {});

    // The tests run again when either menu opens and whenever ViewPlayer emits stateChanged, so
    // the shortcuts follow the same enabled state.
    for (QMenu* menu : {movieMenu_, windowMenu_})
        QObject::connect(menu, &QMenu::aboutToShow, viewPlayer, [this] { updatePlayerCommands(); });
    QObject::connect(viewPlayer, &ViewPlayer::stateChanged, viewPlayer, [this] { updatePlayerCommands(); });

    // The context menu reuses the menu bar's action objects, so they share triggers, shortcuts and
    // enabled state. It has no parent and lives in cmMovieView_; the movie view keeps only a
    // pointer to it.
    cmMovieView_ = std::make_unique<QMenu>();
    cmMovieView_->setObjectName(QStringLiteral("cmMovieView"));
    cmMovieView_->addActions({play, stop, previous, next});
    cmMovieView_->addSeparator();
    cmMovieView_->addActions({fullScreen, bar, menuItemAlwaysOnTop_, menuItemScaleToFit_});
    cmMovieView_->addSeparator();
    cmMovieView_->addAction(thumbnail);
    QObject::connect(cmMovieView_.get(), &QMenu::aboutToShow, viewPlayer, [this] { updatePlayerCommands(); });
    moviePlayerView_->setCmMovieView(cmMovieView_.get());
}

// The command reads the action's tag property when triggered. Its connection has ViewPlayer as
// context, so it stops firing once viewPlayer_ is destroyed, even if the action lives on.
QAction* PlayerInterface::addCommand(QMenu* menu, const QString& title, int tag, const QKeySequence& shortcut,
                                     std::function<void(int tag)> command, std::function<bool()> isEnabled) {
    QAction* action = menu->addAction(title);
    action->setProperty("tag", tag);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, viewPlayer_.get(),
                     [action, command = std::move(command)] { command(action->property("tag").toInt()); });
    commands_.push_back({action, std::move(isEnabled)});
    return action;
}

// The panel floats over the player window; its controller hears of every item the player loads,
// and the bar's controller button shows and hides it.
void PlayerInterface::buildControllerPanel(const MainSide& mainSide) {
    controllerWindow_ = std::make_unique<ControllerWindow>(playerWindow_.get());
    const ControllerPanel panel = layOutControllerPanel(*controllerWindow_);
    btnPlayRepeat_ = panel.btnPlayRepeat;
    viewPlayController_ = std::make_unique<ViewPlayController>(
        ViewPlayController::Outlets{*viewPlayer_, mainSide.filelistArrayController, *controllerWindow_, *playerWindow_,
                                    *panel.roundedView, *moviePlayerView_, mainWindowTracker_, mainSide.setWindowPosition,
                                    mainSide.saveWindowRect},
        panel.controls);
    controllerWindow_->setViewPlayController(viewPlayController_.get());
    ViewPlayController* viewPlayController = viewPlayController_.get();
    // ViewPlayer calls this with each record it loads; the lambda holds a plain pointer to the
    // panel controller.
    viewPlayer_->setPlayControllerHandOff([viewPlayController](const ViewPlayer::ObjectRef& record) {
        viewPlayController->setPlayController(record);
    });
    QObject::connect(controls_.btnController, &QPushButton::clicked, viewPlayController,
                     [viewPlayController] { viewPlayController->changeControllerWindow(); });
    // Woken after the controller has its outlets: the window first, then the repeat button, then
    // the controller.
    controllerWindow_->awakeFromNib();
    btnPlayRepeat_->awakeFromNib();
    viewPlayController_->awakeFromNib();
}

void PlayerInterface::buildRateAndRepeatMenus() {
    movieMenu_->addSeparator();
    menuItemPlayRate_ = new MenuItemPlayRate(QObject::tr("Play Rate"), *moviePlayerView_, movieMenu_);
    menuItemPlayRate_->awakeFromNib();
    movieMenu_->addAction(menuItemPlayRate_);

    // Owned by the Movie menu; each action's tag holds a ButtonPlayRepeat mode as an int, for
    // MenuItemPlayRepeat to work with.
    auto* repeatMenu = new QMenu(QObject::tr("Repeat"), movieMenu_);
    repeatMenu->setObjectName(QStringLiteral("playRepeatMenu"));
    for (const auto& [title, mode] : {std::pair{QObject::tr("Off"), ButtonPlayRepeat::repeatOff},
                                      std::pair{QObject::tr("All"), ButtonPlayRepeat::repeatAll},
                                      std::pair{QObject::tr("One"), ButtonPlayRepeat::repeatOne}})
        repeatMenu->addAction(title)->setProperty("tag", static_cast<int>(mode));
    menuItemPlayRepeat_ = new MenuItemPlayRepeat(QObject::tr("Repeat"), *repeatMenu, movieMenu_);
    menuItemPlayRepeat_->awakeFromNib();
    movieMenu_->addAction(menuItemPlayRepeat_);
}

// The gallery floats over the player window and shows the main window's current result.
void PlayerInterface::buildGalleryWindow(const MainSide& mainSide) {
    galleryWindow_ = std::make_unique<GalleryWindow>(playerWindow_.get());
    const GalleryContent content = layOutGalleryWindow(*galleryWindow_);
    galleryMatrix_ = new GalleryMatrix(mainSide.filelistArrayController);
    galleryMatrix_->setObjectName(QStringLiteral("galleryMatrix"));
    content.scrollView->setWidget(galleryMatrix_);
    galleryMatrix_->setAutoFillBackground(false);  // the scroll view fills it; the background shows
    galleryMatrix_->setControls(content.txtPageResult, content.btnPlay, content.btnPagePrev, content.btnPageNext);
    for (QPushButton* button : {content.btnPagePrev, content.btnPageNext}) {
        // The page step is read once here and captured, unlike addCommand's actions, which read
        // their tag at each trigger.
        const int tag = button->property("tag").toInt();
        QObject::connect(button, &QPushButton::clicked, galleryMatrix_, [matrix = galleryMatrix_, tag] { matrix->changeMatrixPage(tag); });
    }
    // The page-result button opens this menu to choose a page of the matrix.
    auto* pageMenu = new MenuSelectPageIndex(galleryMatrix_, content.txtPageResult);
    pageMenu->setObjectName(QStringLiteral("galleryPageMenu"));
    content.txtPageResult->setMenu(pageMenu);
    // Keyboard focus given to the window goes on to the matrix.
    galleryWindow_->setFocusProxy(galleryMatrix_);
    viewGallery_ = std::make_unique<ViewGallery>(ViewGallery::Outlets{
        *viewPlayer_, mainSide.tbArrayController, mainSide.filelistArrayController, *galleryMatrix_, *galleryWindow_,
        *content.roundedView, mainSide.alerts});
    ViewGallery* viewGallery = viewGallery_.get();
    QObject::connect(content.btnPlay, &QPushButton::clicked, viewGallery, [viewGallery] { viewGallery->playItem(); });
    galleryWindow_->awakeFromNib();
    viewGallery_->awakeFromNib();
}

// The chapter window floats over the player window and lists the chapters of the item loaded.
void PlayerInterface::buildChapterWindow(const MainSide& mainSide) {
    chapterWindow_ = std::make_unique<ChapterWindow>(playerWindow_.get());
    const ChapterContent content = layOutChapterWindow(*chapterWindow_);
    chapterMatrix_ = new ChapterMatrix;
    chapterMatrix_->setObjectName(QStringLiteral("chapterMatrix"));
    content.scrollView->setWidget(chapterMatrix_);
    chapterMatrix_->setAutoFillBackground(false);  // the scroll view fills it; the background shows
    chapterMatrix_->setControls(content.btnPlay, content.btnAdd, content.btnRemove, content.btnGear);
    chapterWindow_->setFocusProxy(chapterMatrix_);
    viewChapter_ = std::make_unique<ViewChapter>(ViewChapter::Outlets{
        *viewPlayer_, mainSide.viewProcStatus, mainSide.tbArrayController, *chapterMatrix_, *chapterWindow_,
        *content.roundedView, *content.txtTitle, *moviePlayerView_, mainSide.alerts, mainSide.revealFile});
    ViewChapter* viewChapter = viewChapter_.get();
    QObject::connect(content.btnPlay, &QPushButton::clicked, viewChapter, [viewChapter] { viewChapter->playItemChapter(); });
    QObject::connect(content.btnAdd, &QPushButton::clicked, viewChapter,
                     [viewChapter, button = content.btnAdd] { viewChapter->createItemChapter(button->property("tag").toInt()); });
    QObject::connect(content.btnRemove, &QPushButton::clicked, viewChapter, [viewChapter] { viewChapter->removeItemChapter(); });

    // Parented to the Window menu but placed in the gear menu first. buildGridWindowMenus also
    // adds it to the Window menu and registers its enable test there.
    menuItemChaperInterval_ = new MenuItemChaperInterval(QObject::tr("Chapters at Interval"), *viewChapter, windowMenu_);
    menuItemChaperInterval_->awakeFromNib();
    chapterGearMenu_ = std::make_unique<QMenu>();
    chapterGearMenu_->setObjectName(QStringLiteral("chapterGearMenu"));
    chapterGearMenu_->addAction(menuItemChaperInterval_);
    QAction* reveal = chapterGearMenu_->addAction(QObject::tr("Show in File Manager"));
    reveal->setObjectName(QStringLiteral("showChapterImageInFinder"));
    QObject::connect(reveal, &QAction::triggered, viewChapter, [viewChapter] { viewChapter->showImageInFinder(); });
    // Stored in commands_, so opening the gear menu refreshes this action along with every other
    // command.
    commands_.push_back({reveal, [viewChapter] { return viewChapter->canShowImage(); }});
    QObject::connect(chapterGearMenu_.get(), &QMenu::aboutToShow, viewChapter, [this] { updatePlayerCommands(); });
    content.btnGear->setMenu(chapterGearMenu_.get());
    chapterWindow_->awakeFromNib();
    viewChapter_->awakeFromNib();
}

// The two windows close each other; the panel's buttons open them, and the chapter window hears
// of every item the player loads.
void PlayerInterface::connectGridWindows() {
    ViewGallery* viewGallery = viewGallery_.get();
    ViewChapter* viewChapter = viewChapter_.get();
    // Set both ways before either window can be opened.
    viewGallery->setViewChapter(viewChapter);
    viewChapter->setViewGallery(viewGallery);
    viewPlayer_->setChapterHandOff([viewChapter](const ViewPlayer::ObjectRef& record) { viewChapter->setChapter(record); });
    const ViewPlayController::Controls& panel = viewPlayController_->controls();
    QObject::connect(panel.btnGallery, &QPushButton::clicked, viewGallery, [viewGallery] { viewGallery->changeGalleryWindow(); });
    QObject::connect(panel.btnChapter, &QPushButton::clicked, viewChapter, [viewChapter] { viewChapter->changeChapterWindow(); });
    // Signal-to-signal forwarding: a change in the gallery or chapter controller re-emits
    // ViewPlayer::stateChanged, which runs updatePlayerCommands.
    QObject::connect(viewGallery, &ViewGallery::stateChanged, viewPlayer_.get(), &ViewPlayer::stateChanged);
    QObject::connect(viewChapter, &ViewChapter::stateChanged, viewPlayer_.get(), &ViewPlayer::stateChanged);
}

void PlayerInterface::buildGridWindowMenus() {
    ViewGallery* viewGallery = viewGallery_.get();
    ViewChapter* viewChapter = viewChapter_.get();
    windowMenu_->addSeparator();
    // Gallery has no enable test and stays enabled; Chapters needs a movie in the chapter
    // controller.
    addCommand(windowMenu_, QObject::tr("Gallery"), 0, QKeySequence(), [viewGallery](int) { viewGallery->changeGalleryWindow(); }, {});
    addCommand(windowMenu_, QObject::tr("Chapters"), 0, QKeySequence(), [viewChapter](int) { viewChapter->changeChapterWindow(); },
               [viewChapter] { return viewChapter->hasMovie(); });
    windowMenu_->addAction(menuItemChaperInterval_);
    commands_.push_back({menuItemChaperInterval_, [viewChapter] { return viewChapter->canCreateChapter(); }});
}

void PlayerInterface::updatePlayerCommands() {
    // An empty test counts as enabled. Each stored action is refreshed, whichever menu or signal
    // asked for the update.
    for (const Command& command : commands_) command.action->setEnabled(!command.isEnabled || command.isEnabled());
}

}  // namespace cinebrook
