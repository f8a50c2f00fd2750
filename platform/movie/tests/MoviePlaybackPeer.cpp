#include "MoviePlayback.h"
#include "MovieRenderWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>

// Plays a movie the way the program does, on the desktop's default sound output and, when
// asked ("draw"), drawn in a window, until it has played a little; for tests that look at what
// a movie load leaves on the terminal. Exits 0 once it played, 1 otherwise.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 1;
    const bool drawn = argc > 2 && std::string_view(argv[2]) == "draw";
    std::string reason;
    std::unique_ptr<platform::movie::MoviePlayback> movie =
        platform::movie::MoviePlayback::open(argv[1], {drawn, "", ""}, reason);
    if (!movie)
        return 1;
    platform::movie::MovieRenderWidget view;
    if (drawn) {
        view.resize(320, 240);
        view.setMovie(movie.get());
        view.show();
    }
    movie->play();
    const auto played = [&movie] { return movie->currentTime().seconds() >= 0.2; };
    QElapsedTimer waited;
    waited.start();
    QEventLoop playing;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &playing, [&] {
        if (played() || waited.elapsed() > 60000)
            playing.quit();
    });
    look.start(20);
    playing.exec();
    const bool hasPlayed = played();
    view.setMovie(nullptr);
    movie.reset();
    return hasPlayed ? 0 : 1;
}
